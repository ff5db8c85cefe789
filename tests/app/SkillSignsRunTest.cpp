// The signs of skill moves between two real programs on a real relay: Blue plays Phantom and
// blinks, Red plays Zone and opens its zone, both two seconds in. Each client sees the other's
// move: the blink's animation replayed, the smoke and the zone marker spawning, and both going
// away on schedule (the smoke 1.3 s after it came, the marker 8 s after).
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "support/EventLog.h"
#include "support/RelayRun.h"

namespace hw::test {
namespace {

using nlohmann::json;

const std::string kInputs = std::string(HOOPWIRE_SOURCE_DIR) + "/tests/app/input/";

// The `effect` lines for `name` in `state`.
std::vector<json> Effects(const std::vector<json>& events, std::string_view name, std::string_view state) {
    std::vector<json> out;
    for (const json& j : events)
        if (j.value("ev", "") == "effect" && j.value("name", "") == name && j.value("state", "") == state)
            out.push_back(j);
    return out;
}

std::vector<std::string> ClientArgs(const std::string& port, const std::string& team, const std::string& style,
                                    const std::string& script) {
    std::vector<std::string> args = CodeClientArgs(port, "5160", team, "12");
    args.insert(args.end(), {"--style", style, "--input", kInputs + script});
    return args;
}

TEST(SkillSignsRun, OnARealRelayEachClientSeesTheOthersBlinkSmokeAndZoneMarkerComeAndGo) {
    const SessionRun run = RunSessionOnRelay(
        [](const std::string& port) { return ClientArgs(port, "blue", "Phantom", "skill-blink.txt"); },
        [](const std::string& port) { return ClientArgs(port, "red", "Zone", "skill-zone.txt"); });
    const ProgramRun &phantom = run.first, &zone = run.second;
    ASSERT_FALSE(run.port.empty()) << run.relay.out << run.relay.err;
    ASSERT_TRUE(run.firstStarted) << phantom.out << phantom.err;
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
