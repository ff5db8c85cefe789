// The signs of skill moves between two real programs on a real relay: Blue plays Phantom and
// blinks, Red plays Zone and opens its zone, both two seconds in. Each client sees the other's
// move: the blink's animation replayed, the smoke and the zone marker spawning, and both going
// away on schedule (the smoke 1.3 s after it came, the marker 8 s after).
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cmath>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "support/Program.h"

namespace hw::test {
namespace {

using nlohmann::json;

const std::string kInputs = std::string(HOOPWIRE_SOURCE_DIR) + "/tests/app/input/";

std::vector<json> Events(const std::string& log) {
    std::vector<json> out;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        json j = json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.is_object()) out.push_back(std::move(j));
    }
    return out;
}

// The `effect` lines for `name` in `state`.
std::vector<json> Effects(const std::vector<json>& events, std::string_view name, std::string_view state) {
    std::vector<json> out;
    for (const json& j : events)
        if (j.value("ev", "") == "effect" && j.value("name", "") == name && j.value("state", "") == state)
            out.push_back(j);
    return out;
}

std::int64_t LocalPlayer(const std::vector<json>& events) {
    for (const json& j : events)
        if (j.value("ev", "") == "session_started") return j.value("player", std::int64_t{-1});
    return -1;
}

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

std::vector<std::string> ClientArgs(const std::string& port, const std::string& team, const std::string& style,
                                    const std::string& script) {
    return {"--headless", "--mode",  "code",     "--session", "5160",    "--relay", "127.0.0.1:" + port,
            "--team",     team,      "--style",  style,       "--seconds", "12",    "--events",
            "-",          "--profile", ":memory:", "--input", kInputs + script};
}

TEST(SkillSignsRun, OnARealRelayEachClientSeesTheOthersBlinkSmokeAndZoneMarkerComeAndGo) {
    Handoff port, phantomIn;
    std::atomic<bool> clientsDone{false};
    ProgramRun relay, phantom, zone;
    std::thread relayThread([&] {
        relay = RunProgram(ProgramPath("hoopwire-relay"), {"--port", "0", "--log-level", "warning"}, 60.0,
                           [&](pid_t pid, const std::string& out) {
                               const auto at = out.find("listening on 127.0.0.1:");
                               const auto end = out.find('\n', at);
                               if (at != std::string::npos && end != std::string::npos)
                                   port.Give(out.substr(at + 23, end - at - 23));
                               if (!clientsDone) return false;
                               kill(pid, SIGTERM);
                               return true;
                           });
        port.Give({});
    });
    const std::string relayPort = port.Take(10.0);
    bool phantomStarted = false;
    if (!relayPort.empty()) {
        std::thread phantomThread([&] {
            phantom = RunProgram(ProgramPath("hoopwire"), ClientArgs(relayPort, "blue", "Phantom", "skill-blink.txt"),
                                 40.0, [&](pid_t, const std::string& out) {
                                     if (out.find("\"ev\":\"session_started\"") == std::string::npos) return false;
                                     phantomIn.Give("in");
                                     return true;
                                 });
            phantomIn.Give({});
        });
        phantomStarted = !phantomIn.Take(15.0).empty();
        if (phantomStarted)
            zone = RunProgram(ProgramPath("hoopwire"), ClientArgs(relayPort, "red", "Zone", "skill-zone.txt"), 40.0);
        phantomThread.join();
    }
    clientsDone = true;
    relayThread.join();
    ASSERT_FALSE(relayPort.empty()) << relay.out << relay.err;
    ASSERT_TRUE(phantomStarted) << phantom.out << phantom.err;
    ASSERT_EQ(phantom.status, 0) << phantom.err;
    ASSERT_EQ(zone.status, 0) << zone.err;

    const std::vector<json> a = Events(phantom.out), b = Events(zone.out);
    const std::int64_t blinker = LocalPlayer(a), opener = LocalPlayer(b);
    ASSERT_GT(blinker, 0);
    ASSERT_GT(opener, 0);
    ASSERT_NE(blinker, opener);
    for (const auto* seen : {&a, &b}) {
        const bool own = seen == &a;
        SCOPED_TRACE(own ? "on the Phantom's client" : "on the Zone's client");
        bool blink = false;
        for (const json& j : *seen)
            blink |= j.value("ev", "") == "anim" && j.value("name", "") == "AS_Dash2" &&
                     j.value("player", std::int64_t{0}) == blinker && j.value("replay", own) == !own;
        EXPECT_TRUE(blink) << "the blink's animation, replayed on the other client";

        const auto smoke = Effects(*seen, "PhantomSmoke", "spawned");
        const auto smokeGone = Effects(*seen, "PhantomSmoke", "despawned");
        ASSERT_EQ(smoke.size(), 1u) << (own ? phantom.out : zone.out);
        ASSERT_EQ(smokeGone.size(), 1u);
        EXPECT_EQ(smoke[0].value("player", std::int64_t{0}), blinker);
        EXPECT_NEAR(smokeGone[0].value("t", 0.0) - smoke[0].value("t", 0.0), 1.3, 0.1);
        const double rode = std::hypot(smokeGone[0].value("x", 0.0) - smoke[0].value("x", 0.0),
                                       smokeGone[0].value("z", 0.0) - smoke[0].value("z", 0.0));
        EXPECT_GT(rode, 3.0) << "the smoke rode the blink";

        const auto marker = Effects(*seen, "ZoneMarker", "spawned");
        const auto markerGone = Effects(*seen, "ZoneMarker", "despawned");
        ASSERT_EQ(marker.size(), 1u);
        ASSERT_EQ(markerGone.size(), 1u);
        EXPECT_EQ(marker[0].value("player", std::int64_t{0}), opener);
        EXPECT_NEAR(markerGone[0].value("t", 0.0) - marker[0].value("t", 0.0), 8.0, 0.1);
        EXPECT_NEAR(marker[0].value("y", 0.0), 0.1, 0.01) << "on the floor";
    }
}

}  // namespace
}  // namespace hw::test
