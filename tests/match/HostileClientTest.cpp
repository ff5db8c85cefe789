// Two real game clients play while a hostile peer in their session forges goals, teleports and
// possession through the real relay: nothing it sends reaches the match, it is kicked, and the
// honest clients' match goes on as if it had never been there.
#include <gtest/gtest.h>

#include <cstring>

#include "match/Ball.h"
#include "match/GameManager.h"
#include "netdecl/GameDecl.h"
#include "platform/net/Protocol.h"
#include "player/Player.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

void Word(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Float(std::vector<std::uint8_t>& out, float f) {
    std::uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    Word(out, v);
}

// A peer that speaks the protocol by hand, joined to the honest clients' session.
struct HostilePeer {
    std::unique_ptr<ITransport> link;
    std::vector<Message> inbox;

    void Send(const Message& m) { link->Send(Channel::Reliable, EncodeMessage(m)); }
    void Drain() {
        ReceivedPacket p;
        while (link->Receive(p)) {
            std::vector<Message> ms;
            if (DecodePacket(p.bytes, ms)) inbox.insert(inbox.end(), ms.begin(), ms.end());
        }
    }
    bool KickedAsTamperer() const {
        for (const Message& m : inbox)
            if (auto* k = std::get_if<hw::Kicked>(&m); k && k->reason == ShutdownReason::Tampered) return true;
        return false;
    }
};

class HostileClient : public ::testing::Test {
protected:
    HostileClient() : h(GameSchema()) {}
    Harness::Client& Join(std::string name) {
        auto& c = AddGameClient(h, std::move(name), NoAutoTeam(), LinkSettings::Symmetric({0.02, 0, 0}));
        EXPECT_TRUE(h.StartAndWait(c, SharedSession("room")));
        h.Step(20);
        return c;
    }
    void Step(HostilePeer& peer, int frames) {
        for (int i = 0; i < frames; ++i) {
            h.Step(1);
            peer.Drain();
        }
    }
    Harness h;
};

TEST_F(HostileClient, ForgedGoalsTeleportsAndPossessionLeaveTheHonestMatchUnchanged) {
    auto& a = Join("a");  // the master, holding the ball
    auto& b = Join("b");
    h.Step(4 * 60);  // past the first kick-off
    HostilePeer peer{h.Relay().CreateTransport(LinkSettings::Symmetric({0.02, 0, 0})), {}};
    peer.link->Connect("");
    Step(peer, 10);
    JoinRequest join = JoinRequest{.sessionName = "room"};
    join.region = "eu";
    join.appVersion = "test";
    peer.Send(join);
    Step(peer, 10);
    ASSERT_FALSE(peer.inbox.empty());

    Player* bOnB = LocalPlayerIn(*b.world);
    const Vec3 before = bOnB->transform().position();
    const NetworkId victim = bOnB->Object()->Id();
    std::vector<std::uint8_t> goal, balcony, holder;
    Word(goal, 1), Word(goal, 3);
    for (float f : {0.0f, 14.0f, 30.0f, 0.0f, 0.0f, 0.0f}) Float(balcony, f);
    Word(holder, victim.raw);
    // Five forged goals, a dozen teleports onto the balcony in four seconds, a possession it
    // has no right to announce; one attack each third of a second.
    std::vector<RpcMessage> attacks;
    for (int i = 0; i < 5; ++i) attacks.push_back({kGameManagerId, 0, 4, {}, goal});
    for (int i = 0; i < 12; ++i) attacks.push_back({victim, 0, 9, {}, balcony});
    attacks.push_back({kBallId, 0, 1, {}, holder});
    for (const RpcMessage& m : attacks) {
        if (peer.KickedAsTamperer()) break;
        peer.Send(m);
        Step(peer, 20);
    }
    Step(peer, 60);
    EXPECT_TRUE(peer.KickedAsTamperer()) << "the forger is the one kicked";
    EXPECT_EQ(h.Relay().Server().TamperKicks(), 1u);
    for (auto* c : {&a, &b}) {
        EXPECT_TRUE(c->runner->IsRunning()) << c->name;
        EXPECT_EQ(GameManagerIn(*c->world)->ScoreBlue.Get(), 0) << c->name;
        EXPECT_TRUE(EventsIn(*c->world, "goal").empty()) << c->name;
        EXPECT_TRUE(BallIn(*c->world)->curPossesor() == nullptr) << c->name;
    }
    EXPECT_LT(glm::length(bOnB->transform().position() - before), 0.5f) << "never put on the balcony";

    // The match goes on: the ball's holder drops it through Red's rim and both boards agree.
    Ball& ball = *BallIn(*a.world);
    ASSERT_TRUE(ball.HasStateAuthority());
    ball.SetKinematic(false);
    ball.MoveTo(RimCentre(false) + Vec3(0.0f, 1.5f, 0.0f));
    ball.SetVelocity(Vec3(0.0f));
    ASSERT_TRUE(h.StepUntil([&] { return GameManagerIn(*b.world)->ScoreBlue.Get() == 2; }, 5 * 60));
    h.Step(30);
    for (auto* c : {&a, &b}) {
        EXPECT_EQ(GameManagerIn(*c->world)->ScoreBlue.Get(), 2) << c->name;
        EXPECT_EQ(EventsIn(*c->world, "goal").size(), 1u) << c->name;
    }
}

}  // namespace
}  // namespace hw::test
