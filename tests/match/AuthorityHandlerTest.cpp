// Actions on the ball that wait for this client to own it: order, the one-second drop, the goal
// sequence's refusal and the restart's bypass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/AuthorityHandler.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

// Each client has its own world, so this gives that client's own handler for the shared ball. Both
// pointers are dereferenced unchecked: call it only once the game has started or the client has
// joined.
AuthorityHandler& HandlerOn(World& w) {
    return *BallIn(w)->authorityHandler;
}

TEST(AuthorityHandlerSolo, AGoalSequenceRefusesRequestsButNotTheBypass) {
    SoloGame g;
    ASSERT_TRUE(g.Start());
    g.Step(5);
    AuthorityHandler& handler = HandlerOn(*g.world);
    ASSERT_TRUE(handler.HasStateAuthority());
    std::vector<std::string> ran;
    handler.RequestAuthority(false, [&] { ran.push_back("pick-up"); });
    EXPECT_EQ(ran, std::vector<std::string>{"pick-up"}) << "an owned ball runs the action at once";

    // With the flag set, a request is dropped rather than queued: "save" never runs and the
    // pending count stays 0, although this client owns the ball. Only the bypass still runs its
    // action.
    g.gm().GoalScored = true;
    handler.RequestAuthority(true, [&] { ran.push_back("save"); });
    handler.RequestAuthorityBypass([&] { ran.push_back("reset"); });
    g.Step(3);
    EXPECT_EQ(ran, (std::vector<std::string>{"pick-up", "reset"}));
    EXPECT_EQ(handler.PendingCount(), 0u);
}

class AuthorityHandlerNet : public ::testing::Test {
protected:
    AuthorityHandlerNet() : h(GameSchema()) {}
    // Latency is one way, in seconds, and the same in both directions, so 0.03 means a round trip
    // of about 0.06 s. Join order matters: the first client in becomes the master and owns the
    // ball at first.
    Harness::Client& Join(std::string name, double latency) {
        auto& c = AddGameClient(h, std::move(name), NoAutoTeam(), LinkSettings::Symmetric({latency, 0, 0}));
        EXPECT_TRUE(h.StartAndWait(c, SharedSession("room")));
        h.Step(20);
        return c;
    }
    Harness h;
};

TEST_F(AuthorityHandlerNet, RequestsBeforeTheGrantRunInOrderOnceItArrives) {
    auto& a = Join("a", 0.03);
    auto& b = Join("b", 0.03);
    ASSERT_TRUE(HandlerOn(*a.world).HasStateAuthority()) << "the master owns the ball at first";
    // The relay grants the ball to a client other than the master only if its character could be
    // touching it, so b moves there before asking.
    StandByTheBall(h, b);
    AuthorityHandler& handler = HandlerOn(*b.world);
    std::vector<std::string> ran;
    bool ownedWhenRun = false;
    handler.RequestAuthority(false, [&] {
        ran.push_back("first");
        // Ownership is sampled inside the action, since a check after the wait could not tell
        // whether the grant came before the action ran.
        ownedWhenRun = handler.HasStateAuthority();
    });
    handler.RequestAuthority(false, [&] { ran.push_back("second"); });
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(handler.isAuthorityChanging);
    ASSERT_TRUE(h.StepUntil([&] { return !ran.empty(); }, 60));
    // The wait ends once anything has run, so finding both entries shows that one grant empties
    // the whole queue, in request order.
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(ownedWhenRun);
    EXPECT_EQ(handler.timeRequested, 0.0);
    h.Step(5);
    EXPECT_FALSE(handler.isAuthorityChanging);
    EXPECT_TRUE(HandlerOn(*a.world).ball->CurPossessorNO.Get() == NetworkId{}) << "nobody holds it yet";
}

TEST_F(AuthorityHandlerNet, AGrantLaterThanASecondRunsNothing) {
    Join("a", 0.03);
    auto& b = Join("b", 0.6);  // the grant comes back after about 1.2 s
    AuthorityHandler& handler = HandlerOn(*b.world);
    int ran = 0;
    handler.RequestAuthority(false, [&] { ++ran; });
    // The late grant still makes b the owner; only the action that waited for it is dropped.
    ASSERT_TRUE(h.StepUntil([&] { return handler.HasStateAuthority(); }, 3 * 60));
    h.Step(10);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(handler.PendingCount(), 0u);
    EXPECT_FALSE(handler.isAuthorityChanging);
    handler.RequestAuthority(false, [&] { ++ran; });
    EXPECT_EQ(ran, 1) << "once owned, a new request runs at once";
}

TEST_F(AuthorityHandlerNet, TheMasterTakesOverABallWhoseOwnerLeft) {
    auto& a = Join("a", 0.02);
    auto& b = Join("b", 0.02);
    StandByTheBall(h, b);
    int ran = 0;
    HandlerOn(*b.world).RequestAuthority(false, [&] { ++ran; });
    ASSERT_TRUE(h.StepUntil([&] { return ran == 1; }, 60));
    // Nothing on a asks for the ball, so the takeover below is the master's own doing.
    b.runner->Shutdown();
    const double left = h.Now();
    // Three seconds only bounds the wait; the limit under test is the 1.3 s below.
    ASSERT_TRUE(h.StepUntil([&] { return HandlerOn(*a.world).HasStateAuthority(); }, 3 * 60));
    EXPECT_LT(h.Now() - left, 1.3);
}

}  // namespace
}  // namespace hw::test
