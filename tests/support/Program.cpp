/*
 * Runs a program as a child process and collects its output and exit status under a deadline.
 * Around that it supplies free ports, program paths, and temporary files whose names carry this
 * process's id.
 */
#include "support/Program.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace hw::test {

namespace {

int FreePort(int type) {
    const int fd = socket(AF_INET, type, 0);
    // The zeroed address asks for port 0, which makes the system choose a free port; getsockname
    // then reads it back. The socket is closed before returning, so nothing reserves the port. A
    // failure yields 0.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) close(fd);
    return port;
}

}  // namespace

int FreeTcpPort() {
    return FreePort(SOCK_STREAM);
}
int FreeUdpPort() {
    return FreePort(SOCK_DGRAM);
}

std::string ProgramPath(const std::string& name) {
    const char* dir = std::getenv("HOOPWIRE_TEST_BIN");
    return std::string(dir ? dir : ".") + "/" + name;
}

ProgramRun RunProgram(const std::string& path, std::vector<std::string> args, double deadlineSeconds,
                      const std::function<bool(pid_t, const std::string&)>& whileRunning) {
    using Clock = std::chrono::steady_clock;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0) return {};
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return {};
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
    args.insert(args.begin(), path);
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must therefore stay unchanged until the
    // spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent has to drop its write ends, or its reads would never reach end of file and each
    // run would last until the deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    ProgramRun r;
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return r;
    }
    const auto deadline = Clock::now() + std::chrono::duration<double>(deadlineSeconds);
    bool asked = false, exited = false;
    bool open[2] = {true, true};
    int status = 0;
    // Until the program has ended and both pipes reached their end, or the deadline.
    while (Clock::now() < deadline && (!exited || open[0] || open[1])) {
        // poll ignores a negative descriptor, so a finished pipe no longer wakes it. The 20 ms
        // limit keeps the callback and the exit check running while the program is silent.
        pollfd fds[2] = {{open[0] ? outPipe[0] : -1, POLLIN, 0}, {open[1] ? errPipe[0] : -1, POLLIN, 0}};
        if (poll(fds, 2, 20) > 0) {
            char buf[4096];
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                const ssize_t n = read(fds[i].fd, buf, sizeof buf);
                if (n > 0)
                    (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
                else
                    open[i] = false;
            }
        }
        // Called on each pass with the output so far, until it first returns true.
        if (!asked && whileRunning && whileRunning(pid, r.out)) asked = true;
        if (!exited && waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            // Follows the shell's convention: exit code 3 gives 3, and death by SIGTERM (15) gives
            // 143.
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    if (!exited) {
        kill(pid, SIGKILL);
        // Reaps the killed child so that no zombie stays behind. The -1 cannot be mistaken for an
        // exit code or a signal.
        waitpid(pid, &status, 0);
        r.status = -1;
    }
    close(outPipe[0]);
    close(errPipe[0]);
    return r;
}

// An empty name takes the running test's name, so that form works only inside a test.
OwnStoreFile::OwnStoreFile(const std::string& name)
    : path(OwnTempPath(!name.empty() ? name
                                     : std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                           ".sqlite3")) {
    Remove();
}

void OwnStoreFile::Remove() const {
    // SQLite keeps these two files beside a database in write-ahead mode. Removing one that does
    // not exist is no error.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

std::string OwnTempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + name)).string();
}

OwnTempFile::OwnTempFile(const std::string& name, std::string_view text) : path_(OwnTempPath(name)) {
    // The temporary stream closes at the end of this statement, so the text is written out before
    // anyone opens the file.
    std::ofstream(path_) << text;
}

OwnTempFile::~OwnTempFile() {
    // The overload with an error code does not throw on a failed removal, which would end the
    // process from a destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

ProgramRun RunSinglePlayer(std::vector<std::string> options) {
    std::vector<std::string> args = {"--headless", "--mode",    "single",  "--events",
                                     "-",          "--profile", ":memory:"};
    args.insert(args.end(), options.begin(), options.end());
    return RunProgram(ProgramPath("hoopwire"), std::move(args), 60.0);
}

}  // namespace hw::test
