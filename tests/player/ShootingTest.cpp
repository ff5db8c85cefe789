// Shots and passes: the bands by distance, where a jump shot or a float really flies, the speed
// cap and the fallbacks of the jump shot, the kinds of pass, and releases without the ball.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/PhysicsScene.h"
#include "player/Player.h"
#include "skills/SkillPlayer.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

// Rows written as kRim + Vec3(d, -3.05, 0) put the feet on the floor, d units from the hoop along
// the court.
const Vec3 kRim(-27.0f, 3.05f, 0.0f);  // the Red hoop, which the Blue side attacks

float Flat(Vec3 a, Vec3 b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

// Elevation of a launch vector in degrees.
float Elevation(Vec3 v) {
    // atan2 copes with a vertical launch, where the flat length is zero, and gives 90 degrees
    // without a division.
    return glm::degrees(std::atan2(v.y, glm::length(Vec2(v.x, v.z))));
}

// One Blue character alone on the court, its camera placed by hand (the view rig is not needed).
struct Shooter {
    SoloGame g;
    Player* me = nullptr;

    bool Begin() {
        // Reports failure as a bool because fatal gtest assertions need a void function; callers
        // wrap it in ASSERT_TRUE. The null test comes before the team is read.
        if (!g.Start()) return false;
        g.StepSeconds(0.3);
        me = g.local();
        return me && me->TeamID.Get() == Team::Blue;
    }
    Ball& ball() { return g.ball(); }
    Vec3 Feet() { return me->transform().position(); }
    void Put(Vec3 feet, Vec3 lookAt) {
        me->RPC_Teleport(feet, lookAt);
        g.Step();
    }
    void Hold() {
        // Called after Put and before aiming: the two steps let the hold take effect, but they
        // would also let the view rig move a camera placed earlier.
        ball().Rpc_ChangePossesorToAll(me->Object());
        g.Step(2);
    }
    // The view rig follows the character between frames; tests place the camera right before
    // the action that reads it, without any shake on it.
    void Aim(Vec3 eye, Vec3 at) {
        me->camHolder->transform().SetPosition(eye);
        me->camHolder->transform().SetRotation(math::LookRotation(at - eye));
        // The camera's own offset is zeroed, so its eye is exactly where the holder stands and a
        // leftover shake can't bend the view.
        me->cam->transform().SetLocalPosition(Vec3(0.0f));
        me->cam->transform().SetLocalRotation(math::Identity());
    }
    // Camera a little behind and above the character, looking at `at`.
    void AimFromBehind(Vec3 at) {
        // Taken along the floor, away from the target: feet at (-10, 0, 0) looking at the rim give
        // an eye at (-8, 2.5, 0). The target must not be straight above the feet, where this
        // direction has no length.
        const Vec3 back = -glm::normalize(Vec3(at.x - Feet().x, 0.0f, at.z - Feet().z));
        Aim(Feet() + back * 2.0f + Vec3(0, 2.5f, 0), at);
    }
    // Letting go of a charged shot.
    void Release() {
        // The cooldown is opened and the charge set by hand, so a release needs no held button and
        // works right after an earlier one. A following check of the cooldown therefore reads what
        // the shot itself set.
        me->LeftClickCooldown = -1.0f;
        me->leftClickHoldTimer = 0.8f;
        me->ShootBallLeftClick();
    }
    std::string State() { return std::string(me->anim->animator().CurrentStateInfo(0).name); }
    // Closest the free ball comes to `point` over the next `seconds`.
    float ClosestApproach(Vec3 point, double seconds) {
        // Stays infinite if the ball is held the whole time, so a throw that never comes fails a
        // "closer than" check. A "farther than" check would pass, and needs its own proof that the
        // ball has left.
        float best = std::numeric_limits<float>::infinity();
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            g.Step();
            if (!ball().curPossesor())
                best = std::min(best, glm::distance(ball().transform().position(), point));
        }
        return best;
    }
};

// ------------------------------------------------------------------------------- bands
TEST(ShotBands, DistanceToTheHoopPicksDunkCloseOrJumpShotAndTheValue) {
    // Dunk and points go by flat distance, close shot against jump shot by distance in space. Feet
    // 3.9 out are 4.95 from the rim in space and still dunk. At 11.5 out the distance in space is
    // 11.90, a close shot; at 11.7 it is 12.09, a jump shot.
    struct Row {
        const char* what;
        Vec3 feet;
        const char* anim;
        int points;
    } rows[] = {
        {"on the three-point line", kRim + Vec3(16.0f, -3.05f, 0), "Shoot", 2},
        {"just beyond it", kRim + Vec3(16.02f, -3.05f, 0), "Shoot", 3},
        {"3.9 out: dunk", kRim + Vec3(3.9f, -3.05f, 0), "Shot_Dunk", 2},
        {"3.9 out to the side: dunk", kRim + Vec3(2.0f, -3.05f, 3.35f), "Shot_Dunk", 2},
        {"4 out: close shot", kRim + Vec3(4.0f, -3.05f, 0), "ShotFloat", 2},
        {"under 12 in three dimensions: close shot", kRim + Vec3(11.5f, -3.05f, 0), "ShotFloat", 2},
        {"12 in three dimensions: jump shot", kRim + Vec3(11.7f, -3.05f, 0), "Shoot", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new game for each row, so no cooldown, score value or dunk state carries over from the
        // last shot.
        Shooter s;
        ASSERT_TRUE(s.Begin());
        s.Put(r.feet, kRim);
        s.Hold();
        s.AimFromBehind(kRim);
        s.Release();
        EXPECT_EQ(s.State(), r.anim);
        EXPECT_EQ(s.me->currentGoalScore, r.points) << "flat distance " << Flat(s.Feet(), kRim);
        // Has to be true for the dunk rows and false for the others, so a dunk state set by
        // another kind of shot fails here.
        EXPECT_EQ(s.me->skill->dunking, std::string(r.anim) == "Shot_Dunk");
        // These are read without a step after the release, so the timers still show their full
        // starting values of 0.5 and the charge is already spent.
        EXPECT_FLOAT_EQ(s.ball().IframesTackleBallHolder, 0.5f);
        EXPECT_FLOAT_EQ(s.me->LeftClickCooldown, 0.5f);
        EXPECT_EQ(s.me->leftClickHoldTimer, 0.0f);
    }
}

// ------------------------------------------------------------------------------ flights
TEST(ShotFlights, JumpShotsAndFloatsFlyToWhereTheyAim) {
    struct Row {
        const char* what;
        Vec3 feet;
        Vec3 crosshair;  // where the camera looks through the crosshair
        bool skyward;    // the crosshair finds no aiming plane
    } rows[] = {
        {"a jump shot from the three-point line at the rim", kRim + Vec3(17, -3.05f, 0), kRim, false},
        {"a jump shot at a point of the aiming plane beside the rim", kRim + Vec3(17, -3.05f, 0),
         Vec3(-27, 4.5f, 3), false},
        {"a jump shot with the crosshair on the sky", kRim + Vec3(17, -3.05f, 0), Vec3(0), true},
        {"a float from six units at the rim", kRim + Vec3(6, -3.05f, 0), kRim, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Shooter s;
        ASSERT_TRUE(s.Begin());
        s.Put(r.feet, kRim);
        s.Hold();
        Vec3 target = r.crosshair;
        if (r.skyward) {
            // Steeply up and 15 degrees to the left of the hoop: the hoop's distance and height
            // along that view are what the shot aims at.
            const Vec3 view = math::FromEuler(-60, -90 - 15, 0) * Vec3(0, 0, 1);
            s.Aim(s.Feet() + Vec3(0, 2.5f, 0), s.Feet() + Vec3(0, 2.5f, 0) + view);
            const Vec3 flat = glm::normalize(Vec3(view.x, 0, view.z));
            // The view's flat direction is followed for the hoop's flat distance. From (-10, 0, 0)
            // that is 17 units, ending near (-26.4, 3.05, -4.4), over 4 units beside the rim.
            target = s.Feet() + flat * Flat(s.Feet(), kRim);
            target.y = kRim.y;
        } else {
            s.AimFromBehind(r.crosshair);
        }
        s.Release();
        // 2.5 s are 150 steps, counted from the release, so they have to cover the wind-up as well
        // as the flight.
        EXPECT_LT(s.ClosestApproach(target, 2.5), 0.3f)
            << "aimed at " << target.x << " " << target.y << " " << target.z;
        if (r.skyward || r.crosshair != kRim) {
            // tempPos stays zero when the crosshair finds no aiming plane, which tells the two
            // ways of choosing a target apart.
            EXPECT_EQ(s.me->tempPos == Vec3(0.0f), r.skyward);
            // Without this distance a shot that ignored the aim and went for the hoop could pass
            // the check above.
            EXPECT_GT(glm::distance(target, kRim), 2.0f) << "the target is not the hoop itself";
        }
    }
}

TEST(ShotFlights, AJumpShotNeverLeavesFasterThanTheCap) {
    Shooter s;
    ASSERT_TRUE(s.Begin());
    // Range grows with the square of the speed: 19.5 in place of 21.6 leaves about 0.8 of the way,
    // some 38 of the 47 units.
    s.Put(Vec3(20, 0, 0), kRim);  // 47 out: the 45-degree throw would need about 21.6
    s.Hold();
    s.AimFromBehind(kRim);
    s.Release();
    s.g.StepSeconds(0.4);
    // The wind-up is 0.36 s, so the ball is gone by now. This must be certain, because
    // ClosestApproach gives infinity for a held ball and the last check would then pass without a
    // throw.
    ASSERT_EQ(s.ball().curPossesor(), nullptr);
    EXPECT_NEAR(glm::length(s.me->tempForce), 19.5f, 1e-3f);
    EXPECT_NEAR(Elevation(s.me->tempForce), 45.0f, 0.01f) << "the direction is kept";
    EXPECT_GT(s.ClosestApproach(kRim, 3.0), 3.0f) << "and the shot falls short";
}

TEST(ShotFlights, AnUnreachableAimFallsBackToTheHoopAlongTheCameraOrIsNotThrown) {
    // In the first row the aim point is 6.8 away from the feet along the floor and 9.9 high. A
    // 45-degree line climbs only 6.8 over that distance, so it would have to start above 3.1 to
    // reach the point.
    struct Row {
        const char* what;
        Vec3 eye, at;
        bool thrown;
    } rows[] = {
        // From the corner beside the Red hoop, the crosshair high on its aiming plane: steeper
        // than 45 degrees from the hand.
        {"above the launch line", Vec3(-20, 9.9f, 4.9f), Vec3(-27, 9.9f, 4.9f), true},
        // Straight down on the character: no plane and no view along the floor to project on.
        {"no direction at all", Vec3(-27, 6, 11.7f), Vec3(-27, 0, 11.7f), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Shooter s;
        ASSERT_TRUE(s.Begin());
        s.Put(Vec3(-27, 0, 11.7f), kRim);  // 12.09 from the rim: a jump shot
        s.Hold();
        s.Aim(r.eye, r.at);
        s.Release();
        ASSERT_EQ(s.State(), "Shoot");
        // Longer than the jump shot's wind-up of 0.36 s, so a ball still held now was kept back
        // and isn't merely waiting.
        s.g.StepSeconds(0.5);
        EXPECT_EQ(s.ball().curPossesor() == nullptr, r.thrown);
        // The log line has to appear in the row without a throw and be absent in the other, so a
        // drop can't go unreported.
        EXPECT_EQ(s.g.world->log().Contains("Jump shot dropped"), !r.thrown);
        if (!r.thrown) continue;
        // Shows that the fallback came from the steep aim; a missing plane would have left this at
        // zero.
        ASSERT_NE(s.me->tempPos, Vec3(0.0f)) << "the crosshair found the plane";
        const Vec3 v = s.me->tempForce;
        ASSERT_TRUE(math::IsFinite(v));
        EXPECT_NEAR(Elevation(v), 45.0f, 0.01f);
        // The hoop lies towards -z from this corner and the camera looks along -x, so the sign of
        // x and the small z tell a throw along the view from one straight at the hoop.
        EXPECT_LT(v.x, 0.0f) << "thrown along the camera's view, towards -x";
        EXPECT_LT(std::abs(v.z), 0.1f * std::abs(v.x));
    }
}

// ---------------------------------------------------------------------------------- float
TEST(ShotFlights, AFloatErrsOnlyAsFarAsTheCameraLooksAwayFromTheHoop) {
    Shooter s;
    ASSERT_TRUE(s.Begin());
    s.Put(kRim + Vec3(6, -3.05f, 0), kRim);
    s.AimFromBehind(kRim);
    // Called directly, without a ball or a release, because the test needs nothing but the error
    // it picks.
    s.me->skill->ShotFloat();
    EXPECT_EQ(s.me->skill->randomOffset, Vec3(0.0f));
    // The hoop lies along -x and this view runs along +z. The eye is above the feet and the look
    // is level, so the whole 90 degrees are a turn to the side.
    s.Aim(s.Feet() + Vec3(0, 2.5f, 0), s.Feet() + Vec3(0, 2.5f, 10));  // 90 degrees away
    float largest = 0.0f;
    // A single random error may happen to be small, so the largest component of 20 draws is
    // judged: above 1 shows that an error is applied, and at most 3 is its limit on each axis.
    for (int i = 0; i < 20; ++i) {
        s.me->skill->ShotFloat();
        const Vec3 e = s.me->skill->randomOffset;
        largest = std::max({largest, std::abs(e.x), std::abs(e.y), std::abs(e.z)});
    }
    EXPECT_GT(largest, 1.0f);
    EXPECT_LE(largest, 3.0f);
}

// ---------------------------------------------------------------------------------- passes
TEST(Passes, APassLobsOrBouncesOnlyWhenAimedByThePlayer) {
    // The flat speed is a base of 27, or 18 in the bot row, times a factor for the kind of pass,
    // times 1.1. That gives 26.73 for the lob, 35.64 for the bounce, 32.67 for the chest pass and
    // 21.78 for the bot.
    struct Row {
        const char* what;
        float pitch;  // of the camera; up is negative
        bool manual;
        bool bot;
        const char* anim;
        const char* start;
        float delay;
        float flatSpeed;  // before the ball leaves
    } rows[] = {
        {"looking 16 degrees up: lob", -16, true, false, "PassOverhead", "overheadPos", 0.33f,
         27 * 0.9f * 1.1f},
        {"looking 25 degrees down: bounce pass", 25, true, false, "PassDown", "downPassPos", 0.17f,
         27 * 1.2f * 1.1f},
        {"level: chest pass", 0, true, false, "PassNormal", "passPos", 0.17f, 27 * 1.1f * 1.1f},
        {"a bot looking up: chest pass to its receiver", -16, false, true, "PassNormal", "passPos", 0.17f,
         18 * 1.1f * 1.1f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Shooter s;
        ASSERT_TRUE(s.Begin());
        s.Put(Vec3(6, 0, 0), Vec3(-27, 0, 0));
        // Straight ahead along -x, so the line to the receiver and the camera's view share one
        // flat direction and the same z check serves the aimed passes and the bot's.
        Player* mate = s.g.SpawnCharacter(Vec3(-6, 0, 0), Team::Blue);  // 12 ahead
        ASSERT_NE(mate, nullptr);
        mate->CancelInvoke(&Player::SetSinglePlayerTeam);
        s.Hold();
        s.me->camHolder->transform().SetRotation(math::FromEuler(r.pitch, -90, 0));  // facing -x
        s.me->cam->transform().SetLocalRotation(math::Identity());
        // The bot looks up as steeply as the lob row does, so its chest pass shows that pitch is
        // left out when the player isn't aiming.
        if (r.bot) {
            s.me->isBot = true;
            s.me->BotTargetPass = mate;
        }
        s.me->ShootBallPass(GameplayInput{}, r.manual);
        EXPECT_EQ(s.State(), r.anim);
        // Fatal, because the next check reads the name through this pointer.
        ASSERT_NE(s.me->startPosTemp, nullptr);
        EXPECT_EQ(s.me->startPosTemp->name(), r.start);
        EXPECT_FLOAT_EQ(s.me->delayTemp, r.delay);
        EXPECT_TRUE(s.me->tempPass);
        // Read before any step: this is the velocity stored for the delayed release, while the
        // ball is still in the hand.
        const Vec3 v = s.me->tempForce;
        EXPECT_NEAR(glm::length(Vec2(v.x, v.z)), r.flatSpeed, 0.05f);
        EXPECT_LT(std::abs(v.z), 1e-3f) << "along the view";
        const double thrown = s.g.Now();
        for (int i = 0; i < 60 && s.ball().curPossesor(); ++i) s.g.Step();
        ASSERT_EQ(s.ball().curPossesor(), nullptr);
        EXPECT_NEAR(s.g.Now() - thrown, r.delay, 1.5 / 60.0) << "released after the wind-up";
        // Checks the physics body after the release, with a tenth of slack for what the flight has
        // already changed. The lob's 26.73 must still be above 24.06 towards -x.
        EXPECT_LT(s.ball().body()->velocity().x, -0.9f * r.flatSpeed);
        EXPECT_TRUE(s.ball().IsPass);
    }
}

// ------------------------------------------------------------------------- without the ball
TEST(Releases, ACharacterWithoutTheBallThrowsNothing) {
    Shooter s;
    ASSERT_TRUE(s.Begin());
    Player* other = s.g.SpawnCharacter(Vec3(-6, 0, 6), Team::Red);
    ASSERT_NE(other, nullptr);
    other->CancelInvoke(&Player::SetSinglePlayerTeam);
    s.Put(kRim + Vec3(17, -3.05f, 0), kRim);
    // The loop runs once with a loose ball and once with a rival holding it. The cast gives both
    // list entries the type Player*, without which the list's type can't be deduced.
    for (Player* holder : {static_cast<Player*>(nullptr), other}) {
        if (holder) s.ball().Rpc_ChangePossesorToAll(holder->Object());
        s.g.Step(2);
        const Vec3 before = s.ball().transform().position();
        s.AimFromBehind(kRim);
        s.Release();
        s.me->ShootBallPass(GameplayInput{}, true);
        // The charge is used up even though nothing is thrown.
        EXPECT_EQ(s.me->leftClickHoldTimer, 0.0f);
        // Checked at once, since a delayed throw would show up as a pending call long before the
        // ball moved.
        EXPECT_FALSE(s.me->IsInvoking(&Player::ShootNormalDelay) || s.me->IsInvoking(&Player::ShootBall2));
        // Outlasts the longest wind-up, 0.42 s for the dunk, so a throw scheduled after all would
        // have happened by the end.
        s.g.StepSeconds(1.0);
        EXPECT_EQ(s.ball().curPossesor(), holder);
        // A held ball goes with its holder, so staying in place is asked of the loose ball alone.
        if (!holder) {
            EXPECT_LT(glm::distance(s.ball().transform().position(), before), 0.05f);
        }
    }
}

TEST(Releases, EachShotLeavesAfterItsWindUpUnlessTheBallWasTakenMeanwhile) {
    struct Row {
        const char* what;
        float out;  // from the rim, along the court
        double windUp;
    } rows[] = {{"jump shot", 17, 0.36}, {"dunk", 3, 0.42307696}, {"float", 6, 0.3}};
    for (const Row& r : rows) {
        // Each kind of shot is played twice: once to measure its wind-up, and once with the ball
        // changing hands during it, when the pending release must leave the new holder's ball
        // alone.
        for (const bool taken : {false, true}) {
            SCOPED_TRACE(std::string(r.what) + (taken ? ", taken" : ""));
            Shooter s;
            ASSERT_TRUE(s.Begin());
            // 1.5 farther from the rim than the shooter, which keeps the rival out of the line of
            // the shot.
            Player* thief = s.g.SpawnCharacter(kRim + Vec3(r.out + 1.5f, -3.05f, 0), Team::Red);  // behind
            ASSERT_NE(thief, nullptr);
            thief->CancelInvoke(&Player::SetSinglePlayerTeam);
            s.Put(kRim + Vec3(r.out, -3.05f, 0), kRim);
            s.Hold();
            s.AimFromBehind(kRim);
            s.Release();
            const double released = s.g.Now();
            if (taken) {
                // Half of the shortest wind-up, the float's 0.3 s, so the ball is still in the
                // shooter's hands for all three kinds.
                s.g.StepSeconds(0.15);  // before any release
                s.ball().Rpc_ChangePossesorToAll(thief->Object());
                // Ends 1.15 s after the release, past all three wind-ups, so a release still
                // pending would have shown itself.
                s.g.StepSeconds(1.0);
                EXPECT_EQ(s.ball().curPossesor(), thief);
                continue;
            }
            for (int i = 0; i < 60 && s.ball().curPossesor(); ++i) s.g.Step();
            EXPECT_EQ(s.ball().curPossesor(), nullptr);
            EXPECT_NEAR(s.g.Now() - released, r.windUp, 1.5 / 60.0);
        }
    }
}

TEST(Releases, ALaunchThatIsNotAFiniteVectorIsNeverHandedToTheBall) {
    Shooter s;
    ASSERT_TRUE(s.Begin());
    s.Hold();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The NaN sits in one component of the launch and the delay is zero, so the throw is due at
    // once and has to be refused when it is carried out.
    s.me->ShootBallCurve(nullptr, Vec3(nan, 1, 0), Vec3(0.0f), 0, {}, 0.0f, false);
    s.g.Step(3);
    EXPECT_EQ(s.ball().curPossesor(), s.me);
    // A NaN velocity would turn the position into NaN at the next physics step, and no later step
    // could bring it back.
    EXPECT_TRUE(math::IsFinite(s.ball().transform().position()));
    EXPECT_TRUE(s.g.world->log().Contains("ShootBall2 dropped"));
}

// --------------------------------------------------------------------------- across clients
TEST(ReleaseNet, AThrowWithoutTheBallsAuthorityWaitsForItAndLaunchesTheWindUpLessTwiceTheWait) {
    Harness h(GameSchema());
    auto join = [&](const char* name) -> Harness::Client& {
        auto& c = AddGameClient(h, name, NoAutoTeam(), LinkSettings::Symmetric({0.05, 0, 0}));
        EXPECT_TRUE(h.StartAndWait(c, SharedSession("room")));
        EXPECT_TRUE(h.StepUntil([&] { return LocalPlayerIn(*c.world) != nullptr; }));
        return c;
    };
    auto& a = join("a");
    auto& b = join("b");
    Ball& onA = *BallIn(*a.world);
    Ball& onB = *BallIn(*b.world);
    Player* bee = LocalPlayerIn(*b.world);
    // b's character holds the ball while a owns it (a defender of a's, say, about to act on it).
    StandByTheBall(h, b);
    onB.Object()->RequestStateAuthority();
    ASSERT_TRUE(h.StepUntil([&] { return onB.HasStateAuthority(); }, 60));
    // Done while b still owns the ball. The test then waits until a has seen the new holder, so
    // that a takes over a ball that is already held.
    onB.Rpc_ChangePossesorToAll(bee->Object());
    ASSERT_TRUE(h.StepUntil([&] { return onA.curPossesor() != nullptr; }, 60));
    onA.Object()->RequestStateAuthority();
    // Both ends are checked, because for a while after the request the two clients can disagree
    // about the owner.
    ASSERT_TRUE(h.StepUntil([&] { return !onB.HasStateAuthority() && onA.HasStateAuthority(); }, 60));
    ASSERT_EQ(onB.curPossesor(), bee);

    const float windUp = 0.5f;
    bee->ShootBallCurve(bee->passPos, Vec3(-10, 3, 0), Vec3(0.0f), 0, {}, windUp, true);
    const double asked = h.Now();
    ASSERT_TRUE(h.StepUntil([&] { return onB.HasStateAuthority(); }, 60));
    const double granted = h.Now();
    const double wait = granted - asked;
    // With 0.05 s each way a request and its answer take about 0.1 s; the limit sits a little
    // lower because time is read in whole steps.
    ASSERT_GT(wait, 0.09) << "a round trip to the relay";
    EXPECT_EQ(onB.curPossesor(), bee) << "not launched before the grant";
    ASSERT_TRUE(h.StepUntil([&] { return onB.curPossesor() == nullptr; }, 60));
    // With a wait of 0.1 s the launch comes 0.5 - 0.2 = 0.3 s after the grant, about 0.4 s after
    // the throw was asked for. The wait must stay under half the wind-up for anything to be left
    // to measure.
    EXPECT_NEAR(h.Now() - granted, windUp - 2.0 * wait, 2.0 / 60.0);
    EXPECT_TRUE(onB.IsPass);
    ASSERT_TRUE(h.StepUntil([&] { return onA.curPossesor() == nullptr; }, 60)) << "every client sees it fly";
}

}  // namespace
}  // namespace hw::test
