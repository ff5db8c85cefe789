// Client ids over real ENet on loopback: a connection that takes the peer slot of one that left
// is a new client to the session logic. Wall-clock loops bounded by deadlines, as in the other
// loopback tests; each waits for a condition.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <functional>
#include <optional>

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

}  // namespace
}  // namespace hw::test
