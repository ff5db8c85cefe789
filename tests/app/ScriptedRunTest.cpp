// `hoopwire --headless --input FILE`: the scripted character runs across the court the way the
// script says, as its once-a-second `player_state` lines show.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "support/EventLog.h"
#include "support/Program.h"

namespace hw::test {
namespace {

struct State {
    double t;
    double x, z;
    bool holding;
    std::string team;
};

// The local character's state lines, in order.
std::vector<State> LocalStates(const std::string& log) {
    std::vector<State> out;
    for (const nlohmann::json& j : OwnStates(Events(log)))
        out.push_back({j.value("t", 0.0), j.value("x", 0.0), j.value("z", 0.0), j.value("holding", true),
                       j.value("team", "")});
    return out;
}

// The state closest to simulated second `t`.
const State& At(const std::vector<State>& states, double t) {
    const State* best = &states.front();
    for (const State& s : states)
        if (std::abs(s.t - t) < std::abs(best->t - t)) best = &s;
    return *best;
}

TEST(ScriptedRun, TheCharacterRunsAlongTheScriptedLookThenTurnsWithTheNextOne) {
    const OwnTempFile script("hoopwire-run-input.txt",
                             "# towards the Blue hoop, then across the court\n"
                             "0.0 look 0 90\n"
                             "0.5 axis Vertical 1\n"
                             "2.5 axis Vertical 0\n"
                             "3.5 look 0 0\n"
                             "3.5 axis Vertical 1\n"
                             "5.0 axis Vertical 0\n");
    auto r = RunSinglePlayer({"--bots", "0:0", "--seconds", "7", "--input", script.Path()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<State> states = LocalStates(r.out);
    ASSERT_GE(states.size(), 5u) << r.out;
    for (std::size_t i = 1; i < states.size(); ++i)
        EXPECT_NEAR(states[i].t - states[i - 1].t, 1.0, 0.02) << "one line a simulated second";
    EXPECT_EQ(states.back().team, "Blue");
    EXPECT_FALSE(states.back().holding);

    const State &one = At(states, 1), &three = At(states, 3), &four = At(states, 4), &six = At(states, 6);
    EXPECT_GT(three.x - one.x, 5.0) << "ran along +x";
    EXPECT_NEAR(three.z, one.z, 0.3);
    EXPECT_GT(six.z - four.z, 4.0) << "then along +z";
    EXPECT_NEAR(six.x, four.x, 0.5);
}

// `--style`: the scripted character takes the ball and shoots; its own shot animation is logged
// and the ball leaves its hands.
TEST(ScriptedRun, AStyleGivenOnTheCommandLineShootsItsOwnCloseAndLongShots) {
    const std::string inputs = std::string(HOOPWIRE_SOURCE_DIR) + "/tests/app/input/";
    for (auto [script, anim] : {std::pair{"shot-close.txt", "AS_Shot_Roll"}, {"shot-long.txt", "AS_Shot_FadeAway"}}) {
        SCOPED_TRACE(script);
        auto r = RunSinglePlayer(
            {"--bots", "0:0", "--seconds", "10", "--input", inputs + script, "--style", "Marksman"});
        ASSERT_EQ(r.status, 0) << r.err;
        double shotAt = -1;
        for (const nlohmann::json& j : Named(Events(r.out), "anim"))
            if (j.value("name", "") == anim && !j.value("replay", true)) shotAt = j.value("t", 0.0);
        ASSERT_GT(shotAt, 0.0) << "no " << anim;
        const auto states = LocalStates(r.out);
        ASSERT_FALSE(states.empty());
        EXPECT_TRUE(At(states, shotAt + 0.15).holding) << "held until the release";
        EXPECT_FALSE(At(states, shotAt + 1.2).holding) << "thrown";
    }
}

// The scripted character picks the ball up at the centre, carries it to the Red hoop and dunks:
// the log has the scorer's notice with the shot's value, after the goal is accepted.
TEST(ScriptedRun, AScriptedDunkLogsTheScorersNotice) {
    const OwnTempFile script("hoopwire-goal-input.txt",
                             "0.0 look 0 -90\n"
                             "4.2 axis Vertical 1\n"
                             "8.8 axis Vertical 0\n"
                             "9.0 button Fire1 down\n"
                             "9.1 button Fire1 up\n");
    auto r = RunSinglePlayer({"--bots", "0:0", "--seconds", "11", "--input", script.Path()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string notice;
    bool goal = false;
    for (const nlohmann::json& j : Events(r.out)) {
        if (j.value("ev", "") == "goal") goal = j.value("blueScored", false);
        if (j.value("ev", "") == "notice" && notice.empty()) notice = j.value("text", "");
    }
    EXPECT_TRUE(goal) << r.out;
    EXPECT_EQ(notice, "2 POINTER +400\n\n") << "alone, the scorer line is empty";
}

}  // namespace
}  // namespace hw::test
