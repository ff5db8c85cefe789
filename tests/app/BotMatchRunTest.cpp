// A whole bot match in the real program: two bots and the autopilot against three bots play to
// the end screen, and the log shows what a watcher needs (every character's state, goals of
// both sides, steals and blocks with who took the ball from whom).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "support/EventLog.h"
#include "support/Program.h"

namespace hw::test {
namespace {

using nlohmann::json;

TEST(BotMatchRun, TwoBotsAndTheAutopilotAgainstThreeBotsPlayToTheEndScreen) {
    auto r = RunProgram(ProgramPath("hoopwire"),
                        {"--headless", "--mode", "single", "--bots", "2:3", "--difficulty", "medium", "--autopilot",
                         "medium", "--events", "-", "--profile", ":memory:", "--seed", "1"},
                        120.0);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<json> events = Events(r.out);
    std::set<std::string> stated;
    int blueGoals = 0, redGoals = 0, steals = 0, blocks = 0, ended = 0;
    for (const json& j : events) {
        const std::string ev = j.value("ev", "");
        if (ev == "player_state") stated.insert(j.value("nickname", ""));
        if (ev == "goal") ++(j.value("blueScored", false) ? blueGoals : redGoals);
        if (ev == "steal" || ev == "block") {
            ++(ev == "steal" ? steals : blocks);
            EXPECT_NE(j.value("nickname", ""), j.value("fromNickname", "")) << j.dump();
            EXPECT_FALSE(j.value("fromNickname", "").empty()) << j.dump();
        }
        if (ev == "game_ended") {
            ++ended;
            EXPECT_TRUE(j.value("scoreBlue", 0) >= 15 || j.value("scoreRed", 0) >= 15) << j.dump();
        }
    }
    EXPECT_EQ(ended, 1);
    EXPECT_GT(blueGoals, 0);
    EXPECT_GT(redGoals, 0);
    EXPECT_GT(steals, 0);
    EXPECT_GT(blocks, 0);
    // The five bots and the local character each report their state.
    for (const char* bot : {"Bot 0", "Bot 1", "Bot 2", "Bot 3", "Bot 4"}) EXPECT_TRUE(stated.count(bot)) << bot;
    EXPECT_EQ(stated.size(), 6u);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().value("ev", ""), "left");
}

}  // namespace
}  // namespace hw::test
