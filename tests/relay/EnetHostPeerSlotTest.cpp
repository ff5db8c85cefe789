// Client ids over real ENet on loopback: a connection that takes the peer slot of one that left
// is a new client to the session logic. Wall-clock loops bounded by deadlines, as in the other
// loopback tests; each waits for a condition.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "platform/net/Protocol.h"
#include "relay/EnetHost.h"
#include "support/TestSchema.h"

namespace hw::test {
namespace {

using Clock = std::chrono::steady_clock;

// One raw ENet client that joins a session by name.
class Joiner {
public:
    explicit Joiner(std::uint16_t port) {
        host_ = enet_host_create(nullptr, 1, 2, 0, 0);
        ENetAddress a{};
        enet_address_set_host(&a, "127.0.0.1");
        a.port = port;
        peer_ = enet_host_connect(host_, &a, 2, 0);
    }
    ~Joiner() { enet_host_destroy(host_); }
    void Service() {
        ENetEvent ev;
        while (enet_host_service(host_, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                const auto join =
                    EncodeMessage(JoinRequest{.sessionName = "slots", .appVersion = "loopback"});
                enet_peer_send(peer_, 0,
                               enet_packet_create(join.data(), join.size(), ENET_PACKET_FLAG_RELIABLE));
                enet_host_flush(host_);
            }
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) gone = true;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
    }
    void Leave() { enet_peer_disconnect(peer_, 0); }
    bool gone = false;

private:
    ENetHost* host_;
    ENetPeer* peer_;
};

class EnetHostPeerSlotTest : public ::testing::Test {
protected:
    EnetHostPeerSlotTest()
        : start_(Clock::now()),
          server_(TestSchema()),
          // One peer slot: every connection lands in the same one.
          host_(server_, {"127.0.0.1", 0, 1, 1}, [this] { return Now(); }) {
        server_.GetLog().SetEchoLevel(LogLevel::Off);
    }
    double Now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

    bool RunUntil(Joiner& j, const std::function<bool()>& done) {
        const double deadline = Now() + 5.0;
        while (Now() < deadline && !done()) {
            host_.Service(1);
            j.Service();
        }
        return done();
    }
    std::optional<ClientId> OnlyPlayer() const {
        auto s = server_.FindSession("eu", "loopback", "slots");
        if (!s || s->players.size() != 1) return std::nullopt;
        return s->players[0].client;
    }

    Clock::time_point start_;
    SessionServer server_;
    EnetHost host_;
};

TEST_F(EnetHostPeerSlotTest, AConnectionInTheSlotOfOneThatLeftIsANewClient) {
    ASSERT_TRUE(host_.Ok()) << host_.Error();
    std::optional<ClientId> first;
    {
        Joiner a(host_.Port());
        ASSERT_TRUE(RunUntil(a, [&] { return (first = OnlyPlayer()).has_value(); }));
        a.Leave();
        ASSERT_TRUE(RunUntil(a, [&] { return a.gone && host_.ConnectedPeers() == 0; }));
    }
    EXPECT_EQ(server_.SessionCount(), 0u) << "the session closed with its only player";

    Joiner b(host_.Port());
    std::optional<ClientId> second;
    ASSERT_TRUE(RunUntil(b, [&] { return (second = OnlyPlayer()).has_value(); }));
    EXPECT_NE(*second, *first);
    EXPECT_FALSE(server_.ClientTraffic(*first).has_value()) << "the client that left is gone";
    EXPECT_EQ(host_.ConnectedPeers(), 1u);
}

// Connection requests that never finish the handshake: ENet clients that send their request and
// are never serviced again, from many loopback addresses (as forged sources would be).
class HalfOpenFlood {
public:
    HalfOpenFlood(std::uint16_t port, int addresses, int perAddress) : port_(port), perAddress_(perAddress) {
        for (int i = 0; i < addresses; ++i) {
            ENetAddress bind{};
            enet_address_set_host_ip(&bind, fmt::format("127.0.0.{}", 2 + i).c_str());
            ENetHost* h = enet_host_create(&bind, static_cast<std::size_t>(perAddress) * 64, 2, 0, 0);
            if (h) hosts_.push_back(h);
        }
    }
    ~HalfOpenFlood() {
        for (ENetHost* h : hosts_) enet_host_destroy(h);
    }
    bool Ok() const { return !hosts_.empty(); }
    // Requests from the next address in turn; `perAddress` of them.
    void Send() {
        ENetHost* h = hosts_[next_++ % hosts_.size()];
        ENetAddress a{};
        enet_address_set_host(&a, "127.0.0.1");
        a.port = port_;
        for (int i = 0; i < perAddress_; ++i) {
            // A host's peer slots run out after a while; a client that reuses them is a new request.
            if (!enet_host_connect(h, &a, 2, 0)) {
                for (std::size_t p = 0; p < h->peerCount; ++p) enet_peer_reset(&h->peers[p]);
                enet_host_connect(h, &a, 2, 0);
            }
        }
        enet_host_flush(h);
        sent_ += perAddress_;
    }
    int sent_ = 0;

private:
    std::uint16_t port_;
    int perAddress_;
    std::vector<ENetHost*> hosts_;
    std::size_t next_ = 0;
};

class EnetHalfOpenFloodTest : public ::testing::Test {
protected:
    EnetHalfOpenFloodTest()
        : start_(Clock::now()),
          server_(TestSchema()),
          host_(server_,
                [] {
                    EnetHostOptions o;
                    o.bind = "127.0.0.1";
                    o.port = 0;
                    o.maxPeers = 64;
                    o.handshakeTimeout = 0.3;
                    o.maxHalfOpen = 16;
                    o.maxHalfOpenPerAddress = 2;
                    return o;
                }(),
                [this] { return Now(); }) {
        server_.GetLog().SetEchoLevel(LogLevel::Off);
    }
    double Now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
    Clock::time_point start_;
    SessionServer server_;
    EnetHost host_;
};

TEST_F(EnetHalfOpenFloodTest, AnHonestClientJoinsWhileUnfinishedHandshakesFloodTheRelay) {
    ASSERT_TRUE(host_.Ok()) << host_.Error();
    HalfOpenFlood flood(host_.Port(), 40, 4);
    ASSERT_TRUE(flood.Ok());
    // The flood first: more requests than the relay has peer slots.
    for (int i = 0; i < 40; ++i) {
        flood.Send();
        host_.Service(1);
    }
    EXPECT_LE(host_.HalfOpenPeers(), 16u);

    // Then an honest client, while the flood goes on.
    Joiner honest(host_.Port());
    const double started = Now();
    std::size_t mostHalfOpen = 0;
    auto joined = [&] {
        auto s = server_.FindSession("eu", "loopback", "slots");
        return s && s->players.size() == 1;
    };
    double nextRequests = 0;
    while (Now() - started < 2.0 && !joined()) {
        if (Now() >= nextRequests) {  // 2000 requests a second
            flood.Send();
            nextRequests = Now() + 0.002;
        }
        host_.Service(1);
        honest.Service();
        mostHalfOpen = std::max(mostHalfOpen, host_.HalfOpenPeers());
    }
    ASSERT_TRUE(joined()) << "no join in 2 s while " << flood.sent_ << " requests flooded the relay";
    EXPECT_LT(Now() - started, 1.0);
    EXPECT_LE(mostHalfOpen, 16u) << "half-open handshakes held beyond the cap";

    // Once the flood stops, what it left is gone within the handshake timeout.
    const double stopped = Now();
    while (Now() - stopped < 2.0 && host_.HalfOpenPeers() > 0) {
        host_.Service(1);
        honest.Service();
    }
    EXPECT_EQ(host_.HalfOpenPeers(), 0u);
    EXPECT_LT(Now() - stopped, 0.6) << "unfinished handshakes outlived their timeout";
    EXPECT_FALSE(honest.gone) << "the honest client stays connected";
}

}  // namespace
}  // namespace hw::test
