/*
 * Moves a capsule character through small physics scenes built from boxes and planes, and checks
 * where it ends up, how fast it really moved and whether it stands on ground. Each tick moves the
 * character first and steps the world after it, always by the same fixed time. Expected positions
 * follow from speed times time, or from a wall's face plus the gap the character keeps from it.
 * Positions are those of the feet, so a height of 0 means standing on the floor. Scenes within one
 * test share a world and are kept apart by distance.
 */
#include "platform/engine/Log.h"
#include "platform/kcc/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace hw {
namespace {

constexpr float kDt = PhysicsWorld::kFixedStep;
const Vec3 kFalling{0, -40, 0};  // the character's gravity while falling
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A court floor with its top at y = 0, and helpers to build walls and run characters.
class KccTest : public ::testing::Test {
protected:
    // Both floors have their surface at y = 0: the box has its centre at -0.5 and a half height of
    // 0.5, and the plane passes through the origin. The box ends 60 m from the centre, so scenes
    // on it must stay within that range.
    explicit KccTest(bool endlessFloor = false) {
        log.SetEchoLevel(LogLevel::Off);
        if (!endlessFloor) {
            floor = Box({0, -0.5f, 0}, {60, 0.5f, 60}, Layer::Ground);
            return;
        }
        ColliderDesc d;
        d.shape = Shape::Plane({0, 1, 0});
        d.layer = Layer::Ground;
        floor = world.CreateCollider(d);
    }

    // half holds half sizes, so a face lies at the centre plus or minus half. A box at x = 2.5
    // with a half width of 0.5 has its near face at x = 2.
    ColliderId Box(Vec3 center, Vec3 half, Layer layer = Layer::Walls, Quat rot = math::Identity()) {
        ColliderDesc d;
        d.shape = Shape::Box(half);
        d.position = center;
        d.rotation = rot;
        d.layer = layer;
        return world.CreateCollider(d);
    }

    std::unique_ptr<CharacterController> Character(Vec3 at, CharacterControllerSettings s = {}) {
        auto c = std::make_unique<CharacterController>(world, log, at, std::move(s));
        c->SetGravity(kFalling);
        return c;
    }

    // One fixed step of the character and the world, as the world's loop runs them.
    void Tick(CharacterController& c, Vec3 velocity, float jump = 0) {
        c.Move(velocity, jump, kDt);
        world.Step(kDt);
        ASSERT_TRUE(math::IsFinite(c.Position()));
    }

    // Adding 0.5 rounds to the nearest whole number of ticks. Cutting off alone could lose a tick
    // when the division lands just below a whole number, and the distances expected by the tests
    // would be short by one step.
    void Walk(CharacterController& c, Vec3 velocity, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) Tick(c, velocity);
    }

    // Must stay above world, which is constructed from it and has to be destroyed before it.
    Log log;
    PhysicsWorld world{log};
    // Kept so that tests can move the floor or switch it off.
    ColliderId floor;
};

// The court's own floor: an endless plane, under every point at the same height.
class KccOnPlaneTest : public KccTest {
protected:
    KccOnPlaneTest() : KccTest(true) {}
};

const float kWallGap = 0.35f + 0.01f;  // radius and skin

// ---- Ground ------------------------------------------------------------------------------------

TEST_F(KccTest, StaysGroundedOnTheFloorAtAnySpeed) {
    for (Vec3 v : {Vec3(0), Vec3(7, 0, 0), Vec3(-3, 0, 5), Vec3(0, 0, -20)}) {
        auto c = Character({0, 0, 0});
        ASSERT_TRUE(c->IsGrounded()) << "placed on the floor";
        for (int i = 0; i < 90; ++i) {
            Tick(*c, v);
            ASSERT_TRUE(c->IsGrounded()) << "tick " << i;
            ASSERT_NEAR(c->Position().y, 0.0f, 1e-4f);
            ASSERT_NEAR(glm::length(c->RealVelocity() - v), 0.0f, 1e-3f);
        }
        EXPECT_NEAR(c->RealSpeed(), glm::length(v), 1e-3f);
        EXPECT_NEAR(c->GroundNormal().y, 1.0f, 1e-4f);
        // On level ground the projection only drops the vertical part, so {3, -2, 1} becomes {3,
        // 0, 1}.
        const auto p = c->ProjectOnGround({3, -2, 1});
        EXPECT_TRUE(p.projected);
        EXPECT_NEAR(glm::length(p.velocity - Vec3(3, 0, 1)), 0.0f, 1e-4f);
    }
}

TEST_F(KccTest, FallsUnderItsGravityAndLands) {
    auto c = Character({0, 2, 0});
    EXPECT_FALSE(c->IsGrounded());
    EXPECT_FALSE(c->ProjectOnGround({1, -1, 0}).projected);
    int airborne = 0;
    float lastFallSpeed = 0;
    // The limit on ticks turns a character that never lands into a failed check and not an endless
    // loop.
    while (!c->IsGrounded() && airborne < 120) {
        // Read before the tick, because the tick that lands is cut short by the floor and would
        // show a lower speed.
        lastFallSpeed = -c->RealVelocity().y;
        Tick(*c, Vec3(0));
        ++airborne;
    }
    // 2 m at 40 m/s^2 takes 0.32 s, reaching 12.6 m/s.
    EXPECT_NEAR(airborne * kDt, std::sqrt(2 * 2.0f / 40.0f), 2 * kDt);
    EXPECT_NEAR(lastFallSpeed, 12.6f, 0.7f);
    EXPECT_NEAR(c->Position().y, 0.0f, 1e-4f);
    // One more tick on the ground, after which no fall speed may be left to carry over.
    Tick(*c, Vec3(0));
    EXPECT_EQ(c->FallVelocity(), Vec3(0));
    EXPECT_LT(c->RealSpeed(), 1e-4f);
}

TEST_F(KccTest, JumpRisesAndComesBack) {
    auto c = Character({0, 0, 0});
    c->SetGravity({0, -25, 0});
    Tick(*c, Vec3(0), 8.0f);
    EXPECT_FALSE(c->IsGrounded());
    float peak = 0;
    int ticks = 1;
    while (!c->IsGrounded() && ticks < 120) {
        // Gravity grows from 25 to 40 once the character moves down. The height reached depends
        // only on the rise, so the expected peak is 8 * 8 / (2 * 25) = 1.28 m.
        c->SetGravity(c->RealVelocity().y < 0 ? kFalling : Vec3(0, -25, 0));
        Tick(*c, Vec3(0));
        peak = std::max(peak, c->Position().y);
        ++ticks;
    }
    EXPECT_NEAR(peak, 8.0f * 8.0f / (2 * 25.0f), 0.1f);
    EXPECT_TRUE(c->IsGrounded());
    EXPECT_NEAR(c->Position().y, 0.0f, 1e-4f);

    // A move with an upward part (a dash along a raised camera) lifts off instead of snapping back.
    Tick(*c, {0, 3, 10});
    EXPECT_FALSE(c->IsGrounded());
    EXPECT_NEAR(c->Position().y, 3 * kDt, 1e-3f);
}

TEST_F(KccTest, WalksUpGentleSlopesButNotSteepOnes) {
    struct Case {
        float degrees;
        bool climbs;
    };
    for (const auto& c : {Case{30, true}, Case{65, false}}) {
        SCOPED_TRACE(fmt::format("{} degrees", c.degrees));
        // A ramp rising towards +z from z = 2 (a box tilted about x, its top face the slope).
        const float a = c.degrees * math::kDeg2Rad;
        const Vec3 half(3, 0.5f, 4);
        // Shifts the centre so that the lower edge of the tilted top face lies at y = 0, z = 2,
        // flush with the floor. At 30 degrees the shift is 1.57 up and 3.71 forward. The two ramps
        // stand at x = 40 and x = -40 because the first is still there when the second is tested.
        const Vec3 center =
            Vec3(40 * (c.climbs ? 1 : -1), 0, 2) +
            Vec3(0, std::sin(a) * half.z - std::cos(a) * half.y, std::cos(a) * half.z + std::sin(a) * half.y);
        // The angle is negative because a positive pitch turns the forward axis down, and this
        // ramp has to rise towards +z.
        Box(center, half, Layer::Ground, math::FromEuler(-c.degrees, 0, 0));
        auto ch = Character({center.x, 0, 0});
        float highest = 0;
        for (int i = 0; i < 60; ++i) {
            Tick(*ch, {0, 0, 5});
            highest = std::max(highest, ch->Position().y);
        }
        if (c.climbs) {
            EXPECT_GT(ch->Position().y, 0.8f);
            EXPECT_TRUE(ch->IsGrounded());
            EXPECT_NEAR(ch->GroundNormal().y, std::cos(a), 1e-3f);
        } else {
            EXPECT_LT(highest, 0.01f) << "a steep slope is a wall on foot: not even a step up it";
        }
    }
}

// An endless plane that is not level is a slope like any other, never the open floor.
TEST_F(KccTest, ClimbsAnEndlessSlopeAsItClimbsARamp) {
    // The level floor would otherwise cross the slope and carry the character wherever it is the
    // higher of the two.
    world.SetColliderEnabled(floor, false);
    const float a = 30 * math::kDeg2Rad;
    ColliderDesc d;
    d.shape = Shape::Plane({0, std::cos(a), -std::sin(a)});  // rising towards +z through the origin
    d.layer = Layer::Ground;
    world.CreateCollider(d);
    auto ch = Character({0, 0.1f, 0});
    Walk(*ch, {0, 0, 2}, 0.3f);  // settle onto it
    for (int i = 0; i < 60; ++i) {
        // The velocity is laid along the slope anew in each tick, from the ground the character
        // stands on at that moment.
        const auto along = ch->ProjectOnGround({0, 0, 5});
        Tick(*ch, along.velocity);
        // The bottom sphere with its skin has a radius of 0.36 and touches the slope to the side
        // of the axis. Its centre is 0.36 / cos(a) above the slope, measured straight up, and the
        // feet are 0.36 below the centre. At 30 degrees that leaves them about 0.056 m above the
        // slope.
        const Vec3 p = ch->Position();
        // Feet where the bottom sphere touches: a little above the slope under the axis.
        ASSERT_NEAR(p.y, p.z * std::tan(a) + 0.36f * (1 / std::cos(a) - 1), 0.02f) << "frame " << i;
    }
    EXPECT_TRUE(ch->IsGrounded());
    EXPECT_NEAR(ch->GroundNormal().y, std::cos(a), 1e-3f);
    EXPECT_GT(ch->Position().z, 4.0f);
}

TEST_F(KccTest, FollowsSmallStepsDownClimbsCurbsAndStopsAtBoxes) {
    Box({0, 0.1f, 5}, {3, 0.1f, 2}, Layer::Ground);  // a 0.2 m platform from z = 3 to 7
    auto down = Character({0, 0.2f, 5});
    for (int i = 0; i < 60; ++i) {
        // The platform ends at z = 7, so the character steps off after about a third of a second
        // and has to stay grounded through the 0.2 m drop.
        Tick(*down, {0, 0, 6});
        ASSERT_TRUE(down->IsGrounded()) << "snapped down the step at tick " << i;
    }
    EXPECT_NEAR(down->Position().y, 0.0f, 1e-4f);

    Box({10, 0.05f, 5}, {1, 0.05f, 5}, Layer::Ground);  // a 0.1 m curb at x = 9
    auto up = Character({7, 0, 5});
    // 5 m/s for 0.6 s covers 3 m, from x = 7 to 10, which is the full distance with nothing lost
    // at the edge.
    Walk(*up, {5, 0, 0}, 0.6f);
    EXPECT_NEAR(up->Position().x, 10.0f, 0.1f) << "not held up by the curb's edge";
    EXPECT_NEAR(up->Position().y, 0.1f, 1e-3f) << "on top of the curb";

    Box({-10, 0.3f, 5}, {1, 0.3f, 5});  // a 0.6 m block at x = -9
    auto blocked = Character({-6, 0, 5});
    // Free running would cover 7.5 m. The block is too high to step onto, so the character must
    // rest at -9 + 0.36 = -8.64.
    Walk(*blocked, {-5, 0, 0}, 1.5f);
    EXPECT_NEAR(blocked->Position().x, -9 + kWallGap, 5e-3f);
    EXPECT_NEAR(blocked->Position().y, 0.0f, 1e-3f);
}

// Running over the plane the character keeps its height without asking the floor again; all
// the same it must notice what comes under it, and the floor moving or going.
TEST_F(KccOnPlaneTest, FindsWhatComesUnderItAndFollowsTheFloor) {
    auto c = Character({0, 0, 0});
    Walk(*c, {6, 0, 0}, 0.5f);
    ASSERT_TRUE(c->IsGrounded());
    ASSERT_NEAR(c->Position().y, 0.0f, 1e-5f);

    // A plate thinner than the skin: the run passes over its edge, only the ground probe meets it.
    Box({6, 0.002f, 0}, {1, 0.002f, 1}, Layer::Ground);
    // The run before ended at x = 3, so this one ends near x = 6, in the middle of the plate that
    // reaches from 5 to 7. The next one ends near 9, well past it. The plate is 0.004 m high
    // against a skin of 0.01 m.
    Walk(*c, {6, 0, 0}, 0.5f);
    ASSERT_NEAR(c->Position().x, 6.0f, 0.2f);
    EXPECT_NEAR(c->Position().y, 0.004f, 5e-4f) << "stands on the plate";
    Walk(*c, {6, 0, 0}, 0.5f);
    EXPECT_NEAR(c->Position().y, 0.0f, 1e-5f) << "back on the floor past it";

    world.SetColliderPose(floor, {0, -0.1f, 0}, math::Identity());
    Walk(*c, {0, 0, 4}, 0.2f);
    EXPECT_TRUE(c->IsGrounded());
    EXPECT_NEAR(c->Position().y, -0.1f, 1e-4f) << "followed the lowered floor down";

    // The floor is on the Ground layer, so a mask of Walls alone no longer includes it. The floor
    // lies at -0.1 by now, hence the limit of -0.2 for having fallen through.
    c->SetCollisionMask(LayerMask(Layer::Walls));
    Walk(*c, {0, 0, 4}, 0.2f);
    EXPECT_LT(c->Position().y, -0.2f) << "a floor no longer collided with holds nobody";

    // A fresh character on its own lane, since the first has already dropped below the floor.
    auto d = Character({20, 0, 0});
    Walk(*d, {0, 0, 6}, 0.3f);
    world.SetColliderEnabled(floor, false);
    // 0.3 s of free fall at 40 m/s^2 is about 1.8 m, far beyond the 0.5 m asked for below.
    Walk(*d, {0, 0, 6}, 0.3f);
    EXPECT_FALSE(d->IsGrounded());
    EXPECT_LT(d->Position().y, -0.5f) << "fell once the floor went";
}

// ---- Walls -------------------------------------------------------------------------------------

TEST_F(KccTest, SlidesAlongAWallKeepingTheParallelSpeed) {
    Box({2.5f, 2, 0}, {0.5f, 2, 30});  // face at x = 2
    auto c = Character({0, 0, 0});
    // Two seconds at 5 m/s along z give the full 10 m, while x stops at 2 - 0.36 = 1.64.
    Walk(*c, {5, 0, 5}, 2.0f);
    EXPECT_NEAR(c->Position().x, 2 - kWallGap, 5e-3f);
    EXPECT_NEAR(c->Position().z, 10.0f, 0.1f) << "only the part into the wall is lost";
    EXPECT_NEAR(glm::length(c->RealVelocity() - Vec3(0, 0, 5)), 0.0f, 1e-2f);
    EXPECT_TRUE(c->IsGrounded());
}

TEST_F(KccTest, CornersHoldWithoutJitterAndLetGo) {
    Box({2.5f, 2, 0}, {0.5f, 2, 30});  // face at x = 2
    Box({0, 2, 2.5f}, {30, 2, 0.5f});  // face at z = 2
    auto c = Character({0, 0, 0});
    Walk(*c, {5, 0, 5}, 1.5f);
    EXPECT_NEAR(c->Position().x, 2 - kWallGap, 5e-3f);
    EXPECT_NEAR(c->Position().z, 2 - kWallGap, 5e-3f);
    // The push into the corner goes on, so any bouncing between the two walls would show up as
    // real speed in one of these ticks.
    for (int i = 0; i < 30; ++i) {
        Tick(*c, {5, 0, 5});
        ASSERT_LT(c->RealSpeed(), 1e-2f) << "still in the corner";
    }
    Walk(*c, {-5, 0, 0}, 0.5f);
    // Half a second at 5 m/s is 2.5 m, so the way back out must be free from the very first tick.
    EXPECT_NEAR(c->Position().x, 2 - kWallGap - 2.5f, 0.02f) << "not stuck";

    // A sharp wedge: two walls meeting at 60 degrees. Pushing into it stops at the tip.
    Box({20, 2, 0}, {0.05f, 2, 4}, Layer::Walls, math::FromEuler(0, 30, 0));
    Box({20, 2, 0}, {0.05f, 2, 4}, Layer::Walls, math::FromEuler(0, -30, 0));
    auto w = Character({20, 0, -8});
    Walk(*w, {0, 0, 8}, 2.0f);
    // The walls cross at z = 0 and each stands 30 degrees off the z axis. The axis of the capsule
    // must stay 0.36 + 0.05 = 0.41 m from each wall's middle plane, which it reaches at about z =
    // -0.41 / sin(30) = -0.82.
    EXPECT_LT(w->Position().z, -0.5f) << "never squeezed through the tip";
    EXPECT_NEAR(w->Position().x, 20.0f, 0.05f);
    for (int i = 0; i < 30; ++i) {
        Tick(*w, {0, 0, 8});
        ASSERT_LT(w->RealSpeed(), 1e-2f) << "held still in the wedge, no rattling between its walls";
    }
}

TEST_F(KccTest, NeverTunnelsThroughAThinWallAtSprintSpeeds) {
    Box({0, 2, 10}, {100, 2, 0.025f});  // 5 cm thick, face at z = 9.975
    for (float speed : {10.0f, 20.0f, 40.0f})
        for (float offset : {0.0f, 0.07f, 0.13f, 0.21f}) {
            SCOPED_TRACE(fmt::format("speed {} offset {}", speed, offset));
            auto c = Character({0, 0, offset});
            for (int i = 0; i < 90; ++i) {
                Tick(*c, {0, 0, speed});
                // Checked in each tick and not only at the end, as the capsule's surface may not
                // touch the wall even for a moment. It should come to rest at 9.975 - 0.36 =
                // 9.615.
                ASSERT_LT(c->Position().z, 9.975f - 0.35f) << "tick " << i;
            }
            EXPECT_NEAR(c->Position().z, 9.975f - kWallGap, 5e-3f);
            auto slanted = Character({-3, 0, 2});
            // Meets the wall at an angle, where sliding along it must not let the character leak
            // through.
            Walk(*slanted, glm::normalize(Vec3(1, 0, 2)) * speed, 1.5f);
            EXPECT_LT(slanted->Position().z, 9.975f - 0.35f);
        }
}

TEST_F(KccTest, StopsAtTheBalconyRailingAndFallsWhereThereIsNone) {
    Box({0, 5.5f, 24}, {6, 0.5f, 4}, Layer::Ground);              // balcony top at y = 6, edge at z = 20
    Box({-3, 6.55f, 20.025f}, {3, 0.55f, 0.025f}, Layer::Walls);  // railing along x in [-6, 0]
    // Both start 4 m behind the edge and run the same way; only the one at x = -3 has the railing
    // in front of it, which ends at x = 0.
    auto railed = Character({-3, 6, 24});
    auto open = Character({3, 6, 24});
    ASSERT_TRUE(railed->IsGrounded());
    int airborne = 0;
    for (int i = 0; i < 150; ++i) {
        Tick(*railed, {0, 0, -7});
        Tick(*open, {0, 0, -7});
        ASSERT_TRUE(railed->IsGrounded());
        if (!open->IsGrounded()) ++airborne;
    }
    // The railing is 0.05 m thick and begins at the balcony's edge, so its inner face is at z =
    // 20.05 and the character stops at 20.41.
    EXPECT_NEAR(railed->Position().z, 20.05f + kWallGap, 5e-3f);
    EXPECT_NEAR(railed->Position().y, 6.0f, 1e-3f);
    EXPECT_GT(airborne, 20) << "fell for a while: 6 m at 40 m/s^2 is 0.55 s";
    EXPECT_TRUE(open->IsGrounded());
    EXPECT_NEAR(open->Position().y, 0.0f, 1e-3f) << "landed on the court";
    EXPECT_LT(open->Position().z, 20.0f);
}

TEST_F(KccTest, GetsPushedOutOfWhatMovesIntoIt) {
    auto c = Character({0, 0, 0});
    const ColliderId door = Box({5, 1, 0}, {0.5f, 1, 1});
    world.SetColliderPose(door, {0.5f, 1, 0}, math::Identity());  // now overlaps the character by 0.35
    Tick(*c, Vec3(0));
    std::vector<Penetration> pens;
    // Asks the world with a capsule of the character's size. The centre is raised by half of 1.9
    // plus the 0.01 skin, so the capsule starts one skin above the feet and the floor does not
    // matter.
    EXPECT_EQ(world.Penetrations(Shape::Capsule(0.35f, 1.9f), c->Position() + Vec3(0, 0.96f, 0),
                                 math::Identity(), QueryFilter{Layer::Walls}, pens),
              0u);
    // The door's face is at x = 0. The expected place is one radius away from it without the skin,
    // as pushing out only has to end the overlap.
    EXPECT_NEAR(c->Position().x, -0.35f, 5e-3f);
    EXPECT_NEAR(c->Position().y, 0.0f, 1e-3f);
}

// A character standing still notices whatever comes into it: scenery that appears, moves or is
// switched back on, and bodies moved into it. Each case stands on its own stretch of floor.
TEST_F(KccTest, StandingStillItIsPushedOutOfWhateverComesIn) {
    struct Case {
        const char* what;
        std::function<void(Vec3 at)> intrude;  // into a character standing at `at`
    };
    // With a half width of 0.5, into puts the box's near face right on the character's axis, so
    // the capsule overlaps it by its radius of 0.35. away leaves 4 m of free space before the box
    // is moved.
    const Vec3 into{0.5f, 1, 0}, away{5, 1, 0};
    const std::vector<Case> cases = {
        {"a collider created over it", [&](Vec3 at) { Box(at + into, {0.5f, 1, 1}); }},
        {"a collider moved into it",
         [&](Vec3 at) { world.SetColliderPose(Box(at + away, {0.5f, 1, 1}), at + into, math::Identity()); }},
        {"a collider switched back on over it",
         [&](Vec3 at) {
             const ColliderId c = Box(at + into, {0.5f, 1, 1});
             world.SetColliderEnabled(c, false);
             world.SetColliderEnabled(c, true);
         }},
        {"a kinematic body moved into it",
         [&](Vec3 at) {
             BodyDesc d;
             d.collider.shape = Shape::Box({0.5f, 1, 1});
             d.collider.position = at + away;
             d.collider.layer = Layer::Walls;
             d.kinematic = true;
             world.MoveKinematic(world.CreateBody(d), at + into, math::Identity());
         }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The cases stand at x = -40, -20, 0 and 20, because the boxes of earlier cases remain in
        // the world.
        const Vec3 at{-40.0f + 20.0f * static_cast<float>(i), 0, 20};
        auto c = Character(at);
        for (int k = 0; k < 10; ++k) Tick(*c, Vec3(0));  // settled and standing
        cases[i].intrude(at);
        // A single tick has to be enough. Tick calls Move before world.Step, so the character has
        // to notice the change without a world step in between.
        Tick(*c, Vec3(0));
        EXPECT_NEAR(c->Position().x, at.x - 0.35f, 5e-3f);
        EXPECT_NEAR(c->Position().y, 0.0f, 1e-3f);
        EXPECT_TRUE(c->IsGrounded());
    }
}

// ---- The character's own capsule ---------------------------------------------------------------

TEST_F(KccTest, KeepsItsCapsuleInTheWorldAndIgnoresItself) {
    int owner = 0;
    CharacterControllerSettings s;
    s.userData = &owner;
    auto a = Character({0, 0, 0}, s);
    // The ray runs along +x at a height of 1 m and meets the near side of the capsule, one radius
    // before the axis at x = 0.
    const auto hit = world.Raycast({-5, 1, 0}, {1, 0, 0}, 10, Layer::PlayerCheck);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->userData, &owner);
    EXPECT_NEAR(hit->point.x, -0.35f, 1e-3f);
    Walk(*a, {3, 0, 0}, 1.0f);
    EXPECT_NEAR(a->Position().x, 3.0f, 1e-3f) << "its own capsule never blocks it";
    EXPECT_NEAR(world.Raycast({-5, 1, 0}, {1, 0, 0}, 10, Layer::PlayerCheck)->point.x, 2.65f, 1e-3f)
        << "the capsule followed";

    // Characters pass through each other, unless their mask says otherwise.
    auto b = Character({6, 0, 0});
    // The way from x = 6 to 0 leads straight through the first character, which stands at x = 3.
    Walk(*b, {-6, 0, 0}, 1.0f);
    EXPECT_NEAR(b->Position().x, 0.0f, 1e-3f);
    b->SetPosition({6, 0, 0});
    b->SetCollisionMask(Layer::Ground | Layer::Walls | Layer::PlayerCheck);
    Walk(*b, {-6, 0, 0}, 1.0f);
    // Here the other capsule acts as a wall. The axes stay two radii and one skin apart, which
    // gives 3 + 0.7 + 0.01 = 3.71.
    EXPECT_NEAR(b->Position().x, 3 + 2 * 0.35f + 0.01f, 5e-3f);

    // Its own blocker box, once ignored, does not hold it up.
    const ColliderId box = Box(a->Position() + Vec3(0.5f, 1, 0), {0.3f, 0.5f, 0.3f}, Layer::PlayerBlocker);
    // The box's near face is at x = 3.2 and the capsule reaches to 3.35, so they already overlap.
    // Ending exactly 1.5 m further on shows that the overlap added no push of its own.
    a->IgnoreCollider(box);
    Walk(*a, {-3, 0, 0}, 0.5f);
    EXPECT_NEAR(a->Position().x, 1.5f, 1e-3f);
}

// ---- Look and bad input ------------------------------------------------------------------------

TEST_F(KccTest, LookAnglesTurnTheTransformByYawOnly) {
    auto c = Character({0, 0, 0});
    struct Case {
        float pitch, yaw, wantPitch, wantYaw;
    };
    // Pitch is first brought into the half turn either side of level and then limited to 90
    // degrees, so 350 becomes -10 and 120 becomes 90. Yaw is wrapped into one turn from 0, so -90
    // becomes 270 and 720 becomes 0.
    const std::vector<Case> cases = {
        {30, 90, 30, 90}, {350, -90, -10, 270}, {120, 0, 90, 0}, {-100, 720, -90, 0}, {0, 359.9f, 0, 359.9f},
    };
    for (const auto& k : cases) {
        c->SetLookRotation(k.pitch, k.yaw);
        EXPECT_NEAR(c->Pitch(), k.wantPitch, 1e-4f) << k.pitch;
        EXPECT_NEAR(c->Yaw(), k.wantYaw, 1e-3f) << k.yaw;
    }
    c->SetLookRotation(30, 90);
    const Vec3 f = math::Forward(c->TransformRotation());
    EXPECT_NEAR(glm::length(f - Vec3(1, 0, 0)), 0.0f, 1e-5f);
    // A positive pitch looks down. At 30 degrees the vertical part is -sin(30) = -0.5 and the
    // rest, cos(30), points along +x because the yaw is 90.
    EXPECT_NEAR(glm::length(c->LookDirection() - Vec3(std::cos(math::kPi / 6), -0.5f, 0)), 0.0f, 1e-5f);
    c->SetLookRotation(math::FromEuler(20, 200, 0));
    EXPECT_NEAR(c->Pitch(), 20.0f, 1e-3f);
    EXPECT_NEAR(c->Yaw(), 200.0f, 1e-3f);
}

TEST_F(KccTest, RefusesNonFiniteInputAndKeepsItsState) {
    auto c = Character({1, 0, 2});
    Walk(*c, {2, 0, 0}, 0.5f);
    const Vec3 at = c->Position();
    const std::size_t before = log.Entries().size();
    c->Move({kNaN, 0, 0}, 0, kDt);
    c->Move({1, 0, 0}, std::numeric_limits<float>::infinity(), kDt);
    c->Move({1, 0, 0}, 0, 0);
    c->Move({1, 0, 0}, 0, kNaN);
    c->SetPosition({0, kNaN, 0});
    c->SetGravity({0, kNaN, 0});
    c->SetLookRotation(kNaN, 0);
    // Settings are checked field by field: a bad radius and a bad skin width each fall back to
    // their default, and the character is still created.
    CharacterControllerSettings bad;
    bad.radius = kNaN;
    bad.skinWidth = -1;
    const auto fallback = Character({5, 0, 5}, bad);
    EXPECT_EQ(fallback->Settings().radius, 0.35f);
    EXPECT_EQ(fallback->Settings().skinWidth, 0.01f);
    // Four calls of Move and one each of SetPosition, SetGravity and SetLookRotation make seven,
    // and the two bad settings bring the count to nine.
    EXPECT_EQ(log.Entries().size(), before + 9) << "each refusal is logged";
    EXPECT_EQ(c->Position(), at);
    EXPECT_EQ(c->Gravity(), kFalling);
    EXPECT_TRUE(math::IsFinite(c->RealVelocity()));
    // After all the refusals the character still walks normally, covering 2 m/s * 0.5 s = 1 m.
    Walk(*c, {2, 0, 0}, 0.5f);
    EXPECT_NEAR(c->Position().x, at.x + 1.0f, 1e-3f);
}

}  // namespace
}  // namespace hw
