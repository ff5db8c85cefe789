// The ball: flight shaping on its authority, timers and the bounce sound on every client, the
// last-touch record, the safety net, and its authority when the holder's client leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "match/Ball.h"
#include "match/GameManager.h"
#include "match/PredictorAdjust.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/PhysicsScene.h"
#include "player/HandAnchor.h"
#include "player/Player.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

class BallTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g.Start());
        g.StepSeconds(0.3);  // the local character is on its side by now
    }
    Ball& ball() { return g.ball(); }
    Rigidbody& rb() { return *g.ball().body(); }
    void Free(Vec3 at, Vec3 velocity, bool pass = false) {
        ball().SetKinematic(false);
        ball().MoveTo(at);
        rb().SetVelocity(velocity);
        ball().IsPass = pass;
    }
    Vec3 Anchor(Player* p) { return p->ballRefPos->transform().position(); }
    bool WaitFor(const std::function<bool()>& done, int frames) {
        for (int i = 0; i < frames && !done(); ++i) g.Step();
        return done();
    }

    SoloGame g;
};

TEST_F(BallTest, DragSlowsAShotOnTheFloorAndAPassAnywhere) {
    const float dt = 1.0f / 60.0f;
    struct Row {
        float height;
        bool pass;
        float factor;
    } rows[] = {{0.3f, false, 1.0f - 1.5f * dt},
                {0.3f, true, 1.0f - 0.2f * dt},
                {1.0f, false, 1.0f},
                {1.0f, true, 1.0f - 0.2f * dt}};
    for (const Row& r : rows) {
        Free(Vec3(0, r.height, -5), Vec3(5, 0, 2));
        ball().IsPass = r.pass;
        g.Step();
        const Vec3 v = rb().velocity();
        EXPECT_NEAR(v.x, 5.0f * r.factor, 1e-4f) << "height " << r.height << " pass " << r.pass;
        EXPECT_NEAR(v.z, 2.0f * r.factor, 1e-4f) << "height " << r.height << " pass " << r.pass;
    }
}

TEST_F(BallTest, ACurveBendsTheFlightUntilItsCurveEnds) {
    ball().ShootBall(Vec3(0, 4, -5), Vec3(0, 2, 8), Vec3(4, 0, 0), 1, false);
    EXPECT_FALSE(ball().IsKinematic());
    EXPECT_TRUE(ball().CurPossessorNO.Get().IsNone());
    g.StepSeconds(0.5);
    EXPECT_GT(rb().velocity().x, 1.0f) << "the curve pushes sideways";
    g.StepSeconds(0.84);  // 1.34 s into the flight
    EXPECT_EQ(ball().curveTypeTemp, 1);
    g.StepSeconds(0.1);
    EXPECT_EQ(ball().curveTypeTemp, 0) << "the curve ends 0.1 s before its last key";
}

TEST_F(BallTest, AHomingPassPullsTowardsItsTargetUntilTheForceFades) {
    Player* mate = g.SpawnCharacter(Vec3(8, 0, -10), Team::Blue);
    ASSERT_NE(mate, nullptr);
    ball().animCurves.push_back(Curve::Linear(0, 1, 10, 0));  // longer than the homing lasts
    ball().ShootBall(Vec3(0, 1.5f, -10), Vec3(0), Vec3(0), 2, true);
    ball().TargetPos = mate;
    ball().TargetPosForce = 15.0f;
    // The first tick's pull reaches the body in the next step: 15 x dt x 1000 N on 0.6 kg.
    g.Step(2);
    const Vec3 v = rb().velocity();
    const Vec2 towards = glm::normalize(Vec2(8, 0));
    EXPECT_NEAR(glm::dot(Vec2(v.x, v.z), towards), 15.0f / 60.0f * 1000.0f / 0.6f / 60.0f * 0.98f, 0.2f);
    EXPECT_NEAR(v.z, 0.0f, 1e-3f);
    int ticks = 2;
    while (ball().curveTypeTemp != 0 && ticks < 600) {
        g.Step();
        ++ticks;
    }
    // The force loses its own share of the frame time each tick: 15 * (59/60)^n < 0.2 at n = 257.
    EXPECT_EQ(ticks, 257);
    EXPECT_LT(ball().TargetPosForce, 0.2f);
    EXPECT_GT(ball().TargetPosForce, 0.19f);
    EXPECT_FALSE(ball().TargetPos);

    // With the scene's own curve the flight's end comes first, at 1.4 s.
    ball().ShootBall(Vec3(0, 1.5f, -10), Vec3(0, 3, 0), Vec3(0), 1, true);
    ball().TargetPos = mate;
    ball().TargetPosForce = 15.0f;
    g.StepSeconds(1.45);
    EXPECT_EQ(ball().curveTypeTemp, 0);
    EXPECT_GT(ball().TargetPosForce, 3.0f);
}

TEST_F(BallTest, TheArenaEndsAtThirtySevenAndTwentyTwo) {
    struct Row {
        Vec3 at;
        bool teleported;
    } rows[] = {{{37.0f, 0.15f, 0}, false},   {{37.01f, 0.15f, 0}, true}, {{-37.01f, 0.15f, 3}, true},
                {{-20, 0.15f, 22.0f}, false}, {{0, 0.15f, 22.01f}, true}, {{5, 0.15f, -22.01f}, true}};
    for (const Row& r : rows) {
        Free(r.at, Vec3(0));
        const std::size_t before = g.world->log().Count("TP");
        ball().MCCheck();
        const Vec3 p = ball().transform().position();
        EXPECT_EQ(g.world->log().Count("TP") - before, r.teleported ? 1u : 0u) << r.at.x << " " << r.at.z;
        EXPECT_EQ(p == Vec3(0, 1, 0), r.teleported) << r.at.x << " " << r.at.z;
    }
}

TEST_F(BallTest, AFloorBounceSoundsOnce) {
    Free(Vec3(0, 3, -5), Vec3(2, 0, 0));
    g.Step();  // the jump there reads as motion for a step
    const int before = ball().bounceSoundsPlayed;
    ASSERT_TRUE(WaitFor([&] { return ball().bounceSoundsPlayed > before; }, 120));
    EXPECT_LT(ball().transform().position().y, 0.4f) << "at the floor";
    EXPECT_EQ(ball().audio->oneShotCount(), 1u);
    EXPECT_GE(ball().audio->pitch(), 0.8f);
    EXPECT_LE(ball().audio->pitch(), 1.2f);
    EXPECT_EQ(ball().audio->minDistance(), 2.0f);
    EXPECT_EQ(ball().audio->maxDistance(), 30.0f);
    g.StepSeconds(0.2);  // on its way up again
    EXPECT_GT(rb().velocity().y, 0.0f);
    EXPECT_EQ(ball().bounceSoundsPlayed, before + 1);
}

TEST_F(BallTest, SharpTurnsSoundAtMostTwiceASecond) {
    rb().SetUseGravity(false);
    Free(Vec3(0, 10, -5), Vec3(5, 0, 0));
    auto turn = [&](float degrees) {
        rb().SetVelocity(math::AngleAxis(degrees, math::kUp) * rb().velocity());
    };
    g.StepSeconds(0.6);  // past the jump there and its cooldown
    ball().bounceSoundsPlayed = 0;
    turn(50);
    g.StepSeconds(0.2);
    EXPECT_EQ(ball().bounceSoundsPlayed, 1);
    turn(50);  // 0.2 s after the first: still cooling down
    g.StepSeconds(0.4);
    EXPECT_EQ(ball().bounceSoundsPlayed, 1);
    turn(40);  // below the threshold
    g.StepSeconds(0.2);
    EXPECT_EQ(ball().bounceSoundsPlayed, 1);
    turn(50);
    g.StepSeconds(0.1);
    EXPECT_EQ(ball().bounceSoundsPlayed, 2);
}

TEST_F(BallTest, AStuckBallIsNudgedAfterFiveSecondsAndTakenHomeAfterTen) {
    // A walled ledge 1.35 high: the ball rests at 1.5, above the floor band, and cannot fall off.
    World& w = *g.world;
    w.BeginBuild();
    auto box = [&](Vec3 centre, Vec3 half) {
        GameObject* o = w.CreateObject("Ledge");
        o->transform().SetPosition(centre);
        ColliderDesc d;
        d.shape = Shape::Box(half);
        d.material = Material{0.6f, 0.2f};
        o->AddComponent<Collider>(d);
    };
    const Vec3 c(0, 1.3f, 10);
    box(c, Vec3(1.5f, 0.05f, 1.5f));
    box(c + Vec3(1.6f, 0.5f, 0), Vec3(0.1f, 0.6f, 1.7f));
    box(c - Vec3(1.6f, -0.5f, 0), Vec3(0.1f, 0.6f, 1.7f));
    box(c + Vec3(0, 0.5f, 1.6f), Vec3(1.7f, 0.6f, 0.1f));
    box(c - Vec3(0, -0.5f, 1.6f), Vec3(1.7f, 0.6f, 0.1f));
    w.EndBuild();
    // The nudge's direction is drawn: a fixed stream from here keeps it off the ledge's floor,
    // whatever the scene drew before (a nudge straight down is slowed within its own step).
    w.random().SetSeed(7);
    Free(Vec3(0, 1.5f, 10), Vec3(0));
    const double placed = g.Now();
    double nudged = -1;
    while (g.Now() - placed < 9.5) {
        g.Step();
        if (nudged < 0 && glm::length(rb().velocity()) > 1.0f) {
            nudged = g.Now() - placed;
            EXPECT_NEAR(glm::length(rb().velocity()), 3.0f, 0.3f);
        }
    }
    EXPECT_GT(nudged, 5.0);
    EXPECT_LT(nudged, 6.1);
    EXPECT_EQ(w.log().Count("TP"), 0u);
    EXPECT_GT(ball().transform().position().y, 1.0f) << "still on the ledge";
    ASSERT_TRUE(WaitFor([&] { return w.log().Count("TP") > 0; }, 2 * 60));
    EXPECT_LT(g.Now() - placed, 11.05);
    // Home, moving at most the nudge that the same check gives a ball still counted as stuck.
    EXPECT_LT(glm::length(ball().transform().position() - Vec3(0, 1, 0)), 0.06f);
    g.StepSeconds(1.0);
    EXPECT_EQ(w.log().Count("TP"), 1u);
}

// Only the holder's hands are posed every frame; anyone else's are placed when something reads them.
TEST_F(BallTest, HandsWithoutTheBallArePlacedWhenRead) {
    Player* holder = g.SpawnCharacter(Vec3(-3, 0, 2), Team::Red);
    Player* other = g.SpawnCharacter(Vec3(4, 0, 2), Team::Blue);
    ASSERT_TRUE(holder && other);
    ball().Rpc_ChangePossesorToAll(holder->Object());
    g.Step();
    other->RPC_Teleport(Vec3(8, 0, -6), Vec3(0));
    g.Step(5);
    const Vec3 body = other->transform().position();
    ASSERT_NEAR(body.x, 8.0f, 0.1f);
    const Vec3 read = HandAnchor::PositionOf(*other->ballRefPos);
    EXPECT_LT(glm::distance(Vec3(read.x, 0, read.z), Vec3(body.x, 0, body.z)), 1.0f) << "at its hands";
    other->ballRefPos->GetComponent<HandAnchor>()->Refresh();
    EXPECT_EQ(Anchor(other), read) << "the same place a fresh posing gives";

    other->RPC_Teleport(Vec3(-8, 0, 6), Vec3(0));
    g.Step(5);
    ball().Rpc_ChangePossesorToAll(other->Object());
    EXPECT_LT(glm::distance(ball().transform().position(), other->transform().position() + Vec3(0, 1, 0)), 1.0f)
        << "handed over, the ball goes straight to the new holder's hands";
    g.Step(2);
    EXPECT_LT(glm::length(ball().transform().position() - Anchor(other)), 1e-4f) << "and stays there";
}

// Where nothing draws, the holder's hands are posed from their chains alone, to the same place:
// two games alike but for being drawn keep the ball in the same hands, frame by frame.
TEST(BallHands, UndrawnHandsHoldTheBallWhereTheDrawnOnesDo) {
    SoloGame drawn, undrawn;
    undrawn.world->screen().drawn = false;
    std::vector<Player*> holders;
    for (SoloGame* g : {&drawn, &undrawn}) {
        ASSERT_TRUE(g->Start());
        Player* holder = g->SpawnCharacter(Vec3(-3, 0, 2), Team::Red);
        ASSERT_TRUE(holder);
        g->ball().Rpc_ChangePossesorToAll(holder->Object());
        holder->RPC_Teleport(Vec3(-6, 0, 4), Vec3(0));
        holders.push_back(holder);
    }
    for (int frame = 0; frame < 60; ++frame) {
        drawn.Step();
        undrawn.Step();
        const Vec3 anchor = holders[1]->ballRefPos->transform().position();
        ASSERT_EQ(anchor, holders[0]->ballRefPos->transform().position()) << "frame " << frame;
        EXPECT_EQ(undrawn.ball().transform().position(), anchor) << "frame " << frame;
    }
}

TEST_F(BallTest, TheHolderCarriesItAndTheLastTouchesAreKeptBySide) {
    Player* r1 = g.SpawnCharacter(Vec3(-3, 0, 2), Team::Red);
    Player* r2 = g.SpawnCharacter(Vec3(-4, 0, -2), Team::Red);
    Player* b1 = g.SpawnCharacter(Vec3(4, 0, 2), Team::Blue);
    ASSERT_TRUE(r1 && r2 && b1);
    auto hold = [&](Player* p) {
        ball().Rpc_ChangePossesorToAll(p->Object());
        g.Step();
    };
    hold(r1);
    EXPECT_EQ(ball().CurPossessorNO.Get(), r1->Object()->Id());
    EXPECT_EQ(ball().curPossesor(), r1);
    EXPECT_TRUE(ball().IsKinematic());
    EXPECT_EQ(ball().TimeSincePossess, 0.0f);
    EXPECT_EQ(ball().trailTime, 0.0f);
    r1->RPC_Teleport(Vec3(-8, 0, 6), Vec3(0));
    g.Step(2);
    EXPECT_LT(glm::length(ball().transform().position() - Anchor(r1)), 1e-4f) << "the ball stays in the hand";
    EXPECT_EQ(ball().LastTouchedRed.get(), r1);

    hold(r2);
    EXPECT_EQ(ball().LastTouchedRed.get(), r2);
    EXPECT_EQ(ball().SecondLastTouchedRed.get(), r1);
    ball().ShootBall(Anchor(r2), Vec3(0, 3, 0), Vec3(0), 0, false);
    g.Step(10);
    EXPECT_GT(ball().TimeSincePossess, 0.1f);
    EXPECT_EQ(ball().trailTime, 0.2f);
    hold(r2);  // the same holder again changes nothing
    EXPECT_EQ(ball().SecondLastTouchedRed.get(), r1);

    hold(b1);
    EXPECT_EQ(ball().LastTouchedBlue.get(), b1);
    EXPECT_FALSE(ball().SecondLastTouchedBlue);
    EXPECT_FALSE(ball().LastTouchedRed);
    EXPECT_FALSE(ball().SecondLastTouchedRed);
    EXPECT_EQ(ball().LastTouched.get(), b1);
}

TEST_F(BallTest, GraceTimersRunOnTheStepAndABlockProtectionEndsAfterASecond) {
    Free(Vec3(0, 0.15f, -5), Vec3(0));
    ball().IsIframe = true;
    ball().IframesTackleBallHolder = 0.5f;
    g.StepSeconds(0.95);
    EXPECT_TRUE(ball().IsIframe.Get());
    g.StepSeconds(0.1);
    EXPECT_FALSE(ball().IsIframe.Get());
    EXPECT_NEAR(ball().IframesTackleBallHolder, -0.55f, 1e-3f) << "timers keep falling below zero";
    EXPECT_NEAR(ball().TimeSincePossess, 1.05f + 0.3f, 0.05f);
}

TEST_F(BallTest, AHoopAttractorPullsOrPushesTheBallInItsRange) {
    PredictorAdjust& hoop = *g.gm().bluePredict;  // at Blue's rim, (27, 3.05, 0)
    rb().SetUseGravity(false);
    struct Row {
        float x, force, change;
    } rows[] = {{26.0f, 1.0f, 1.0f / 60.0f}, {26.0f, -30.0f, -0.5f}, {24.9f, -30.0f, 0.0f}};
    for (const Row& r : rows) {
        hoop.attractionforce = r.force;
        Free(Vec3(r.x, 3.05f, 0.0f), Vec3(0));
        g.Step();
        EXPECT_NEAR(rb().velocity().x, r.change, 1e-4f) << r.x << " " << r.force;
    }
}

// ------------------------------------------------------------------------- across clients
class BallNetTest : public ::testing::Test {
protected:
    BallNetTest() : h(GameSchema()) {}
    Harness::Client& Join(std::string name) {
        auto& c = AddGameClient(h, std::move(name), NoAutoTeam(), LinkSettings::Symmetric({0.02, 0, 0}));
        EXPECT_TRUE(h.StartAndWait(c, SharedSession("room")));
        h.Step(20);
        return c;
    }
    Ball& BallOn(Harness::Client& c) { return *BallIn(*c.world); }
    Harness h;
};

TEST_F(BallNetTest, TheMasterTakesTheBallOverWhenItsAuthorityLeaves) {
    auto& a = Join("a");
    auto& b = Join("b");
    StandByTheBall(h, b);
    BallOn(b).Object()->RequestStateAuthority();
    ASSERT_TRUE(h.StepUntil([&] { return BallOn(b).HasStateAuthority(); }, 60));
    h.Step(3 * 60);
    EXPECT_FALSE(BallOn(a).HasStateAuthority()) << "nobody takes a ball whose authority is present";
    b.runner->Shutdown();
    const double left = h.Now();
    ASSERT_TRUE(h.StepUntil([&] { return BallOn(a).HasStateAuthority(); }, 3 * 60));
    EXPECT_LT(h.Now() - left, 1.3);
    EXPECT_FALSE(BallOn(a).body()->isKinematic()) << "the master simulates it";
}

TEST_F(BallNetTest, AHeldBallSitsInTheHoldersHandOnEveryScreen) {
    auto& a = Join("a");
    auto& b = Join("b");
    Player* holder = LocalPlayerIn(*b.world);
    StandByTheBall(h, b);
    BallOn(b).Object()->RequestStateAuthority();
    ASSERT_TRUE(h.StepUntil([&] { return BallOn(b).HasStateAuthority(); }, 60));
    BallOn(b).Rpc_ChangePossesorToAll(holder->Object());
    holder->RPC_Teleport(Vec3(-12, 0, 6), Vec3(0, 0, 6));
    h.Step(40);
    Player* seen = CharacterIn(*a.world, holder->Object()->Id());
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(BallOn(a).CurPossessorNO.Get(), holder->Object()->Id());
    EXPECT_TRUE(BallOn(a).IsKinematic());
    EXPECT_NEAR(seen->transform().position().x, -12.0f, 1e-2f);
    const Vec3 anchor = seen->ballRefPos->transform().position();
    EXPECT_LT(glm::length(BallOn(a).transform().position() - anchor), 1e-4f);
}

// The relay grants the ball to a character that could be touching it, and to the master anywhere.
TEST_F(BallNetTest, OnlyACharacterInReachOfTheBallTakesItsAuthorityAndTheMasterAlways) {
    auto& a = Join("a");
    auto& b = Join("b");
    ASSERT_TRUE(a.runner->IsSharedModeMasterClient());
    const Vec3 ball = BallOn(b).transform().position();
    // 31 m away, in a corner: beyond 6 m plus what the ball and a running character cover in both
    // round trips and a quarter second (about 23 m here).
    const Vec3 far(ball.x + 28.0f, 0.0f, ball.z + 14.0f);
    MoveCharacterTo(h, b, far, ball);
    BallOn(b).Object()->RequestStateAuthority();
    h.Step(30);
    EXPECT_FALSE(BallOn(b).HasStateAuthority()) << "taken from 31 m away";
    EXPECT_TRUE(BallOn(a).HasStateAuthority());

    StandByTheBall(h, b);
    BallOn(b).Object()->RequestStateAuthority();
    ASSERT_TRUE(h.StepUntil([&] { return BallOn(b).HasStateAuthority(); }, 60)) << "refused from 4 m";

    MoveCharacterTo(h, a, Vec3(ball.x - 28.0f, 0.0f, ball.z - 14.0f), ball);
    BallOn(a).Object()->RequestStateAuthority();
    ASSERT_TRUE(h.StepUntil([&] { return BallOn(a).HasStateAuthority(); }, 60)) << "the master refused";
    EXPECT_EQ(h.Relay().Server().TamperKicks(), 0u) << "a refused request is no rule break";
}

}  // namespace
}  // namespace hw::test
