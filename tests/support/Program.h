#pragma once
// Runs one of our programs as a child process with a deadline, capturing what it prints.
#include <sys/types.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hw::test {

struct ProgramRun {
    int status = -1;  // exit status, 128 + signal when killed, -1 when it did not end in time
    std::string out, err;
};

// The folder of the built programs (HOOPWIRE_TEST_BIN, set by the test runner).
std::string ProgramPath(const std::string& name);

// A path in the temporary folder that is this test process's own: several test runs on one
// machine (other checkouts, repeated runs) never share or delete each other's files.
std::string OwnTempPath(const std::string& name);

// A loopback port nothing listens on right now (TCP for a server, UDP for a relay): bound once,
// then released.
int FreeTcpPort();
int FreeUdpPort();

// A file at OwnTempPath(name) holding `text` (an input script, say), removed when it goes.
class OwnTempFile {
public:
    OwnTempFile(const std::string& name, std::string_view text);
    OwnTempFile(const OwnTempFile&) = delete;
    OwnTempFile& operator=(const OwnTempFile&) = delete;
    ~OwnTempFile();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A persistent store's file (SQLite) at OwnTempPath, with its journal files, removed when it is
// made and when it goes; without a name it is named after the running test.
struct OwnStoreFile {
    explicit OwnStoreFile(const std::string& name = "");
    OwnStoreFile(const OwnStoreFile&) = delete;
    OwnStoreFile& operator=(const OwnStoreFile&) = delete;
    ~OwnStoreFile() { Remove(); }
    void Remove() const;
    std::string path;
};

// `whileRunning` is called with the pid and the output so far until it returns true (e.g. to
// send a signal once the program is up). The program is killed at the deadline.
ProgramRun RunProgram(const std::string& path, std::vector<std::string> args, double deadlineSeconds = 10.0,
                      const std::function<bool(pid_t, const std::string&)>& whileRunning = {});

// `hoopwire --headless --mode single` with its events on standard output and no profile kept,
// plus `options` (the script, the length, a style...), with 60 s to end.
ProgramRun RunSinglePlayer(std::vector<std::string> options);

}  // namespace hw::test
