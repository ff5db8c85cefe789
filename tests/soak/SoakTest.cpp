// The soak's own parts: the impairment proxy over real sockets, the judgement of a room's logs,
// and a short soak of real programs on a real relay through a bad network.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

#include <enet/enet.h>

#include "Soak.h"
#include "platform/net/ITransport.h"
#include "platform/net/Protocol.h"
#include "relay/EnetHost.h"
#include "relay/SessionServer.h"
#include "support/Program.h"
#include "support/TestSchema.h"

namespace hw::test {
namespace {

using soak::ClientLog;
using soak::JudgeMatch;
using Json = nlohmann::json;

// ------------------------------------------------------------------------------------ the proxy

// A plain UDP socket on 127.0.0.1 with the port it got.
struct Udp {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    std::uint16_t port = 0;
    Udp() {
        // Room for a whole burst: a loaded machine may not schedule the reader for a while, and
        // what the kernel drops then is not the proxy's loss.
        const int bytes = 8 << 20;
        if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Udp() { close(fd); }
    void SendTo(std::uint16_t to, std::uint32_t n) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(to);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        SendTo(a, n);
    }
    void SendTo(const sockaddr_in& a, std::uint32_t n) const {
        sendto(fd, &n, sizeof n, 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    }
    // What arrives within `ms` of quiet, with the sender's address of the first.
    std::vector<std::uint32_t> Drain(int ms, sockaddr_in* from = nullptr) const {
        std::vector<std::uint32_t> got;
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, ms) > 0) {
            std::uint32_t n = 0;
            sockaddr_in a{};
            socklen_t len = sizeof a;
            if (recvfrom(fd, &n, sizeof n, 0, reinterpret_cast<sockaddr*>(&a), &len) == sizeof n) got.push_back(n);
            if (from && got.size() == 1) *from = a;
        }
        return got;
    }
};

TEST(ImpairProxy, LosesDuplicatesDelaysAndReordersBothWaysFromThePathsOwnAddress) {
    Udp relay, client;
    soak::Impairment bad{.delayMs = 40, .jitterMs = 20, .loss = 0.2, .duplicate = 0.1, .reorder = 0.1};
    soak::ImpairProxy proxy(bad, 7, relay.port);
    std::string error;
    const std::uint16_t port = proxy.AddPath("127.3.0.9", &error);
    ASSERT_NE(port, 0) << error;

    constexpr std::uint32_t kSent = 2000;
    const auto sentAt = std::chrono::steady_clock::now();
    for (std::uint32_t i = 0; i < kSent; ++i) {
        client.SendTo(port, i);
        if (i % 50 == 49) usleep(1000);  // a fast game's rate, not one burst the proxy's socket drops
    }
    // Nothing arrives before the delay less the jitter.
    pollfd first{relay.fd, POLLIN, 0};
    ASSERT_EQ(poll(&first, 1, 1000), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - sentAt, std::chrono::milliseconds(19));
    sockaddr_in from{};
    const auto up = relay.Drain(300, &from);
    char address[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
    EXPECT_STREQ(address, "127.3.0.9");  // the relay sees the client at its path's address

    const double arrived = static_cast<double>(up.size()) / kSent;  // (1 - 0.2) x 1.1
    EXPECT_NEAR(arrived, 0.88, 0.05);
    int outOfOrder = 0;
    for (std::size_t i = 1; i < up.size(); ++i) outOfOrder += up[i] < up[i - 1];
    EXPECT_GT(outOfOrder, 50);
    const soak::ImpairProxy::Counts c = proxy.counts();
    EXPECT_NEAR(static_cast<double>(c.lost) / kSent, 0.2, 0.03);
    EXPECT_GT(c.duplicated, 100u);
    EXPECT_EQ(c.forwarded, up.size());

    // Answers go back to the client's socket, impaired the same way.
    for (std::uint32_t i = 0; i < 500; ++i) relay.SendTo(from, i);
    const auto down = client.Drain(300);
    EXPECT_NEAR(static_cast<double>(down.size()) / 500, 0.88, 0.08);

    // A closed path forwards nothing more.
    proxy.ClosePath(port);
    client.SendTo(port, 1);
    EXPECT_TRUE(relay.Drain(150).empty());
}

TEST(ImpairProxy, AnOutageSilencesThePathBothWaysThenItCarriesOn) {
    Udp relay, client;
    soak::ImpairProxy proxy(soak::Impairment{.outageEvery = 0.3, .outageSeconds = 0.2}, 3, relay.port);
    const std::uint16_t port = proxy.AddPath("127.0.0.1", nullptr);
    ASSERT_NE(port, 0);
    // 1.5 s of a packet every 5 ms: an outage a third of a second apart on average, 0.2 s long.
    for (std::uint32_t i = 0; i < 300; ++i) {
        client.SendTo(port, i);
        usleep(5000);
    }
    const auto got = relay.Drain(100);
    const soak::ImpairProxy::Counts c = proxy.counts();
    EXPECT_GT(c.outageLost, 30u);
    EXPECT_GT(got.size(), 60u);
    EXPECT_EQ(got.size() + c.outageLost, 300u);
    // Lost in runs: the packets that arrived form a few stretches, not a sieve.
    int breaks = 0;
    for (std::size_t i = 1; i < got.size(); ++i) breaks += got[i] != got[i - 1] + 1;
    EXPECT_LT(breaks, 15);
}

TEST(ImpairProxy, ValuesThatMakeNoPathAreNamed) {
    const std::pair<soak::Impairment, const char*> cases[] = {
        {{.delayMs = -1}, "delay"},
        {{.delayMs = 10, .jitterMs = 20}, "jitter"},
        {{.loss = 1.0}, "loss"},
        {{.duplicate = 1.5}, "duplication"},
        {{.reorder = -0.1}, "reordering"},
        {{.outageEvery = 5}, "outage"},
        {{.delayMs = std::nan("")}, "delay"},
    };
    for (const auto& [im, word] : cases) EXPECT_NE(soak::CheckImpairment(im).find(word), std::string::npos) << word;
    EXPECT_EQ(soak::CheckImpairment({.delayMs = 250, .jitterMs = 50, .loss = 0.1, .duplicate = 0.02}), "");
}

// The real relay (server and ENet host) on a free loopback port, timed by the wall clock.
struct WallClockRelay {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    SessionServer server{TestSchema()};
    EnetHost host{server, Quiet(server), [this] { return Now(); }};
    double Now() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
    static EnetHostOptions Quiet(SessionServer& s) {
        s.GetLog().SetEchoLevel(LogLevel::Off);
        EnetHostOptions options;
        options.port = 0;
        return options;
    }
};

// A handshake over a slow, lossy link: the relay's own ENet host through the proxy. Its three legs
// at 1.7 s each way take as long as a handshake on a 500 ms round trip whose messages needed
// resends, a few seconds; the relay holds the unfinished handshake that long and the join follows.
TEST(ImpairProxy, ARelayHandshakeThatTakesSecondsIsStillServed) {
    WallClockRelay relay;
    auto now = [&] { return relay.Now(); };
    SessionServer& server = relay.server;
    EnetHost& host = relay.host;
    ASSERT_TRUE(host.Ok()) << host.Error();
    soak::ImpairProxy proxy(soak::Impairment{.delayMs = 1700}, 1, host.Port());
    const std::uint16_t port = proxy.AddPath("127.0.0.1", nullptr);
    ASSERT_NE(port, 0);

    ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress a{};
    enet_address_set_host(&a, "127.0.0.1");
    a.port = port;
    ENetPeer* peer = enet_host_connect(client, &a, 2, 0);
    enet_peer_timeout(peer, 0, 20000, 20000);
    bool joined = false;
    while (now() < 15 && !joined) {
        host.Service(1);
        ENetEvent ev;
        while (enet_host_service(client, &ev, 1) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                const auto join = EncodeMessage(JoinRequest{.sessionName = "far", .appVersion = "soak"});
                enet_peer_send(peer, 0, enet_packet_create(join.data(), join.size(), ENET_PACKET_FLAG_RELIABLE));
            }
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
        const auto s = server.FindSession("eu", "soak", "far");
        joined = s && s->players.size() == 1;
    }
    enet_host_destroy(client);
    EXPECT_TRUE(joined) << "the handshake was dropped before it finished";
}

// A link where only the client's way can be cut: what the client sends is dropped while `cut`.
struct OneWayCut {
    Udp front;  // the client sends here
    Udp back;   // and the relay sees it from here
    sockaddr_in client{};
    std::uint16_t relayPort;
    bool cut = false;
    explicit OneWayCut(std::uint16_t relay) : relayPort(relay) {}
    void Pump() {
        std::uint8_t buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n;
        while ((n = recvfrom(front.fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len)) > 0) {
            client = from;
            if (cut) continue;
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(relayPort);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            sendto(back.fd, buf, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            len = sizeof from;
        }
        while ((n = recv(back.fd, buf, sizeof buf, MSG_DONTWAIT)) > 0)
            sendto(front.fd, buf, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&client), sizeof client);
    }
};

// A reliable message lost again and again (here: everything the client sends, for 11 s, while
// it hears the relay throughout) must not end the link on either side before the game's own
// silence rules would, and must get through soon after the way clears instead of waiting out a
// doubled and redoubled resend delay.
TEST(GameLink, ALongRunOfLostMessagesNeitherEndsTheLinkNorStallsItsReliableWay) {
    WallClockRelay relay;
    auto now = [&] { return relay.Now(); };
    SessionServer& server = relay.server;
    EnetHost& host = relay.host;
    ASSERT_TRUE(host.Ok()) << host.Error();
    OneWayCut path(host.Port());
    auto link = CreateEnetTransport();
    link->Connect(fmt::format("127.0.0.1:{}", path.front.port));
    auto pumpFor = [&](double seconds, const std::function<bool()>& done) {
        const double until = now() + seconds;
        while (now() < until && !done()) {
            host.Service(1);
            path.Pump();
            link->Service();
            ReceivedPacket p;
            while (link->Receive(p)) {}
            path.Pump();
        }
    };
    auto send = [&](const Message& m) {
        const auto bytes = EncodeMessage(m);
        link->Send(Channel::Reliable, bytes);
    };
    pumpFor(5, [&] { return link->State() == TransportState::Connected; });
    ASSERT_EQ(link->State(), TransportState::Connected);
    send(JoinRequest{.sessionName = "cut", .appVersion = "soak"});
    pumpFor(5, [&] {
        const auto s = server.FindSession("eu", "soak", "cut");
        return s && s->players.size() == 1;
    });
    ASSERT_TRUE(server.FindSession("eu", "soak", "cut")) << "the join did not arrive";

    const auto before = server.TotalTraffic().packetsIn;
    path.cut = true;
    send(Pong{0});
    pumpFor(11, [] { return false; });
    EXPECT_EQ(link->State(), TransportState::Connected) << "the client's link gave up on its own";
    EXPECT_EQ(host.ConnectedPeers(), 1u) << "the relay's link gave up on its own";
    path.cut = false;
    pumpFor(2, [&] { return server.TotalTraffic().packetsIn > before; });
    EXPECT_GT(server.TotalTraffic().packetsIn, before) << "the message sent during the cut was not resent in time";
    EXPECT_EQ(link->State(), TransportState::Connected);
}

// ----------------------------------------------------------------------------- judging a room

Json Ev(double t, const char* ev, Json fields = Json::object()) {
    fields["t"] = t;
    fields["ev"] = ev;
    return fields;
}
Json Goal(double t, bool blue, int score, int sb, int sr) {
    return Ev(t, "goal", {{"blueScored", blue}, {"score", score}, {"scoreBlue", sb}, {"scoreRed", sr}});
}
Json Started(double t, int player) {
    return Ev(t, "session_started", {{"player", player}});
}
Json Left(double t, const char* reason = "Ok") {
    return Ev(t, "left", {{"reason", reason}});
}
Json Ended(double t, int sb, int sr) {
    return Ev(t, "game_ended", {{"scoreBlue", sb}, {"scoreRed", sr}});
}
Json Holding(double t, int player, bool holding) {
    return Ev(t, "player_state", {{"player", player}, {"holding", holding}});
}
ClientLog Client(std::vector<Json> events, double startedAt = 0, int status = 0) {
    return ClientLog{"client", std::move(events), startedAt, status};
}

// The client every case compares against: in from 1 s, goals at 10, 20 and 30 s, the end at 40 s.
ClientLog Full() {
    return Client({Started(1, 1), Ev(1, "game_started"), Goal(10, false, 2, 0, 2), Goal(20, true, 3, 3, 2),
                   Goal(30, true, 2, 5, 2), Ended(40, 5, 2), Left(55)});
}

TEST(SoakJudge, RoomsAgreeOnlyWhenEachDifferenceIsAGoalStillOnItsWay) {
    struct Case {
        const char* what;
        ClientLog other;
        bool agree;
    };
    const Case cases[] = {
        {"the same goals, started later on the wall clock", Client({Started(0.5, 2), Goal(7.1, false, 2, 0, 2),
                                                                    Goal(17.2, true, 3, 3, 2), Goal(27, true, 2, 5, 2),
                                                                    Ended(37, 5, 2), Left(52)},
                                                                   3),
         true},
        {"joined just after the first goal", Client({Started(11, 2), Goal(20.2, true, 3, 3, 2), Goal(30.1, true, 2, 5, 2),
                                                     Ended(40, 5, 2), Left(55)}),
         true},
        {"left as the last goal was on its way", Client({Started(1, 2), Goal(10, false, 2, 0, 2), Goal(20, true, 3, 3, 2),
                                                         Left(31)}),
         true},
        {"in the whole time and never saw the second goal",
         Client({Started(1, 2), Goal(10, false, 2, 0, 2), Goal(30, true, 2, 5, 2), Ended(40, 5, 2), Left(55)}), false},
        {"saw no goal at all though in throughout", Client({Started(1, 2), Left(55)}), false},
        {"a goal for the other side", Client({Started(1, 2), Goal(10, true, 2, 0, 2), Goal(20, true, 3, 3, 2),
                                              Goal(30, true, 2, 5, 2), Ended(40, 5, 2), Left(55)}),
         false},
        {"played a goal nobody counted, then the same goals", Client({Started(1, 2), Goal(10, false, 2, 0, 2),
                                                                      Goal(14, true, 2, 0, 2), Goal(20, true, 3, 3, 2),
                                                                      Goal(30, true, 2, 5, 2), Ended(40, 5, 2), Left(55)}),
         true},
        {"a goal counted twice", Client({Started(1, 2), Goal(10, false, 2, 0, 2), Goal(12, false, 2, 0, 4),
                                         Goal(20, true, 3, 3, 4), Left(25)}),
         false},
        {"another final score", Client({Started(1, 2), Goal(10, false, 2, 0, 2), Goal(20, true, 3, 3, 2),
                                        Goal(30, true, 2, 5, 2), Ended(40, 5, 4), Left(55)}),
         false},
        {"still in at the end and never saw it", Client({Started(1, 2), Goal(10, false, 2, 0, 2), Goal(20, true, 3, 3, 2),
                                                         Goal(30, true, 2, 5, 2), Left(55)}),
         false},
    };
    for (const Case& c : cases) {
        const auto v = JudgeMatch({Full(), c.other}, 4, 90);
        EXPECT_EQ(v.agree, c.agree) << c.what << (v.problems.empty() ? "" : ": " + v.problems.front());
        EXPECT_EQ(v.goals, 3) << c.what;
        EXPECT_EQ(v.scoreBlue * 100 + v.scoreRed, 502) << c.what;
    }
}

TEST(SoakJudge, KicksCrashesAndStuckBallsAreProblemsEvenWhenScoresAgree) {
    struct Case {
        const char* what;
        ClientLog other;
        int kicks, tamper, crashes, hung, lost, joinsFailed = 0;
    };
    const Case cases[] = {
        {"kicked as a cheat", Client({Started(1, 2), Goal(10, false, 2, 0, 2), Left(12, "Tampered")}, 0, 1), 1, 1, 0, 0, 0},
        {"connection lost", Client({Started(1, 2), Left(5, "ConnectionLost")}, 0, 1), 0, 0, 0, 0, 1},
        {"gave up joining", Client({Left(10, "ConnectionTimeout")}, 0, 1), 0, 0, 0, 0, 0, 1},
        {"killed by a signal", Client({Started(1, 2), Goal(10, false, 2, 0, 2)}, 0, 128 + 11), 0, 0, 1, 0, 0},
        {"never ended", Client({Started(1, 2)}, 0, -1), 0, 0, 0, 1, 0},
        {"exited 1 without a word", Client({}, 0, 1), 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const auto v = JudgeMatch({Full(), c.other}, 4, 90);
        EXPECT_EQ(v.kicks, c.kicks) << c.what;
        EXPECT_EQ(v.tamperKicks, c.tamper) << c.what;
        EXPECT_EQ(v.crashes, c.crashes) << c.what;
        EXPECT_EQ(v.hung, c.hung) << c.what;
        EXPECT_EQ(v.lost, c.lost) << c.what;
        EXPECT_EQ(v.joinsFailed, c.joinsFailed) << c.what;
        EXPECT_FALSE(v.problems.empty()) << c.what;
    }
    EXPECT_TRUE(JudgeMatch({Full(), Full()}, 4, 90).problems.empty());
    // A goal sequence that changed no score is agreed on but still told.
    const auto phantom = JudgeMatch({Full(), Client({Started(1, 2), Goal(5, true, 2, 0, 0), Goal(10, false, 2, 0, 2),
                                                     Goal(20, true, 3, 3, 2), Goal(30, true, 2, 5, 2), Ended(40, 5, 2)})},
                                    4, 90);
    EXPECT_TRUE(phantom.agree);
    EXPECT_EQ(phantom.uncountedGoals, 1);
    EXPECT_EQ(phantom.problems.size(), 1u);

    // The ball kept by one character for 40 s, and a match with no goal for 100 s.
    std::vector<Json> holder{Started(1, 1)};
    for (int t = 2; t < 50; ++t) holder.push_back(Holding(t, 1, t >= 5 && t <= 45));
    holder.push_back(Holding(50, 2, true));  // someone else's line does not count
    const auto held = JudgeMatch({Client(holder)}, 4, 90);
    EXPECT_NEAR(held.longestHold, 40, 1e-9);
    EXPECT_FALSE(held.problems.empty());
    // A long goalless stretch with the ball played is no fault; one in which nobody touched it is.
    std::vector<Json> played{Started(1, 1), Ev(1, "game_started")}, untouched = played;
    for (int t = 2; t <= 100; ++t) played.push_back(Holding(t, 1, t % 20 == 0));
    played.push_back(Goal(101, false, 2, 0, 2));
    played.push_back(Left(102));
    for (int t = 2; t <= 100; ++t) untouched.push_back(Holding(t, 1, t == 20 || t == 95));
    untouched.push_back(Left(102));
    const auto goalless = JudgeMatch({Client(played)}, 4, 60);
    EXPECT_NEAR(goalless.longestWithoutGoal, 100, 1e-9);
    EXPECT_NEAR(goalless.longestLoose, 20, 1e-9);
    EXPECT_TRUE(goalless.problems.empty());
    const auto loose = JudgeMatch({Client(untouched)}, 4, 60);
    EXPECT_NEAR(loose.longestLoose, 75, 1e-9);
    EXPECT_FALSE(loose.problems.empty());
}

// ------------------------------------------------------------------------------- a real soak

TEST(Soak, TwoRoomsOfAutopilotClientsPlayThroughABadNetworkWithNoCrashKickOrStuckBall) {
    soak::SoakOptions o;
    o.rooms = 2;
    o.clientsPerRoom = 4;
    o.seconds = 30;
    o.impairment = {.delayMs = 250, .jitterMs = 50, .loss = 0.1, .duplicate = 0.02, .reorder = 0.02,
                    .outageEvery = 20, .outageSeconds = 1};
    o.binDir = std::filesystem::path(ProgramPath("hoopwire")).parent_path().string();
    o.outDir = OwnTempPath("soak");
    std::ostringstream progress, report;
    const soak::SoakReport r = soak::RunSoak(o, progress);
    soak::PrintReport(r, report);
    // Every goal agreeing is the whole soak's verdict (hoopwire-soak exits 1 otherwise); it is not
    // asserted here: a goal reported by a client whose view of the ball's authority is a round
    // trip old can still play on one client only, and half a minute would catch that only now
    // and then.
    EXPECT_EQ(r.matches, 2);
    EXPECT_EQ(r.clients, 8);
    EXPECT_EQ(r.crashes + r.kicks + r.lost + r.joinsFailed + r.hung + r.stuck, 0) << progress.str() << report.str();
    EXPECT_FALSE(r.relayCrashed);
    EXPECT_EQ(r.relayKicks, 0) << report.str();
    EXPECT_GT(r.packets.lost, 0u);
    EXPECT_GT(r.packets.duplicated, 0u);
    EXPECT_GT(r.packets.outageLost, 0u);
    std::filesystem::remove_all(o.outDir);
}

}  // namespace
}  // namespace hw::test
