// `hoopwire --headless --input FILE`: the scripted character runs across the court the way the
// script says, as its once-a-second `player_state` lines show.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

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
    std::istringstream lines(log);
    std::string line;
    std::int64_t local = -1;
    std::vector<State> out;
    while (std::getline(lines, line)) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded()) continue;
        if (j.value("ev", "") == "session_started") local = j.value("player", std::int64_t{-1});
        if (j.value("ev", "") != "player_state" || j.value("player", std::int64_t{-2}) != local) continue;
        out.push_back({j.value("t", 0.0), j.value("x", 0.0), j.value("z", 0.0), j.value("holding", true),
                       j.value("team", "")});
    }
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
    const std::string path = OwnTempPath("hoopwire-run-input.txt");
    {
        std::ofstream f(path);
        f << "# towards the Blue hoop, then across the court\n"
             "0.0 look 0 90\n"
             "0.5 axis Vertical 1\n"
             "2.5 axis Vertical 0\n"
             "3.5 look 0 0\n"
             "3.5 axis Vertical 1\n"
             "5.0 axis Vertical 0\n";
    }
    auto r = RunProgram(ProgramPath("hoopwire"),
                        {"--headless", "--mode", "single", "--bots", "0:0", "--seconds", "7", "--events", "-", "--profile",
                         ":memory:", "--input", path},
                        60.0);
    std::remove(path.c_str());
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
        auto r = RunProgram(ProgramPath("hoopwire"),
                            {"--headless", "--mode", "single", "--bots", "0:0", "--seconds", "10", "--events", "-",
                             "--profile", ":memory:", "--input", inputs + script, "--style", "Marksman"},
                            60.0);
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream lines(r.out);
        std::string line;
        double shotAt = -1;
        while (std::getline(lines, line)) {
            const auto j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_discarded() && j.value("ev", "") == "anim" && j.value("name", "") == anim &&
                !j.value("replay", true))
                shotAt = j.value("t", 0.0);
        }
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
    const std::string path = OwnTempPath("hoopwire-goal-input.txt");
    {
        std::ofstream f(path);
        f << "0.0 look 0 -90\n"
             "4.2 axis Vertical 1\n"
             "8.8 axis Vertical 0\n"
             "9.0 button Fire1 down\n"
             "9.1 button Fire1 up\n";
    }
    auto r = RunProgram(ProgramPath("hoopwire"),
                        {"--headless", "--mode", "single", "--bots", "0:0", "--seconds", "11", "--events", "-", "--profile",
                         ":memory:", "--input", path},
                        60.0);
    std::remove(path.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line, notice;
    bool goal = false;
    while (std::getline(lines, line)) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded()) continue;
        if (j.value("ev", "") == "goal") goal = j.value("blueScored", false);
        if (j.value("ev", "") == "notice" && notice.empty()) notice = j.value("text", "");
    }
    EXPECT_TRUE(goal) << r.out;
    EXPECT_EQ(notice, "2 POINTER +400\n\n") << "alone, the scorer line is empty";
}

}  // namespace
}  // namespace hw::test
