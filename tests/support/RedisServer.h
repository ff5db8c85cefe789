#pragma once
// A redis-server of the test's own on a free loopback port, without persistence, so a restart
// starts empty, as a directory that lost its memory would.
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/Program.h"

namespace hw::test {

class RedisServer {
public:
    // Whether Debian's redis-server is there to run (the bootstrap installs it).
    static bool Installed();

    // Starts it on a free port; Running() says whether it answered.
    RedisServer();
    ~RedisServer();
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    // On the same port again; true once it answers PING (within 5 s).
    bool Start();
    void Stop();
    bool Running() const { return pid_ > 0; }
    int Port() const { return port_; }
    std::string Url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

    // One command; its reply as text: a number, a status or a string as it is, an array as its
    // elements one a line, nil as empty, an error as "ERR: ...".
    std::string Command(const std::vector<std::string>& args) const;

private:
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace hw::test
