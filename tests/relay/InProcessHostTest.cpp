// The in-process relay's simulated links: latency, jitter, loss, channel guarantees, refusals.
#include <gtest/gtest.h>

#include "platform/net/Protocol.h"
#include "relay/InProcessHost.h"
#include "support/TestSchema.h"

namespace hw::test {
namespace {

// The clock moves one simulated millisecond at a time, so a recorded arrival can be up to one step
// later than the true one.
constexpr double kStep = 0.001;

// RunUntil empties the transport's queue into received, so the tests look messages up there and
// never call Receive on a Link themselves.
struct Link {
    std::unique_ptr<ITransport> transport;
    std::vector<std::pair<double, Message>> received;  // arrival time, message
};

class InProcessHostTest : public ::testing::Test {
protected:
    // The fixed seed 42 repeats the same loss and jitter in each run, which keeps the counting
    // bounds below from failing by chance.
    InProcessHostTest() : host(TestSchema(), {}, 42) { host.Server().GetLog().SetEchoLevel(LogLevel::Off); }

    Link Connect(LinkSettings settings) {
        Link l{host.CreateTransport(settings), {}};
        // This only starts the handshake. The state changes as host.Update runs, so a caller has
        // to follow with RunUntil.
        l.transport->Connect("");
        return l;
    }
    // Takes an absolute time, hence the callers' "now + x". Time passes for the whole host, but
    // only the listed links are read. A failed ASSERT in here leaves this helper, not the calling
    // test.
    void RunUntil(double t, std::vector<Link*> links) {
        // The small slack absorbs the rounding of many added steps, which could otherwise cause
        // one step too many.
        while (now < t - 1e-9) {
            now += kStep;
            host.Update(now);
            for (Link* l : links) {
                ReceivedPacket p;
                while (l->transport->Receive(p)) {
                    std::vector<Message> ms;
                    ASSERT_TRUE(DecodePacket(p.bytes, ms));
                    for (auto& m : ms) l->received.emplace_back(now, std::move(m));
                }
            }
        }
    }
    // Picks one message type out of the record by its variant alternative. It copies and leaves
    // the record alone, so it can be asked again.
    template <typename M>
    std::vector<std::pair<double, M>> Got(const Link& l) {
        std::vector<std::pair<double, M>> out;
        for (auto& [t, m] : l.received)
            if (auto* v = std::get_if<M>(&m)) out.emplace_back(t, *v);
        return out;
    }
    void Join(Link& l, std::string name) {
        auto bytes = EncodeMessage(JoinRequest{.sessionName = std::move(name)});
        l.transport->Send(Channel::Reliable, bytes);
    }

    InProcessHost host;
    double now = 0;
};

TEST_F(InProcessHostTest, ConnectsAndAnswersAfterTheLinksLatency) {
    Link a = Connect(LinkSettings::Symmetric({0.050, 0, 0}));
    // Connecting takes one round trip, 0.050 up and 0.050 down. The checks at 0.099 and 0.101 sit
    // one step either side of it.
    RunUntil(0.099, {&a});
    EXPECT_EQ(a.transport->State(), TransportState::Connecting);
    RunUntil(0.101, {&a});
    ASSERT_EQ(a.transport->State(), TransportState::Connected);
    const double sentAt = now;
    Join(a, "room");
    RunUntil(0.3, {&a});
    auto results = Got<JoinResult>(a);
    ASSERT_EQ(results.size(), 1u);
    // The join also costs 0.100 there and back. Sending and arrival are both seen only on step
    // boundaries, hence two steps of tolerance.
    EXPECT_NEAR(results[0].first - sentAt, 0.100, 2 * kStep);
}

TEST_F(InProcessHostTest, ReliableTrafficSurvivesLossAndJitterInOrderWhileUnreliableIsSequenced) {
    // The jitter of 40 ms is far wider than the 8 ms between sends below, so packets can overtake
    // each other on the way.
    LinkSettings bad = LinkSettings::Symmetric({0.030, 0.040, 0.3});
    Link a = Connect(bad), b = Connect(bad);
    RunUntil(0.2, {&a, &b});
    Join(a, "room");
    Join(b, "room");
    RunUntil(0.5, {&a, &b});
    // a sends numbered RPCs on both channels; b must see every reliable one, in order.
    for (std::uint8_t i = 0; i < 100; ++i) {
        RpcMessage reliable{kMatchId, 0, kGoalScored, {}, {i}};
        // The payload byte is the sequence number. The two RPC ids tell the channels apart on
        // arrival, since a Link does not record the channel.
        RpcMessage unreliable{kMatchId, 0, kUnreliable, {}, {i}};
        a.transport->Send(Channel::Reliable, EncodeMessage(reliable));
        a.transport->Send(Channel::Unreliable, EncodeMessage(unreliable));
        RunUntil(now + 0.008, {&a, &b});
    }
    RunUntil(now + 1.0, {&a, &b});
    std::vector<int> reliableOrder, unreliableOrder;
    for (auto& [t, m] : Got<RpcMessage>(b))
        (m.rpc == kGoalScored ? reliableOrder : unreliableOrder).push_back(m.payload[0]);
    ASSERT_EQ(reliableOrder.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(reliableOrder[i], i);
    // Two lossy hops: about half arrive, never one older than one already seen.
    EXPECT_GT(unreliableOrder.size(), 25u);
    // Each hop passes 70 percent, and 0.7 x 0.7 leaves about 49 of 100 before late ones are
    // dropped. The bounds are wide enough for both effects.
    EXPECT_LT(unreliableOrder.size(), 75u);
    EXPECT_TRUE(std::is_sorted(unreliableOrder.begin(), unreliableOrder.end()));
    // Proves that packets really were lost, so the complete reliable list was not won on a clean
    // link.
    EXPECT_GT(host.Traffic(1).lostUp, 0u);
}

TEST_F(InProcessHostTest, TheSameSeedGivesTheSameDeliveries) {
    // Each call builds its own host, so two runs share nothing but the seed.
    auto trace = [](std::uint64_t seed) {
        InProcessHost h(TestSchema(), {}, seed);
        auto t = h.CreateTransport(LinkSettings::Symmetric({0.02, 0.05, 0.5}));
        t->Connect("");
        std::vector<double> arrivals;
        double now = 0;
        for (int i = 0; i < 400; ++i) {
            now += 0.005;
            h.Update(now);
            if (t->State() == TransportState::Connected && i % 3 == 0)
                t->Send(Channel::Unreliable, EncodeMessage(Pong{static_cast<std::uint32_t>(i)}));
            if (i == 20) t->Send(Channel::Reliable, EncodeMessage(JoinRequest{.sessionName = "x"}));
            ReceivedPacket p;
            while (t->Receive(p)) arrivals.push_back(now);
        }
        return std::make_pair(arrivals, h.Traffic(1).lostUp);
    };
    // Comparing doubles exactly works here because both runs add the same 0.005 steps in the same
    // order.
    EXPECT_EQ(trace(5), trace(5));
    EXPECT_NE(trace(5), trace(6));
}

TEST_F(InProcessHostTest, RefusedOfflineAndKickedLinksReportWhy) {
    SessionServerConfig none;
    none.maxClients = 0;
    InProcessHost full(TestSchema(), none);
    auto refused = full.CreateTransport();
    refused->Connect("");
    full.Update(0.01);
    EXPECT_EQ(refused->State(), TransportState::Disconnected);
    EXPECT_EQ(refused->DisconnectReason(), ShutdownReason::ConnectionRefused);

    host.SetOffline(true);
    Link silent = Connect({});
    RunUntil(5.0, {&silent});
    EXPECT_EQ(silent.transport->State(), TransportState::Connecting);  // the runner's own timeout ends it
    host.SetOffline(false);

    Link cheat = Connect(LinkSettings::Symmetric({0.01, 0, 0}));
    RunUntil(now + 0.05, {&cheat});
    Join(cheat, "room");
    RunUntil(now + 0.05, {&cheat});
    cheat.transport->Send(Channel::Reliable, std::vector<std::uint8_t>{0xEE});
    RunUntil(now + 0.05, {&cheat});
    auto kicked = Got<Kicked>(cheat);
    // The transport itself knows only that the connection was lost. The real reason travels in the
    // Kicked message, which therefore has to arrive before the link closes.
    ASSERT_EQ(kicked.size(), 1u);
    EXPECT_EQ(kicked[0].second.reason, ShutdownReason::Tampered);
    EXPECT_EQ(cheat.transport->State(), TransportState::Disconnected);
    EXPECT_EQ(cheat.transport->DisconnectReason(), ShutdownReason::ConnectionLost);
    // The kicked client was the only player, so its session went with it.
    EXPECT_EQ(host.Server().SessionCount(), 0u);
}

}  // namespace
}  // namespace hw::test
