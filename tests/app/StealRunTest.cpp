// A steal between two real programs on a real relay: Blue's scripted holder takes the ball after
// the kick-off and stands still with it; Red's scripted defender switches the stance on and walks
// into it. The holder's client hands the ball over, the defender's credits the tackle.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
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

std::int64_t LocalPlayer(const std::vector<json>& events) {
    for (const json& j : events)
        if (j.value("ev", "") == "session_started") return j.value("player", std::int64_t{-1});
    return -1;
}

// The local character's `player_state` lines, in order.
std::vector<json> OwnStates(const std::vector<json>& events) {
    const std::int64_t local = LocalPlayer(events);
    std::vector<json> out;
    for (const json& j : events)
        if (j.value("ev", "") == "player_state" && j.value("player", std::int64_t{-2}) == local) out.push_back(j);
    return out;
}

bool HasNotice(const std::vector<json>& events, std::string_view text) {
    for (const json& j : events)
        if (j.value("ev", "") == "notice" && j.value("text", "") == text) return true;
    return false;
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

std::vector<std::string> ClientArgs(const std::string& port, const std::string& team, const std::string& seconds,
                                    const std::string& script) {
    return {"--headless", "--mode",    "code",   "--session", "5150",     "--relay",
            "127.0.0.1:" + port,       "--team", team,        "--seconds", seconds,
            "--events",   "-",         "--profile", ":memory:", "--input", kInputs + script};
}

TEST(StealRun, OnARealRelayADefenderInTheStanceTakesTheBallFromAStandingHolder) {
    Handoff port, holderIn;
    std::atomic<bool> clientsDone{false};
    ProgramRun relay, holder, defender;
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
    bool holderStarted = false;
    if (!relayPort.empty()) {
        // The holder creates the session; the defender joins once it is in.
        std::thread holderThread([&] {
            holder = RunProgram(ProgramPath("hoopwire"), ClientArgs(relayPort, "blue", "12", "steal-holder.txt"),
                                40.0, [&](pid_t, const std::string& out) {
                                    if (out.find("\"ev\":\"session_started\"") == std::string::npos) return false;
                                    holderIn.Give("in");
                                    return true;
                                });
            holderIn.Give({});
        });
        holderStarted = !holderIn.Take(15.0).empty();
        if (holderStarted)
            defender = RunProgram(ProgramPath("hoopwire"), ClientArgs(relayPort, "red", "10", "steal-defender.txt"),
                                  40.0);
        holderThread.join();
    }
    clientsDone = true;
    relayThread.join();
    ASSERT_FALSE(relayPort.empty()) << relay.out << relay.err;
    ASSERT_TRUE(holderStarted) << holder.out << holder.err;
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
