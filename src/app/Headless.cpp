#include "app/Headless.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "app/Session.h"

namespace hw::app {

namespace {
volatile std::sig_atomic_t gStopRequested = 0;
extern "C" void RequestStop(int) {
    gStopRequested = 1;
}
// What a run without a time limit plays, and how to stop it: nothing else is printed unless
// events were asked for.
std::string Describe(const Options& o) {
    if (o.join) return "the session of the invite link " + *o.join;
    if (o.mode == "single") return "a single-player session";
    const std::string where = o.relay.empty() ? "region " + o.region : "relay " + o.relay;
    if (o.mode == "public") return "a public match (" + where + ")";
    if (o.mode == "code")
        return "session " + (o.session.empty() ? std::string("(no code)") : o.session) + " (" + where + ")";
    return "a private room (" + where + ")";
}

}  // namespace

int RunHeadless(const Options& options) {
    std::string error;
    ClientSession session(options, &error);
    if (!session.ok()) {
        std::fprintf(stderr, "hoopwire: %s\n", error.c_str());
        return 2;
    }
    // Ctrl-C or a TERM leaves the session cleanly, with its `left` event.
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    if (options.seconds <= 0)
        std::fprintf(stderr,
                     "hoopwire: playing %s without a window until it ends; Ctrl-C leaves "
                     "(--seconds N stops after N simulated seconds, --events - shows what happens)\n",
                     Describe(options).c_str());
    session.Start();
    constexpr float kFrame = 1.f / 60.f;
    // Online sessions always run at the wall clock's pace: the relay and other players do.
    const bool paced = options.realtime || options.mode != "single" || options.join.has_value();
    const auto begin = std::chrono::steady_clock::now();
    std::uint64_t frames = 0;
    while (session.Frame(kFrame)) {
        ++frames;
        if (options.seconds > 0 && session.world().time().time + 1e-9 >= options.seconds) {
            session.Leave();
            break;
        }
        if (session.world().application().quitRequested || gStopRequested) {
            session.Leave();
            break;
        }
        if (paced) std::this_thread::sleep_until(begin + std::chrono::duration<double>(frames * kFrame));
    }
    return session.exitCode();
}

}  // namespace hw::app
