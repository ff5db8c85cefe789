// Whole matches of the real programs: a scripted three-pointer in a single-player session, with
// the goal, the restart and the kick-off after it in the event log; five of them to the end screen;
// then the same shot on a real relay, where the second client sees the same score and replays the
// shooter's animation.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/EventLog.h"
#include "support/RelayRun.h"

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

// The local character's last `player_state` line that shows it holding the ball.
const json* LastHolding(const std::vector<json>& events, std::int64_t local) {
    const json* last = nullptr;
    for (const json& j : events)
        if (j.value("ev", "") == "player_state" && j.value("player", std::int64_t{-1}) == local &&
            j.value("holding", false))
            last = &j;
    return last;
}

TEST(MatchRun, AScriptedThreePointerScoresThenTheMatchRestartsAndKicksOffAgain) {
    const OwnTempFile script("hoopwire-three-pointer.txt", kThreePointer);
    auto r = RunSinglePlayer({"--bots", "0:0", "--seconds", "17", "--input", script.Path()});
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
    auto r = RunSinglePlayer({"--bots", "0:0", "--input", kDemoMatch});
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

std::vector<std::string> OnlineArgs(const std::string& port, const std::string& team,
                                    const std::string& seconds = "16") {
    return CodeClientArgs(port, "4711", team, seconds);
}

TEST(MatchRun, OnARealRelayBothClientsSeeTheGoalsScoreAndTheShooterReplayedOnTheOther) {
    const OwnTempFile script("hoopwire-online-three-pointer.txt", kThreePointer);
    // The shooter creates the session and is its master; the other joins once it is in.
    const SessionRun run = RunSessionOnRelay(
        [&](const std::string& port) {
            std::vector<std::string> args = OnlineArgs(port, "blue");
            args.insert(args.end(), {"--input", script.Path()});
            return args;
        },
        [](const std::string& port) { return OnlineArgs(port, "red"); });
    const ProgramRun &shooter = run.first, &other = run.second;
    ASSERT_FALSE(run.port.empty()) << run.relay.out << run.relay.err;
    ASSERT_TRUE(run.firstStarted) << shooter.out << shooter.err;
    ASSERT_EQ(shooter.status, 0) << shooter.err;
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(run.relay.status, 0) << run.relay.err;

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
    // Killed, not stopped, as soon as the client is in.
    RelayProcess relay(40.0, SIGKILL);
    ProgramRun client;
    if (!relay.Port().empty()) {
        // 30 s: well past the loss being noticed
        client = RunProgram(ProgramPath("hoopwire"), OnlineArgs(relay.Port(), "blue", "30"), 35.0,
                            [&](pid_t, const std::string& out) {
                                if (SessionStarted(out)) relay.Stop();
                                return false;
                            });
    }
    const ProgramRun& relayRun = relay.Wait();
    ASSERT_FALSE(relay.Port().empty()) << relayRun.out << relayRun.err;
    const auto left = Named(Events(client.out), "left");
    ASSERT_EQ(left.size(), 1u) << client.out;
    EXPECT_EQ(left.front().value("reason", ""), "ConnectionLost");
    EXPECT_EQ(client.status, 1) << client.err;
}

// The master process dies (kill -9) just as Blue releases a three-pointer: the relay hands master
// duties on within about 2 s, and the goal Blue reported to the dead master counts on everyone left.
TEST(MatchRun, AMasterKilledMidMatchIsReplacedWithinTwoSecondsAndTheGoalInTheGapCounts) {
    using Clock = std::chrono::steady_clock;
    const OwnTempFile script("hoopwire-crash-three-pointer.txt", kThreePointer);
    RelayProcess relay(60.0);
    ASSERT_FALSE(relay.Port().empty());
    std::atomic<pid_t> masterPid{0};
    std::atomic<bool> done{false};
    Handoff masterIn, shooterIn;
    Clock::time_point killedAt{}, watcherSawChange{};
    ProgramRun master, shooter, watcher;
    // Red's master creates the session and idles until it is killed.
    std::thread masterThread([&] {
        master = RunProgram(ProgramPath("hoopwire"), OnlineArgs(relay.Port(), "red", "30"), 40.0,
                            [&](pid_t pid, const std::string& out) {
                                masterPid = pid;
                                if (SessionStarted(out)) masterIn.Give("in");
                                return done.load();
                            });
        masterIn.Give({});
    });
    std::thread shooterThread;
    ASSERT_FALSE(masterIn.Take(15.0).empty()) << "the master's session";
    std::vector<std::string> shooterArgs = OnlineArgs(relay.Port(), "blue", "20");
    shooterArgs.insert(shooterArgs.end(), {"--input", script.Path()});
    // Killed the moment the shooter's own clock reaches the release at 8 s; the ball is in the air.
    shooterThread = std::thread([&] {
        shooter = RunProgram(ProgramPath("hoopwire"), shooterArgs, 40.0, [&](pid_t, const std::string& out) {
            if (SessionStarted(out)) shooterIn.Give("in");
            const auto events = Events(out);
            const auto own = OwnStates(events);
            if (own.empty() || own.back().value("t", 0.0) < 7.99) return false;
            kill(masterPid.load(), SIGKILL);
            killedAt = Clock::now();
            return true;
        });
        shooterIn.Give({});
    });
    const bool shooterStarted = !shooterIn.Take(15.0).empty();
    if (shooterStarted)
        watcher = RunProgram(ProgramPath("hoopwire"), OnlineArgs(relay.Port(), "red", "20"), 40.0,
                             [&](pid_t, const std::string& out) {
                                 if (out.find("\"ev\":\"master_changed\"") == std::string::npos) return false;
                                 watcherSawChange = Clock::now();
                                 return true;
                             });
    shooterThread.join();
    done = true;
    masterThread.join();
    relay.Wait();
    ASSERT_TRUE(shooterStarted) << shooter.out << shooter.err;
    ASSERT_EQ(master.status, 128 + SIGKILL) << master.err;
    ASSERT_EQ(shooter.status, 0) << shooter.err;
    ASSERT_EQ(watcher.status, 0) << watcher.err;

    const std::vector<json> a = Events(master.out), b = Events(shooter.out), c = Events(watcher.out);
    ASSERT_NE(watcherSawChange, Clock::time_point{}) << "nobody took over\n" << watcher.out;
    const double handOver = std::chrono::duration<double>(watcherSawChange - killedAt).count();
    ::testing::Test::RecordProperty("handOverMs", static_cast<int>(handOver * 1000));
    EXPECT_GT(handOver, 1.0) << "taken over before the master could have been missed";
    EXPECT_LT(handOver, 3.0) << "the relay noticed the silent master late";
    for (const auto* events : {&b, &c}) {
        // The first change is the hand-over (the shooter leaving at its end makes another).
        const auto changes = Named(*events, "master_changed");
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.front().value("player", std::int64_t{-1}), LocalPlayer(b)) << "the lowest player left";
        const auto goals = Named(*events, "goal");
        ASSERT_EQ(goals.size(), 1u) << "the goal in the gap was lost\n" << shooter.out;
        EXPECT_EQ(goals.front().value("scoreBlue", -1), 3);
        EXPECT_EQ(goals.front().value("scoreRed", -1), 0);
        // The new master kicked off again after it.
        const auto kickoffs = Named(*events, "kickoff");
        ASSERT_FALSE(kickoffs.empty());
        EXPECT_GT(kickoffs.back().value("t", 0.0), goals.front().value("t", 0.0));
        EXPECT_EQ(kickoffs.back().value("text", ""), "START!");
    }
    EXPECT_EQ(Named(b, "restart").size(), 1u) << "served by the new master";
    EXPECT_TRUE(Named(a, "goal").empty()) << "the dead master never counted it";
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
        // 30 s: it outlasts the joiner, which ends it below
        host = RunProgram(ProgramPath("hoopwire"), OnlineArgs(std::to_string(port), "blue", "30"), 40.0,
                          [&](pid_t pid, const std::string& out) {
                              if (SessionStarted(out)) hostIn.Give("in");
                              if (!joinerDone) return false;
                              kill(pid, SIGTERM);
                              return true;
                          });
        hostIn.Give({});
    });
    const bool hostStarted = !hostIn.Take(15.0).empty();
    if (hostStarted)
        joiner = RunProgram(ProgramPath("hoopwire"), OnlineArgs(std::to_string(port), "red", "3"), 30.0);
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
