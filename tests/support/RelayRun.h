#pragma once
// Real programs meeting on a real relay: `hoopwire-relay` on a port it picks itself, and sessions
// that a first client creates and a second joins.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/Program.h"

namespace hw::test {

// A value one thread hands to another once; a missing one reads as empty after the wait.
class Handoff {
public:
    void Give(std::string value) {
        if (!given_.exchange(true)) promise_.set_value(std::move(value));
    }
    std::string Take(double seconds) {
        if (future_.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready) return {};
        return future_.get();
    }

private:
    std::atomic<bool> given_{false};
    std::promise<std::string> promise_;
    std::future<std::string> future_ = promise_.get_future();
};

// A headless client of the session `code` through the relay at 127.0.0.1:port, playing for `team`
// for `seconds`, with its events on standard output and no profile kept.
std::vector<std::string> CodeClientArgs(const std::string& port, const std::string& code,
                                        const std::string& team, const std::string& seconds);

// Whether a client's output so far has its `session_started` line.
bool SessionStarted(const std::string& out);

// `hoopwire-relay --port 0` (or with `args`) on a thread of its own. The constructor waits up to
// 10 s for the port from its "listening on" line; once stopping is asked it gets `stopSignal`, and
// it is killed at its deadline.
class RelayProcess {
public:
    explicit RelayProcess(double deadlineSeconds = 60.0, int stopSignal = SIGTERM,
                          std::vector<std::string> args = {"--port", "0", "--log-level", "warning"});
    RelayProcess(const RelayProcess&) = delete;
    RelayProcess& operator=(const RelayProcess&) = delete;
    ~RelayProcess();

    // Empty when the relay never said where it listens.
    const std::string& Port() const { return port_; }
    // From any thread; the signal goes out at the relay's next look at its output.
    void Stop() { stop_ = true; }
    // Stops it and waits for it to end.
    const ProgramRun& Wait();

private:
    Handoff portHandoff_;
    std::atomic<bool> stop_{false};
    ProgramRun run_;
    std::thread thread_;
    std::string port_;
};

struct SessionRun {
    std::string port;           // empty when the relay never came up
    bool firstStarted = false;  // the first client got into its session
    ProgramRun relay, first, second;
};

// A client's options for the relay at 127.0.0.1:port.
using ArgsForPort = std::function<std::vector<std::string>(const std::string& port)>;

// A relay, a first client that creates the session, and a second started once the first is in
// (up to 15 s); each client has 40 s, and the relay is stopped when both have ended.
SessionRun RunSessionOnRelay(const ArgsForPort& first, const ArgsForPort& second);

}  // namespace hw::test
