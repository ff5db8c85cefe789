// Possession: how far a character reaches for a loose ball, the catch, the grace that keeps a
// client from grabbing a ball another client just took, pass credit and the dribble moves.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "match/AuthorityHandler.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/PhysicsScene.h"
#include "player/CameraShake.h"
#include "player/Player.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

// Runs a solo game in which the tests set the ball's and the character's timers directly, step the
// game by frames and then read who holds the ball. SetUp has to succeed first: me is null until
// then, and a fatal assertion there makes gtest skip the test body.
class PossessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g.Start());
        g.StepSeconds(0.3);
        me = g.local();
        ASSERT_NE(me, nullptr);
        // The tests that spawn a Blue mate and a Red rival rely on this side; on Red the two roles
        // would swap.
        ASSERT_EQ(me->TeamID.Get(), Team::Blue);
    }
    Ball& ball() { return g.ball(); }
    Vec3 Feet() { return me->transform().position(); }
    // A loose ball here, moving so; the measured velocity starts from rest.
    void Loose(Vec3 at, Vec3 velocity = Vec3(0.0f), bool pass = false) {
        // The throw comes first and the two bookkeeping fields after it, so whatever ShootBall
        // leaves in them is overwritten. Otherwise the leap from the ball's old place could be
        // measured as speed.
        ball().ShootBall(at, velocity, Vec3(0.0f), 0, pass);
        ball().lastPosition = at;
        ball().vel = Vec3(0.0f);
    }
    void Hand(Player* p) {
        // Goes through the same call that tells all clients about a new holder, and the step after
        // it lets the game act on the change before the test reads on.
        ball().Rpc_ChangePossesorToAll(p->Object());
        g.Step();
    }
    // Every gate of the pick-up open.
    void Ready() {
        // A timer below zero has run out. IsIframe is a further gate that stays as it is here, so
        // a test that sets it has to clear it again itself.
        ball().IFramesPossess = -1.0f;
        me->KickCooldownTimer = me->ActionTimer = -1.0f;
    }
    bool WaitFor(const std::function<bool()>& done, int frames) {
        // The condition is checked before each step, so a state that already holds costs no frame.
        // It is evaluated once more on return, so a condition with side effects must bear being
        // called twice in the same frame.
        for (int i = 0; i < frames && !done(); ++i) g.Step();
        return done();
    }
    // Copied into a string so that EXPECT_EQ against a literal compares the text and not two
    // pointers.
    std::string State() { return std::string(me->anim->animator().CurrentStateInfo(0).name); }

    SoloGame g;
    Player* me = nullptr;
};

// A further character that keeps its side and place (alone, a new character joins Blue by itself).
Player* Spawn(SoloGame& solo, Vec3 at, Team team) {
    Player* p = solo.SpawnCharacter(at, team);
    // Cancelled before the game steps again, so the pending call can't move the newcomer off the
    // team asked for. A failed spawn comes back as null, which callers have to check.
    if (p) p->CancelInvoke(&Player::SetSinglePlayerTeam);
    return p;
}

// -------------------------------------------------------------------------------- reach
TEST_F(PossessionTest, ReachGrowsForATeamMatesPassAndWithControl) {
    Player* mate = Spawn(g, Vec3(12, 0, 12), Team::Blue);
    Player* rival = Spawn(g, Vec3(-12, 0, 12), Team::Red);
    ASSERT_TRUE(mate && rival);
    g.Step();
    // The reach is 1.5, or 4.0 when the last holder is a team-mate and the ball is a pass; both
    // conditions are needed. Control multiplies the result by 1.5: 4.0 becomes 6.0 and 1.5 becomes
    // 2.25.
    struct Row {
        const char* what;
        Player* thrower;
        bool pass;
        bool control;
        float reach;
    } rows[] = {
        {"a loose ball", nullptr, false, false, 1.5f},
        {"a team-mate's pass", mate, true, false, 4.0f},
        {"a team-mate's pass, Control", mate, true, true, 6.0f},
        {"a team-mate's ball, not a pass", mate, false, false, 1.5f},
        {"a rival's pass", rival, true, false, 1.5f},
        {"a loose ball, Control", nullptr, false, true, 2.25f},
    };
    const float ballRadius = 0.15f;  // the sphere reaches the ball's surface
    for (const Row& r : rows) {
        me->abilities = r.control ? AbilityFlags::Control : AbilityFlags::None;
        // Each reach is probed from both sides, 0.05 inside and 0.1 outside, so a reach that is
        // too long fails as well as one that is too short.
        for (const float beyond : {-0.05f, 0.1f}) {
            const bool inReach = beyond < 0.0f;
            // The ball's centre sits 1 above the feet and reach + radius + beyond away along -x.
            // For the team-mate's pass with Control that is 6 + 0.15 - 0.05 = 6.10, which is
            // caught, and 6.25, which is not.
            Loose(Feet() + Vec3(0, 1, 0) + Vec3(-(r.reach + ballRadius + beyond), 0, 0), Vec3(0.0f), r.pass);
            ball().lastPossesedByClientSide = r.thrower;
            // The inside probe of the row before may have ended in a catch; timers still running
            // from it would hide whether the reach let the ball through.
            Ready();
            g.Step(2);
            // Compares two booleans, so the same line demands the catch inside the reach and its
            // absence outside.
            EXPECT_EQ(ball().curPossesor() == me, inReach)
                << r.what << (inReach ? " within " : " beyond ") << r.reach;
        }
    }
}

// Closes one gate at a time on a ball 0.5 to the side, well inside the plain reach of 1.5, so a
// missing catch can be put down to that gate alone.
TEST_F(PossessionTest, TheGatesKeepALooseBallInReachWhereItIs) {
    struct Row {
        const char* what;
        std::function<void()> close;
    } rows[] = {
        {"the kick cooldown", [&] { me->KickCooldownTimer = 0.1f; }},
        {"an action under way", [&] { me->ActionTimer = 0.1f; }},
        {"the possession grace", [&] { ball().IFramesPossess = 0.1f; }},
        {"a blocked ball", [&] { ball().IsIframe = true; }},
    };
    for (const Row& r : rows) {
        Loose(Feet() + Vec3(-0.5f, 1, 0));
        Ready();
        ball().IsIframe = false;
        // The gate is closed after all the others were opened, otherwise Ready would open it
        // again. The timers get 0.1 s and a step takes 1/60 s, so they are still running when the
        // catch would happen.
        r.close();
        g.Step();
        EXPECT_EQ(ball().curPossesor(), nullptr) << r.what;
        // The last row sets this flag, and the one-two check after the loop needs it cleared.
        ball().IsIframe = false;
    }
    me->OneTwoTimer = 1.0f;  // a one-two ignores the grace
    // Three seconds of grace can't run out within the two steps below, so a catch here shows that
    // the one-two passed over it.
    ball().IFramesPossess = 3.0f;
    me->KickCooldownTimer = me->ActionTimer = -1.0f;
    g.Step(2);
    EXPECT_EQ(ball().curPossesor(), me);
}

// ------------------------------------------------------------------------------- catches
TEST_F(PossessionTest, OnlyAFastBallIsCaughtWithAnAnimationAndAShake) {
    // Rolling in along the floor from 3 units; the floor's drag slows it on the way.
    struct Row {
        const char* what;
        Vec3 from;  // offset of the start from the feet
        float speed;
        const char* catchAnim;
    } rows[] = {
        {"fast from the right", Vec3(0, 0, 3), 6.0f, "CatchR"},
        {"fast from the left", Vec3(0, 0, -3), 6.0f, "CatchL"},
        {"slow", Vec3(0, 0, 3), 3.5f, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        me->RPC_Teleport(Vec3(6, 0, 0), Vec3(-27, 0, 0));  // facing the Red hoop: +z is on the right
        g.Step();
        // Three units away is outside the 1.5 reach, so the ball has to roll in before it can be
        // caught. The 0.15 is its radius, which rests it on the floor.
        const Vec3 start = Feet() + r.from + Vec3(0, 0.15f, 0);
        // The offset turned round points back at the feet: from (0, 0, 3) at speed 6 the ball
        // moves with (0, 0, -6).
        Loose(start, -glm::normalize(r.from) * r.speed);
        ball().IFramesPossess = -1.0f;
        // Shakes and the catch animation of the row before are wiped, or the slow row could not
        // show that its own catch started neither.
        me->camShake->shaker.Clear();
        me->anim->animator().Play("NormalMovement");
        float speedAtPickUp = 0.0f;
        ASSERT_TRUE(WaitFor(
            [&] {
                // Sampled before each step while the ball is still free, so what remains after the
                // catch is the last speed before it. A reading taken afterwards would be that of a
                // held ball.
                if (!ball().curPossesor()) speedAtPickUp = glm::length(ball().vel);
                return ball().curPossesor() == me;
            },
            120));
        if (r.catchAnim) {
            EXPECT_GT(speedAtPickUp, 2.0f);
            EXPECT_EQ(State(), r.catchAnim);
            EXPECT_GT(me->camShake->shaker.ActiveShakes(), 0u);
        } else {
            EXPECT_LE(speedAtPickUp, 2.0f);
            EXPECT_EQ(State(), "NormalMovement");
            EXPECT_EQ(me->camShake->shaker.ActiveShakes(), 0u);
        }
        // Far beyond the reach of the character near (6, 0, 0), so the ball isn't picked up again
        // before the next row places it.
        ball().ShootBall(Vec3(0, 0.15f, -10), Vec3(0.0f), Vec3(0.0f), 0, false);  // away for the next row
        g.Step();
    }
}

TEST_F(PossessionTest, TheHoldersOwnGraceKeepsItFromReCatchingItsShotForHalfASecond) {
    // Further characters on this client leave the grace's pace alone.
    ASSERT_TRUE(Spawn(g, Vec3(-12, 0, 12), Team::Blue) && Spawn(g, Vec3(-12, 0, -12), Team::Red));
    Hand(me);
    // Being handed the ball starts the grace at 0.5 s. It counts on after the ball is let go,
    // which is what the timing below measures.
    EXPECT_FLOAT_EQ(ball().IFramesPossess, 0.5f);
    // Dropped at its feet: in reach all along, taken back once its own ticks used up the grace.
    ball().ShootBall(Feet() + Vec3(-0.7f, 0.15f, 0), Vec3(0.0f), Vec3(0.0f), 0, false);
    // With both of the character's own timers run out, the grace is the one thing left that can
    // delay the catch.
    me->KickCooldownTimer = me->ActionTimer = -1.0f;
    const double released = g.Now();
    ASSERT_TRUE(WaitFor([&] { return ball().curPossesor() == me; }, 60));
    // The tolerance is one and a half frames, 0.025 s, because the catch can only fall on a step.
    EXPECT_NEAR(g.Now() - released, 0.5, 1.5 / 60.0);
}

// ----------------------------------------------------------------------------- pass credit
TEST_F(PossessionTest, ACompletedPassIsCreditedToThePasserWhicheverRunsFirst) {
    // Credit depends on two characters that step one after the other, so the same pass is played
    // with the passer first and with the receiver first. The third row sends it to a Red receiver
    // and expects no credit.
    struct Row {
        const char* what;
        bool passerFirst;  // spawned (and so stepped) before the receiver
        Team receiverSide;
        bool credited;
    } rows[] = {
        {"passer steps first", true, Team::Blue, true},
        {"receiver steps first", false, Team::Blue, true},
        {"an interception", true, Team::Red, false},
    };
    for (const Row& r : rows) {
        // A game per row keeps scores, notices and the order of characters from carrying over.
        SoloGame solo;
        ASSERT_TRUE(solo.Start());
        solo.StepSeconds(0.3);
        Player* passer = nullptr;
        Player* receiver = nullptr;
        // Spawn order sets stepping order, so the passer is created on one side or the other of
        // the receiver's spawn.
        if (r.passerFirst) passer = Spawn(solo, Vec3(0, 0, 8), Team::Blue);
        receiver = Spawn(solo, Vec3(-8, 0, 8), r.receiverSide);
        if (!r.passerFirst) passer = Spawn(solo, Vec3(0, 0, 8), Team::Blue);
        ASSERT_TRUE(passer && receiver);
        solo.Step();
        Ball& b = solo.ball();
        b.Rpc_ChangePossesorToAll(passer->Object());
        solo.Step(2);  // held by the tick, seen by the next physics step
        ASSERT_EQ(b.curPossesor(), passer);
        // The pass counts as a team-mate's through this field, so the throw has to wait until it
        // names the passer.
        ASSERT_EQ(b.lastPossesedByClientSide.get(), passer);
        // A bounce pass along the floor; the receiver picks it up when it arrives.
        b.ShootBall(passer->transform().position() + Vec3(-0.8f, 1, 0), Vec3(-12, 0, 0), Vec3(0.0f), 0, true);
        // The grace is opened for the receiver while the passer is held back by its cooldown. The
        // ball starts 0.8 from the passer, inside its reach of 1.5, and it would otherwise take
        // its own pass back.
        b.IFramesPossess = -1.0f;
        passer->KickCooldownTimer = 0.8f;  // as its throw leaves it
        const int before = passer->score.Get();
        for (int i = 0; i < 120 && b.curPossesor() != receiver; ++i) solo.Step();
        ASSERT_EQ(b.curPossesor(), receiver) << r.what;
        // One more step lets both characters run after the catch, so the credit is there whichever
        // of them steps first.
        solo.Step();
        // The difference is taken, so points the passer already had don't matter.
        EXPECT_EQ(passer->score.Get() - before, r.credited ? 100 : 0) << r.what;
        EXPECT_EQ(passer->PassSuccessTimer > 9.0f, r.credited) << r.what;
        EXPECT_EQ(receiver->score.Get(), 0) << r.what;
        EXPECT_EQ(b.lastPossesedByClientSide.get(), receiver) << r.what;
        const auto notices = EventsIn(*solo.world, "notice");
        // The emptiness test has to come first, since back() on an empty list is undefined.
        // Looking at the latest notice is enough because the game is new for this row.
        const bool noticed = !notices.empty() && notices.back().find("PASS +100") != std::string::npos;
        EXPECT_EQ(noticed, r.credited) << r.what;
    }
}

// --------------------------------------------------------------------------------- dribble
TEST_F(PossessionTest, DribbleMovesFollowTheCameraAndSwitchHands) {
    // The camera looking along +x, placed by hand before each move (the view rig follows the
    // character between frames).
    auto aim = [&] {
        // A yaw of 90 degrees turns +z into +x. With the camera's own rotation reset, its forward
        // is that of the holder.
        me->camHolder->transform().SetRotation(math::FromEuler(0, 90, 0));
        me->cam->transform().SetLocalRotation(math::Identity());
    };
    aim();
    // Forward is (1, 0, 0) and right is (0, 0, -1), so a spin to the right is expected along
    // (0.71, 0, -0.71) and a back-dribble from the right hand along +z.
    const Vec3 f = me->cam->transform().forward();
    const Vec3 r = me->cam->transform().right();
    ASSERT_NEAR(f.x, 1.0f, 1e-5f);
    struct Row {
        const char* what;
        GameplayInput input;
        bool leftHand;
        const char* anim;  // nullptr: no move
        Vec3 direction;
        bool dragLeft, dragRight;
    };
    GameplayInput spinR, spinL, none, jump;
    spinR.EHold = 1;
    spinL.QHold = 1;
    jump.SpaceHold = 1;
    const Row rows[] = {
        {"spin right", spinR, false, "SpinR", glm::normalize(f + r), false, false},
        {"spin left", spinL, false, "SpinL", glm::normalize(f - r), false, false},
        {"back-dribble from the right hand", none, false, "BackDribbleL", -r, true, false},
        {"back-dribble from the left hand", none, true, "BackDribbleR", r, false, true},
        {"held jump: no move", jump, false, nullptr, Vec3(0.0f), false, false},
    };
    Hand(me);
    for (const Row& row : rows) {
        // Ends the drag of the row before; its DragLeft would otherwise still be set when the next
        // row checks its flags.
        me->DribbleFinish();
        me->leftHolding = row.leftHand;
        me->anim->animator().Play("NormalMovement");
        // Starting from zero, whatever velocity is found afterwards comes from this move alone.
        me->_moveVelocity = Vec3(0.0f);
        me->leftClickHoldTimer = 0.4f;
        aim();
        // Called directly and read without a step in between, so neither drag nor the view rig can
        // alter the result first.
        me->Dribble(row.input);
        EXPECT_EQ(me->DragLeft, row.dragLeft) << row.what;
        EXPECT_EQ(me->DragRight, row.dragRight) << row.what;
        if (!row.anim) {
            EXPECT_EQ(me->_moveVelocity, Vec3(0.0f)) << row.what;
            EXPECT_EQ(State(), "NormalMovement") << row.what;
            continue;
        }
        EXPECT_EQ(State(), row.anim) << row.what;
        EXPECT_EQ(me->leftClickHoldTimer, 0.0f) << row.what << ": a dribble drops the shot's charge";
        // Direction is compared apart from speed. A move that set no velocity fails too, because
        // normalizing a zero vector gives NaN and NaN is not below the limit.
        EXPECT_LT(glm::distance(glm::normalize(me->_moveVelocity), row.direction), 1e-4f) << row.what;
        EXPECT_NEAR(me->_moveVelocity.y, 0.0f, 1e-6f) << row.what;
    }
}

TEST_F(PossessionTest, ABackDribbleEndsItsDragOnlyAfterTheLatestOne) {
    const GameplayInput none;
    me->Dribble(none);
    EXPECT_FALSE(me->DragLeft) << "a dribble without the ball does nothing";
    EXPECT_FALSE(me->IsInvoking(&Player::DribbleFinish));
    Hand(me);
    me->Dribble(none);
    ASSERT_TRUE(me->DragLeft);
    g.StepSeconds(0.5);
    me->leftHolding = true;  // as the replay of "BackDribbleL" leaves it
    me->Dribble(none);
    // Both flags are set because the second move adds its own side while the first one's finish,
    // now cancelled, has not cleared the other.
    EXPECT_TRUE(me->DragLeft && me->DragRight);
    g.StepSeconds(0.5);  // past the first one's 0.8 s: its finish was cancelled
    EXPECT_TRUE(me->DragRight);
    g.StepSeconds(0.35);
    EXPECT_FALSE(me->DragLeft || me->DragRight || me->DragBack);
}

// Asks the same two questions from both teams while the ball is loose, with the mate and with the
// character itself, since the answers depend on the asker's side as well as on the holder.
TEST_F(PossessionTest, WhoHoldsTheBallAsSeenByEachSide) {
    Player* mate = Spawn(g, Vec3(12, 0, 12), Team::Blue);
    Player* rival = Spawn(g, Vec3(-12, 0, 12), Team::Red);
    g.Step();
    EXPECT_FALSE(me->HeldByTeammate());
    EXPECT_FALSE(me->BallLastTouchedEnemyPossesorCheck()) << "a loose ball has no holder";
    Hand(mate);
    EXPECT_TRUE(me->HeldByTeammate());
    EXPECT_FALSE(rival->HeldByTeammate());
    EXPECT_FALSE(me->BallLastTouchedEnemyPossesorCheck());
    EXPECT_TRUE(rival->BallLastTouchedEnemyPossesorCheck());
    Hand(me);
    EXPECT_TRUE(me->HeldByTeammate()) << "holding it oneself counts";
}

// --------------------------------------------------------------------------- across clients
class PossessionNetTest : public ::testing::Test {
protected:
    PossessionNetTest() : h(GameSchema()) {}
    // Uses EXPECT because gtest's fatal ASSERT can't be used in a function that returns a value.
    // The local character has to exist before the test goes on, and 20 further steps let the join
    // settle.
    Harness::Client& Join(std::string name) {
        auto& c = AddGameClient(h, std::move(name), NoAutoTeam(), LinkSettings::Symmetric({0.03, 0, 0}));
        EXPECT_TRUE(h.StartAndWait(c, SharedSession("room")));
        EXPECT_TRUE(h.StepUntil([&] { return LocalPlayerIn(*c.world) != nullptr; }));
        h.Step(20);
        return c;
    }
    // Dereferenced without a check, so it needs a client whose world already has the ball, as
    // after Join.
    Ball& BallOn(Harness::Client& c) { return *BallIn(*c.world); }
    Harness h;
};

// Client a takes authority over a ball that b's character stands next to. On b this starts two
// graces, 0.2 s for grabbing and 0.3 s for blocking, and the test follows both until b asks for
// the ball and gets it.
TEST_F(PossessionNetTest, AfterAnotherClientTakesTheBallThisOneWaitsBeforeGrabbingOrBlocking) {
    auto& a = Join("a");
    auto& b = Join("b");
    Player* bee = LocalPlayerIn(*b.world);
    Ball& onB = BallOn(b);
    // b owns the loose ball with its character right beside it, held back by a long grace.
    onB.IFramesPossess = 100.0f;
    StandByTheBall(h, b);
    // b must own the ball before it can be placed from b's side, so the move waits for the grant.
    onB.Object()->RequestStateAuthority();
    ASSERT_TRUE(h.StepUntil([&] { return onB.HasStateAuthority(); }, 60));
    onB.MoveTo(Vec3(0, 0.15f, 0));
    // Within reach at 0.8, so when the long grace is replaced by the short one the grab needs no
    // movement.
    bee->RPC_Teleport(Vec3(0.8f, 0, 0), Vec3(-27, 0, 0));
    h.Step(30);
    ASSERT_EQ(onB.curPossesor(), nullptr);

    BallOn(a).Object()->RequestStateAuthority();  // a takes it, say for a shot of its own
    // Counted after the request but before any step, so earlier log lines are left out and the
    // change caused by a can't slip by.
    const std::size_t seen = b.world->log().Count("Changed possesor");
    ASSERT_TRUE(h.StepUntil([&] { return b.world->log().Count("Changed possesor") > seen; }, 60));
    const double changed = h.Now();
    // The grace starts at 0.3; the lower limit allows for about three frames gone by before the
    // log line was noticed.
    EXPECT_GT(onB.IframesBlockClientSided, 0.25f);
    EXPECT_LE(onB.IframesBlockClientSided, 0.3f);
    // The kick cooldown jumping up is the sign of b's attempt, which comes before authority has
    // travelled back and the ball is actually held.
    ASSERT_TRUE(h.StepUntil([&] { return bee->KickCooldownTimer > 0.1f; }, 60)) << "the pick-up attempt";
    EXPECT_NEAR(h.Now() - changed, 0.2, 1.5 / 60.0) << "b asks for the ball once the 0.2 s grace ran out";
    EXPECT_GT(onB.IframesBlockClientSided, 0.05f);
    // The two graces run side by side: when the 0.2 s one is over, at most 0.3 - 0.2 = 0.1 s of
    // the other is left.
    EXPECT_LT(onB.IframesBlockClientSided, 0.3f - 0.2f + 1e-3f);
    ASSERT_TRUE(h.StepUntil([&] { return BallOn(a).curPossesor() != nullptr; }, 60));
    // Compared by network id, because the character on a is a different object from bee, which
    // lives in b's world.
    EXPECT_EQ(BallOn(a).CurPossessorNO.Get(), bee->Object()->Id())
        << "every client sees b's character hold it";
    EXPECT_EQ(onB.curPossesor(), bee);
}

}  // namespace
}  // namespace hw::test
