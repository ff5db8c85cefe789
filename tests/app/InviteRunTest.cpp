// Invite links between real programs: a link made by one client on a real relay, joined by a
// second client started with --join; links a headless run cannot read stop it with a clear line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "support/EventLog.h"
#include "support/RelayRun.h"

namespace hw::test {
namespace {

using nlohmann::json;

// Arguments every client here shares: no window, the relay on this machine, the event log on
// standard output and a profile kept in memory. The caller's flags go at the end.
std::vector<std::string> Headless(const std::string& port, std::vector<std::string> more) {
    std::vector<std::string> args{"--headless", "--relay",   "127.0.0.1:" + port, "--events",
                                  "-",          "--profile", ":memory:"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The link of the first `invite` line shown so far, or empty.
std::string ShownLink(const std::string& out) {
    // An invite line whose `shown` is false or missing is passed over, so a link counts only once
    // the client has shown it.
    for (const json& e : Named(Events(out), "invite"))
        if (e.value("shown", false)) return e.value("link", "");
    return {};
}

TEST(InviteRun, ASecondClientJoinsTheFirstClientsLinkOnARealRelay) {
    RelayProcess relay;
    ASSERT_FALSE(relay.Port().empty());
    Handoff link;
    ProgramRun host;
    // RunProgram returns when its program has ended, so the host runs on a thread of its own while
    // the guest plays inside the host's eight seconds.
    std::thread hostThread([&] {
        host = RunProgram(ProgramPath("hoopwire"),
                          Headless(relay.Port(), {"--mode", "private", "--region", "eu", "--seconds", "8"}),
                          30.0, [&](pid_t, const std::string& out) {
                              if (const std::string l = ShownLink(out); !l.empty()) link.Give(l);
                              return false;
                          });
        // A host that ends without showing a link hands over an empty one, which the checks below
        // report as a failure.
        link.Give({});
    });
    const std::string shared = link.Take(15.0);
    ProgramRun guest;
    if (!shared.empty())
        guest = RunProgram(ProgramPath("hoopwire"),
                           Headless(relay.Port(), {"--join", shared, "--seconds", "5"}), 30.0);
    // Joined before the first assertion that can return from the test: destroying a thread that is
    // still joinable ends the whole test program.
    hostThread.join();
    ASSERT_FALSE(shared.empty()) << host.out << host.err;
    EXPECT_EQ(shared.rfind("hoopwire://join?roomId=", 0), 0u) << shared;
    EXPECT_NE(shared.find("&region=eu"), std::string::npos) << shared;
    ASSERT_EQ(guest.status, 0) << guest.out << guest.err;
    EXPECT_EQ(host.status, 0) << host.err;

    const auto a = Events(host.out), b = Events(guest.out);
    const auto hostSession = Named(a, "session_started"), guestSession = Named(b, "session_started");
    ASSERT_EQ(hostSession.size(), 1u);
    ASSERT_EQ(guestSession.size(), 1u) << guest.out;
    const json& s = guestSession.front();
    // The two defaults differ, so a field missing from both logs fails instead of comparing equal.
    EXPECT_EQ(s.value("session", ""), hostSession.front().value("session", "?"));
    EXPECT_EQ(s.value("mode", ""), "code") << "the friend's path joins by code";
    EXPECT_EQ(s.value("region", ""), "eu");
    EXPECT_FALSE(s.value("visible", true)) << "the host's private room";
    const auto joins = Named(b, "join_link");
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins.front().value("roomId", ""), s.value("session", "?"));
    // The guest plays at the wall clock's pace like any online client: the host sees it stay
    // the seconds it played, not leave at once.
    const std::int64_t guestPlayer = LocalPlayer(b);
    // Starting values for events that never come: -1 fails the check that the guest joined, and
    // 1e9 means the host logged no departure.
    double joinedAt = -1, leftAt = 1e9;
    for (const json& e : Named(a, "player_joined"))
        if (e.value("player", std::int64_t{-1}) == guestPlayer) joinedAt = e.value("t", -1.0);
    for (const json& e : Named(a, "player_left"))
        if (e.value("player", std::int64_t{-1}) == guestPlayer) leftAt = e.value("t", 1e9);
    ASSERT_GE(joinedAt, 0.0) << host.out;
    // The stay ends at the guest's departure or at the host's own, whichever is earlier. Joined at
    // 2.0 with no player_left and the host leaving at 8.0 gives 6.0.
    const double stayed =
        std::min(leftAt, Named(a, "left").empty() ? 1e9 : Named(a, "left").back().value("t", 1e9)) - joinedAt;
    EXPECT_GT(stayed, 1.5) << host.out;
}

TEST(InviteRun, AHeadlessRunStopsOnALinkItCannotReadNamingWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    for (const Case& c : {
             // The first four links are each unreadable in their own way, such as G not being a
             // hex digit in %G1. The last link is good, but --mode contradicts it.
             Case{{"--join", "hoopwire://join?region=eu"}, "no roomId"},
             Case{{"--join", "https://example.org/?roomId=4711"}, "not a hoopwire://join"},
             Case{{"--join", "hoopwire://join?roomId=4711&region=moon"}, "unknown region 'moon'"},
             Case{{"--join", "hoopwire://join?roomId=47%G1"}, "%-escape"},
             Case{{"--join", "hoopwire://join?roomId=4711", "--mode", "code"}, "drop --mode and --session"},
         }) {
        // The one-second limit ends the run soon should a link be accepted after all.
        std::vector<std::string> args{"--headless", "--seconds", "1", "--profile", ":memory:"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = RunProgram(ProgramPath("hoopwire"), args);
        EXPECT_EQ(run.status, 2) << c.args[1];
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // The first newline has to be the last character. Empty output would pass this line alone,
        // as both sides become npos, but the search above it fails then.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
}

}  // namespace
}  // namespace hw::test
