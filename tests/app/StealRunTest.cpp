// A steal between two real programs on a real relay: Blue's scripted holder takes the ball after
// the kick-off and stands still with it; Red's scripted defender switches the stance on and walks
// into it. The holder's client hands the ball over, the defender's credits the tackle.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/EventLog.h"
#include "support/RelayRun.h"

namespace hw::test {
namespace {

using nlohmann::json;

const std::string kInputs = std::string(HOOPWIRE_SOURCE_DIR) + "/tests/app/input/";

std::vector<std::string> ClientArgs(const std::string& port, const std::string& team, const std::string& seconds,
                                    const std::string& script) {
    std::vector<std::string> args = CodeClientArgs(port, "5150", team, seconds);
    args.insert(args.end(), {"--input", kInputs + script});
    return args;
}

TEST(StealRun, OnARealRelayADefenderInTheStanceTakesTheBallFromAStandingHolder) {
    // The holder creates the session; the defender joins once it is in.
    const SessionRun run = RunSessionOnRelay(
        [](const std::string& port) { return ClientArgs(port, "blue", "12", "steal-holder.txt"); },
        [](const std::string& port) { return ClientArgs(port, "red", "10", "steal-defender.txt"); });
    const ProgramRun &holder = run.first, &defender = run.second;
    ASSERT_FALSE(run.port.empty()) << run.relay.out << run.relay.err;
    ASSERT_TRUE(run.firstStarted) << holder.out << holder.err;
    ASSERT_EQ(holder.status, 0) << holder.err;
    ASSERT_EQ(defender.status, 0) << defender.err;

    const std::vector<json> a = Events(holder.out), b = Events(defender.out);
    const std::vector<json> held = OwnStates(a), took = OwnStates(b);
    ASSERT_GE(held.size(), 3u) << holder.out;
    ASSERT_GE(took.size(), 3u) << defender.out;
    bool heldIt = false;
    for (const json& s : held) heldIt = heldIt || s.value("holding", false);
    EXPECT_TRUE(heldIt) << "the holder took the ball after the kick-off\n" << holder.out;
    EXPECT_FALSE(held.back().value("holding", true)) << held.back().dump();
    EXPECT_TRUE(took.back().value("holding", false)) << took.back().dump();
    EXPECT_TRUE(HasNotice(b, "TACKLE +200")) << defender.out;
    EXPECT_TRUE(HasNotice(a, "LOST BALL -50")) << holder.out;
    EXPECT_FALSE(HasNotice(a, "TACKLE +200")) << "the credit is the defender's own";
}

}  // namespace
}  // namespace hw::test
