/*
 * Runs the relay and the clients through RunProgram, whose callback watches their growing output
 * for the line that shows they are up. What it finds crosses to the waiting thread through a
 * Handoff, and an empty value is given when the program ends, so a failed start doesn't cost the
 * whole wait. Results are read only after the thread that writes them has been joined.
 */
#include "support/RelayRun.h"

namespace hw::test {

std::vector<std::string> CodeClientArgs(const std::string& port, const std::string& code,
                                        const std::string& team, const std::string& seconds) {
    return {"--headless", "--mode",    "code",  "--session", code, "--relay",   "127.0.0.1:" + port, "--team",
            team,         "--seconds", seconds, "--events",  "-",  "--profile", ":memory:"};
}

bool SessionStarted(const std::string& out) {
    return out.find("\"ev\":\"session_started\"") != std::string::npos;
}

RelayProcess::RelayProcess(double deadlineSeconds, int stopSignal, std::vector<std::string> args) {
    thread_ = std::thread([this, deadlineSeconds, stopSignal, args = std::move(args)] {
        run_ = RunProgram(ProgramPath("hoopwire-relay"), args,
                          deadlineSeconds, [&](pid_t pid, const std::string& out) {
                              const auto at = out.find("listening on 127.0.0.1:");
                              const auto end = out.find('\n', at);
                              if (at != std::string::npos && end != std::string::npos)
                                  portHandoff_.Give(out.substr(at + 23, end - at - 23));
                              // Returning false keeps the callback coming, which is how a later
                              // Stop() gets noticed.
                              if (!stop_) return false;
                              kill(pid, stopSignal);
                              return true;
                          });
        portHandoff_.Give({});
    });
    port_ = portHandoff_.Take(10.0);
}

RelayProcess::~RelayProcess() {
    Wait();
}

const ProgramRun& RelayProcess::Wait() {
    Stop();
    // After a first join the thread is no longer joinable, so the destructor may call Wait() again
    // after the test did.
    if (thread_.joinable()) thread_.join();
    return run_;
}

SessionRun RunSessionOnRelay(const ArgsForPort& first, const ArgsForPort& second) {
    SessionRun r;
    RelayProcess relay;
    r.port = relay.Port();
    if (!r.port.empty()) {
        Handoff firstIn;
        std::thread firstThread([&] {
            r.first =
                RunProgram(ProgramPath("hoopwire"), first(r.port), 40.0, [&](pid_t, const std::string& out) {
                    if (!SessionStarted(out)) return false;
                    firstIn.Give("in");
                    return true;
                });
            firstIn.Give({});
        });
        r.firstStarted = !firstIn.Take(15.0).empty();
        if (r.firstStarted) r.second = RunProgram(ProgramPath("hoopwire"), second(r.port), 40.0);
        // The thread writes r.first and uses firstIn by reference, so it has to end before this
        // block does, even when the second client was never run.
        firstThread.join();
    }
    r.relay = relay.Wait();
    return r;
}

}  // namespace hw::test
