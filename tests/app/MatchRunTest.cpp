// Whole matches of the real programs: a scripted three-pointer in a single-player session, with
// the goal, the restart and the kick-off after it in the event log; five of them to the end screen;
// then the same shot on a real relay, where the second client sees the same score and replays the
// shooter's animation.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "support/Program.h"

namespace hw::test {
namespace {

using nlohmann::json;

// Blue's character starts on its spawn point (6, 0, 0) facing Red's hoop at x = -27, with the ball
// on the centre spot. It runs along -x through the ball after the kick-off, coasts to a stop near
// x = -8 (19 units from the hoop: a three), puts the crosshair on the hoop's centre as the camera
// over its right shoulder sees it (a little down and left of straight ahead), and charges and
// releases a jump shot.
constexpr const char* kThreePointer =
    "0.0 look 0 -90\n"
    "4.2 axis Vertical 1       # the kick-off comes at 4 s\n"
    "6.2 axis Vertical 0\n"
    "7.0 look 4.09 -91.51\n"
    "7.5 button Fire1 down\n"
    "8.0 button Fire1 up\n";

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

std::vector<json> Named(const std::vector<json>& events, std::string_view ev) {
    std::vector<json> out;
    for (const json& j : events)
        if (j.value("ev", "") == ev) out.push_back(j);
    return out;
}

std::string ScriptFile(const std::string& name, const char* text) {
    const std::string path = test::OwnTempPath(name);
    std::ofstream(path) << text;
    return path;
}

// The local character's last `player_state` line that shows it holding the ball.
const json* LastHolding(const std::vector<json>& events, std::int64_t local) {
    const json* last = nullptr;
    for (const json& j : events)
        if (j.value("ev", "") == "player_state" && j.value("player", std::int64_t{-1}) == local &&
            j.value("holding", false))
            last = &j;
    return last;
}

std::int64_t LocalPlayer(const std::vector<json>& events) {
    const auto started = Named(events, "session_started");
    return started.empty() ? -1 : started.front().value("player", std::int64_t{-1});
}

TEST(MatchRun, AScriptedThreePointerScoresThenTheMatchRestartsAndKicksOffAgain) {
    const std::string script = ScriptFile("hoopwire-three-pointer.txt", kThreePointer);
    auto r = RunProgram(ProgramPath("hoopwire"),
                        {"--headless", "--mode", "single", "--seconds", "17", "--events", "-", "--profile",
                         ":memory:", "--input", script},
                        60.0);
    std::remove(script.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<json> events = Events(r.out);
    const std::int64_t local = LocalPlayer(events);

    // The script is laid out for this start; a moved spawn point shows here rather than as a miss.
    const auto states = Named(events, "player_state");
    ASSERT_GE(states.size(), 4u) << r.out;
    const json& beforeKickoff = states[3];  // t = 4, as the kick-off comes
    EXPECT_NEAR(beforeKickoff.value("x", 0.0), 6.0, 0.05) << beforeKickoff.dump();
    EXPECT_NEAR(beforeKickoff.value("z", 0.0), 0.0, 0.05) << beforeKickoff.dump();

    const json* carried = LastHolding(events, local);
    ASSERT_NE(carried, nullptr) << "the character picked up the ball\n" << r.out;
    EXPECT_GT(std::abs(carried->value("x", 0.0) + 27.0), 16.0) << "carried beyond the three-point distance";

    const auto goals = Named(events, "goal");
    ASSERT_EQ(goals.size(), 1u) << r.out;
    const json& goal = goals.front();
    EXPECT_TRUE(goal.value("blueScored", false));
    EXPECT_EQ(goal.value("score", 0), 3);
    EXPECT_EQ(goal.value("scoreBlue", -1), 3);
    EXPECT_EQ(goal.value("scoreRed", -1), 0);

    // Four seconds on, everyone is back on a spot; Red would get the ball but has nobody, so it is
    // put down loose. The kick-off follows a second later.
    const auto restarts = Named(events, "restart");
    ASSERT_EQ(restarts.size(), 1u) << r.out;
    const json& restart = restarts.front();
    EXPECT_NEAR(restart.value("t", 0.0) - goal.value("t", 0.0), 4.0, 0.05);
    EXPECT_TRUE(restart.value("blueScored", false));
    EXPECT_EQ(restart.value("player", -1), 0) << "no receiver";
    const auto kickoffs = Named(events, "kickoff");
    ASSERT_EQ(kickoffs.size(), 2u) << r.out;
    EXPECT_NEAR(kickoffs.back().value("t", 0.0) - restart.value("t", 0.0), 1.0, 0.05);
    EXPECT_EQ(kickoffs.back().value("text", ""), "START!");
}

// The same three-pointer after every kick-off until Blue has 15. A goal's kick-off comes 5 s after
// it, and each goal falls 6.27 s after its kick-off, so the cycle is 11.27 s; the run starts 0.2 s
// after the kick-off, leaving room for the few hundredths the cycle drifts by.
// ./play.sh plays this script in its headless demo match, so the test keeps the demo honest.
const std::string kDemoMatch = std::string(HOOPWIRE_SOURCE_DIR) + "/scripts/demo-match.txt";

TEST(MatchRun, TheDemoMatchsFiveThreePointersWinAndTheEndScreenLeavesTheSessionByItself) {
    // No --seconds: the session ends by itself, 15 s into the end screen.
    auto r = RunProgram(
        ProgramPath("hoopwire"),
        {"--headless", "--mode", "single", "--events", "-", "--profile", ":memory:", "--input", kDemoMatch},
        60.0);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<json> events = Events(r.out);

    const auto goals = Named(events, "goal");
    ASSERT_EQ(goals.size(), 5u) << r.out;
    for (std::size_t i = 0; i < goals.size(); ++i) {
        EXPECT_EQ(goals[i].value("score", 0), 3) << i;
        EXPECT_EQ(goals[i].value("scoreBlue", -1), 3 * static_cast<int>(i + 1)) << i;
    }
    EXPECT_EQ(Named(events, "restart").size(), 4u) << "none after the deciding goal";
    const auto kickoffs = Named(events, "kickoff");
    ASSERT_EQ(kickoffs.size(), 6u) << r.out;
    EXPECT_EQ(kickoffs.back().value("text", ""), "BLUE Wins");

    const auto ended = Named(events, "game_ended");
    ASSERT_EQ(ended.size(), 1u) << r.out;
    EXPECT_EQ(ended.front().value("text", ""), "BLUE Wins");
    EXPECT_EQ(ended.front().value("scoreBlue", -1), 15);
    EXPECT_NEAR(ended.front().value("t", 0.0) - goals.back().value("t", 0.0), 5.0, 0.05);
    const json& last = events.back();
    EXPECT_EQ(last.value("ev", ""), "left");
    EXPECT_NEAR(last.value("t", 0.0) - ended.front().value("t", 0.0), 15.0, 0.05);
}

// ----------------------------------------------------------------------------- on the relay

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

std::vector<std::string> OnlineArgs(const std::string& port, const std::string& team) {
    return {"--headless", "--mode", "code",      "--session", "4711",     "--relay", "127.0.0.1:" + port,
            "--team",     team,     "--seconds", "16",        "--events", "-",       "--profile",
            ":memory:"};
}

TEST(MatchRun, OnARealRelayBothClientsSeeTheGoalsScoreAndTheShooterReplayedOnTheOther) {
    const std::string script = ScriptFile("hoopwire-online-three-pointer.txt", kThreePointer);
    Handoff port, shooterIn;
    std::atomic<bool> clientsDone{false};
    ProgramRun relay, shooter;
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
    // The shooter creates the session and is its master; the other joins once it is in.
    bool shooterStarted = false;
    ProgramRun other;
    if (!relayPort.empty()) {
        std::thread shooterThread([&] {
            std::vector<std::string> args = OnlineArgs(relayPort, "blue");
            args.insert(args.end(), {"--input", script});
            shooter = RunProgram(ProgramPath("hoopwire"), args, 40.0, [&](pid_t, const std::string& out) {
                if (out.find("\"ev\":\"session_started\"") == std::string::npos) return false;
                shooterIn.Give("in");
                return true;
            });
            shooterIn.Give({});
        });
        shooterStarted = !shooterIn.Take(15.0).empty();
        if (shooterStarted) other = RunProgram(ProgramPath("hoopwire"), OnlineArgs(relayPort, "red"), 40.0);
        shooterThread.join();
    }
    clientsDone = true;
    relayThread.join();
    std::remove(script.c_str());
    ASSERT_FALSE(relayPort.empty()) << relay.out << relay.err;
    ASSERT_TRUE(shooterStarted) << shooter.out << shooter.err;
    ASSERT_EQ(shooter.status, 0) << shooter.err;
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(relay.status, 0) << relay.err;

    const std::vector<json> a = Events(shooter.out), b = Events(other.out);
    const std::int64_t shooterPlayer = LocalPlayer(a);
    ASSERT_NE(LocalPlayer(b), shooterPlayer) << "two players in one session";
    const auto goalsA = Named(a, "goal"), goalsB = Named(b, "goal");
    ASSERT_EQ(goalsA.size(), 1u) << shooter.out;
    ASSERT_EQ(goalsB.size(), 1u) << other.out;
    for (const json* g : {&goalsA.front(), &goalsB.front()}) {
        EXPECT_EQ(g->value("score", 0), 3);
        EXPECT_EQ(g->value("scoreBlue", -1), 3);
        EXPECT_EQ(g->value("scoreRed", -1), 0);
    }
    // Red conceded, so the master hands the restart ball to Red's only player.
    const auto restarts = Named(a, "restart");
    ASSERT_EQ(restarts.size(), 1u) << shooter.out;
    EXPECT_EQ(restarts.front().value("player", std::int64_t{-1}), LocalPlayer(b));

    bool replayedShot = false;
    for (const json& j : Named(b, "anim"))
        if (j.value("player", std::int64_t{-1}) == shooterPlayer) {
            EXPECT_TRUE(j.value("replay", false)) << j.dump();
            replayedShot = replayedShot || j.value("name", "") == "Shoot";
        }
    EXPECT_TRUE(replayedShot) << other.out;
}

// A relay that vanishes mid-match ends the run as a failure, not as a clean leave.
TEST(MatchRun, LosingTheRelayEndsTheRunWithAFailureStatus) {
    Handoff port;
    std::atomic<bool> clientIn{false};
    ProgramRun relay, client;
    std::thread relayThread([&] {
        relay = RunProgram(ProgramPath("hoopwire-relay"), {"--port", "0", "--log-level", "warning"}, 40.0,
                           [&](pid_t pid, const std::string& out) {
                               const auto at = out.find("listening on 127.0.0.1:");
                               const auto end = out.find('\n', at);
                               if (at != std::string::npos && end != std::string::npos)
                                   port.Give(out.substr(at + 23, end - at - 23));
                               if (!clientIn) return false;
                               kill(pid, SIGKILL);
                               return true;
                           });
        port.Give({});
    });
    const std::string relayPort = port.Take(10.0);
    if (!relayPort.empty()) {
        std::vector<std::string> args = OnlineArgs(relayPort, "blue");
        args[10] = "30";  // --seconds: well past the loss being noticed
        client = RunProgram(ProgramPath("hoopwire"), args, 35.0, [&](pid_t, const std::string& out) {
            if (out.find("\"ev\":\"session_started\"") != std::string::npos) clientIn = true;
            return false;
        });
    }
    clientIn = true;
    relayThread.join();
    ASSERT_FALSE(relayPort.empty()) << relay.out << relay.err;
    const auto left = Named(Events(client.out), "left");
    ASSERT_EQ(left.size(), 1u) << client.out;
    EXPECT_EQ(left.front().value("reason", ""), "ConnectionLost");
    EXPECT_EQ(client.status, 1) << client.err;
}

// A UDP port of the loopback that nothing holds: bound once, then released.
int FreeUdpPort() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0) close(s);
    return port;
}

// The configured relay is this machine and nothing listens there: the first client hosts the relay
// itself, and a second one, started by code, joins its session through it.
TEST(MatchRun, AClientThatFindsNoRelayOnThisMachineHostsOneThatASecondJoinsByCode) {
    const int port = FreeUdpPort();
    ASSERT_NE(port, 0);
    Handoff hostIn;
    std::atomic<bool> joinerDone{false};
    ProgramRun host, joiner;
    std::thread hostThread([&] {
        std::vector<std::string> args = OnlineArgs(std::to_string(port), "blue");
        args[10] = "30";  // --seconds: it outlasts the joiner, which ends it below
        host = RunProgram(ProgramPath("hoopwire"), args, 40.0, [&](pid_t pid, const std::string& out) {
            if (out.find("\"ev\":\"session_started\"") != std::string::npos) hostIn.Give("in");
            if (!joinerDone) return false;
            kill(pid, SIGTERM);
            return true;
        });
        hostIn.Give({});
    });
    const bool hostStarted = !hostIn.Take(15.0).empty();
    if (hostStarted) {
        std::vector<std::string> args = OnlineArgs(std::to_string(port), "red");
        args[10] = "3";
        joiner = RunProgram(ProgramPath("hoopwire"), args, 30.0);
    }
    joinerDone = true;
    hostThread.join();
    ASSERT_TRUE(hostStarted) << host.out << host.err;
    EXPECT_EQ(host.status, 0) << host.err;
    ASSERT_EQ(joiner.status, 0) << joiner.err;

    const std::vector<json> a = Events(host.out), b = Events(joiner.out);
    const auto hosted = Named(a, "relay_hosted");
    ASSERT_EQ(hosted.size(), 1u) << host.out;
    EXPECT_EQ(hosted.front().value("port", 0), port);
    EXPECT_FALSE(hosted.front().value("localNetwork", true)) << "the loopback only, unless the options allow more";
    EXPECT_TRUE(Named(b, "relay_hosted").empty()) << "the joiner found the host's relay there: " << joiner.out;
    const auto started = Named(b, "session_started");
    ASSERT_EQ(started.size(), 1u) << joiner.out;
    EXPECT_EQ(started.front().value("session", ""), "4711");
    EXPECT_EQ(started.front().value("master", std::int64_t{-1}), LocalPlayer(a)) << "the host's session";
    EXPECT_NE(LocalPlayer(b), LocalPlayer(a));
    bool hostSawJoiner = false;
    for (const json& j : Named(a, "player_joined"))
        hostSawJoiner = hostSawJoiner || j.value("player", std::int64_t{-1}) == LocalPlayer(b);
    EXPECT_TRUE(hostSawJoiner) << host.out;
}

}  // namespace
}  // namespace hw::test
