/*
 * Starts redis-server as a child process and talks to it through hiredis, with a new connection
 * for every command. The port is picked once, in the constructor, so Stop() followed by Start()
 * brings a server back at the same address. Start() polls through Command() until PING is
 * answered, and pid_ is the shared record of whether there is a child to stop.
 */
#include "support/RedisServer.h"

#include <hiredis/hiredis.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace hw::test {

namespace {

constexpr const char* kRedisServer = "/usr/bin/redis-server";

// Arrays recurse, so nested ones flatten into the same list of lines, and a nil inside one leaves
// an empty line: 1, nil, "a" reads as "1\n\na". A null reply is how hiredis reports a failed
// exchange, so it must be tested before the type is read.
std::string TextOf(const redisReply* r) {
    if (!r) return "ERR: no answer";
    switch (r->type) {
        case REDIS_REPLY_INTEGER:
            return std::to_string(r->integer);
        case REDIS_REPLY_NIL:
            return "";
        case REDIS_REPLY_ERROR:
            return "ERR: " + std::string(r->str, r->len);
        case REDIS_REPLY_ARRAY: {
            std::string out;
            for (std::size_t i = 0; i < r->elements; ++i) out += (i ? "\n" : "") + TextOf(r->element[i]);
            return out;
        }
        default:
            return std::string(r->str, r->len);
    }
}

}  // namespace


bool RedisServer::Installed() {
    return access(kRedisServer, X_OK) == 0;
}

RedisServer::RedisServer() : port_(FreeTcpPort()) {
    Start();
}

RedisServer::~RedisServer() {
    Stop();
}

bool RedisServer::Start() {
    if (pid_ > 0 || !Installed()) return pid_ > 0;
    const std::string port = std::to_string(port_);
    // argv below points into these strings, so they must stay alive and unchanged until the spawn.
    // Without daemonizing, the server remains our direct child, and the pid from the spawn is the
    // one to kill and wait for.
    std::vector<std::string> args{kRedisServer, "--port",    port, "--bind",       "127.0.0.1", "--save", "",
                                  "--appendonly", "no",     "--daemonize", "no", "--dir",      "/tmp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, kRedisServer, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    // Set before the first PING, so that Stop() can end a server that never answers in time.
    pid_ = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Command({"PING"}) == "PONG") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Stop();
    return false;
}

void RedisServer::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    // Reaping leaves no zombie and makes sure the old process is gone before a Start() wants the
    // same port.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string RedisServer::Command(const std::vector<std::string>& args) const {
    timeval tv{1, 0};
    redisContext* c = redisConnectWithTimeout("127.0.0.1", port_, tv);
    if (!c || c->err) {
        if (c) redisFree(c);
        return "ERR: cannot connect";
    }
    // Lengths travel beside the pointers, so an argument may hold spaces or zero bytes and still
    // arrive as one argument.
    std::vector<const char*> argv;
    std::vector<std::size_t> lens;
    for (const auto& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    auto* r = static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lens.data()));
    std::string out = TextOf(r);
    if (r) freeReplyObject(r);
    redisFree(c);
    return out;
}

}  // namespace hw::test
