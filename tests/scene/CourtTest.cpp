/*
 * Checks the built court by running physics in it: a ball is dropped or thrown at the red hoop,
 * rays are cast at the aiming planes, and characters are pushed against walls and rails. Each test
 * gets a fresh world from the fixture, so nothing carries over between them. The ball tests place
 * a body first, then advance the world frame by frame and sample the goal volume after every
 * frame. The last test compares the state hashes of two worlds built and run alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/kcc/CharacterController.h"
#include "platform/physics/PhysicsScene.h"
#include "scene/Court.h"

namespace hw {
namespace {

// Scores converts seconds to frames with its own factor of 60, and other tests use fixed frame
// counts, so changing this step alone would change how much time they simulate.
constexpr float kStep = 1.f / 60.f;

// A court in a world, with a ball shaped like the match's.
struct CourtFixture : ::testing::Test {
    // Declaration order matters: links and physics are both initialised from world, so it has to
    // come first.
    World world;
    CourtLinks links = BuildCourt(world);
    PhysicsWorld& physics = PhysicsSystem::Of(world).physics();

    // The ball is created and given its body between BeginBuild and EndBuild. Its layer matters as
    // much as its shape, because InGoalVolume looks for Layer::Ball only.
    Rigidbody* MakeBall(Vec3 at, Vec3 velocity = Vec3(0)) {
        world.BeginBuild();
        GameObject* ball = world.CreateObject("Ball");
        ball->transform().SetPosition(at);
        BodyDesc d;
        d.collider.shape = Shape::Sphere(0.15f);
        d.collider.layer = Layer::Ball;
        d.collider.material = Material{0.5f, 0.8f};
        d.mass = 0.6f;
        d.velocity = velocity;
        auto* rb = ball->AddComponent<Rigidbody>(d);
        world.EndBuild();
        return rb;
    }
    bool InGoalVolume(GameObject* goal) {
        // The box takes the goal object's position and rotation, so moving or turning that object
        // moves the tested volume with it.
        const auto hits = physics.OverlapBox(goal->transform().position(), court::kGoalVolumeHalf,
                                             goal->transform().rotation(), Layer::Ball);
        return !hits.empty();
    }
    // Steps the world; true when the ball was in the goal volume at some step.
    bool Scores(GameObject* goal, float seconds) {
        bool scored = false;
        // 1.5 seconds gives 90 frames. The loop runs to the end even after a hit, and the result
        // stays true once the ball has left the volume again.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            world.Frame(kStep);
            scored |= InGoalVolume(goal);
        }
        return scored;
    }
};

TEST_F(CourtFixture, NamedObjectsSitWhereTheMatchExpectsThem) {
    EXPECT_EQ(links.inGoalRedHelper->transform().position(), Vec3(-27, 3.05f, 0));
    EXPECT_EQ(links.inGoalBlueHelper->transform().position(), Vec3(27, 3.05f, 0));
    EXPECT_EQ(links.inGoalRed->transform().position(), Vec3(-27, 2.85f, 0));
    EXPECT_EQ(links.startingSpawn->transform().position(), Vec3(0, 6, 24));
    EXPECT_EQ(links.team1Spawns[1]->transform().position(), Vec3(12, 0, -6));
    EXPECT_EQ(links.team2Spawns[2]->transform().position(), Vec3(-12, 0, -6));
    EXPECT_EQ(links.team1BlueBallSpawn->transform().position(), Vec3(5, 0, 0));
    // Stops the test here on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(links.GameEndSpawns.size(), 16u);
    EXPECT_EQ(links.GameEndSpawns[0]->transform().position(), Vec3(0, 0, -15)) << "the first in the middle";
    EXPECT_EQ(links.GameEndSpawns[1]->transform().position(), Vec3(1.5f, 0, -15));
    EXPECT_EQ(links.GameEndSpawns[2]->transform().position(), Vec3(-1.5f, 0, -15));
    // The row alternates sides in steps of 1.5: odd indices go to positive x, so index 15 lies at
    // 8 * 1.5 = 12.
    EXPECT_EQ(links.GameEndSpawns.back()->transform().position(), Vec3(12, 0, -15));
    const Vec3 camForward = links.GameEndCamPos->transform().forward();
    EXPECT_LT(camForward.z, -0.9f) << "the end-screen camera faces the row";
    EXPECT_NE(world.Find("inGoalBlue"), nullptr);
}

TEST_F(CourtFixture, BallDroppedThroughTheRimCentreEntersTheGoalVolume) {
    MakeBall(RimCentre(false) + Vec3(0, 1.5f, 0));
    EXPECT_TRUE(Scores(links.inGoalRed, 1.5f));
}

TEST_F(CourtFixture, BallDroppedOntoTheRimBouncesOut) {
    // Straight down onto the front of the ring (towards the court centre).
    Rigidbody* ball = MakeBall(RimCentre(false) + Vec3(court::kRimRadius, 1.5f, 0.02f));
    bool rose = false;
    float lastY = ball->position().y;
    bool scored = false;
    for (int i = 0; i < 120; ++i) {
        world.Frame(kStep);
        const float y = ball->position().y;
        // Only a rise above 2 m counts, so the ball leaving the floor low down is not taken for a
        // bounce off the rim.
        rose |= (y > lastY + 1e-4f && y > 2.f);
        lastY = y;
        scored |= InGoalVolume(links.inGoalRed);
    }
    EXPECT_TRUE(rose) << "the rim is solid: the ball bounces up off it";
    EXPECT_FALSE(scored);
}

TEST_F(CourtFixture, FortyFiveDegreeShotFromSixteenMetresPassesThroughTheVolume) {
    const Vec3 target = RimCentre(false);
    const Vec3 start(target.x + 16.f, 2.2f, 0.f);
    // Uses the world's own gravity so that the computed arc matches the simulated one. The start
    // is at x = -11, 0.85 m below the rim.
    const auto v = math::BallisticVelocity(start, target, 45.f, physics.Gravity().y);
    ASSERT_TRUE(v.has_value());
    MakeBall(start, *v);
    EXPECT_TRUE(Scores(links.inGoalRed, 3.f));
}

TEST_F(CourtFixture, CrosshairRayFindsTheAimingPlaneOnlyWithItsLayer) {
    // The plane fills the arena's cross-section at the hoop: the rim, the roof's corners and the
    // foot of the side wall all lie on it.
    const Vec3 eye(0, 2, 0);
    for (const Vec3 at : {Vec3(-27, 3.05f, 0), Vec3(-27, 23.5f, 28), Vec3(-27, 23.5f, -28), Vec3(-27, 0.2f, 19.5f)}) {
        auto aim = physics.Raycast(eye, glm::normalize(at - eye), PhysicsWorld::kUnlimited, Layer::PredictWalls);
        ASSERT_TRUE(aim.has_value()) << at.y << " " << at.z;
        EXPECT_LT(glm::distance(aim->point, at), 0.1f) << "on the slab's face";
        EXPECT_EQ(PhysicsSystem::OwnerOf(aim->userData), links.redPredictWall);
    }
    const Vec3 blue(27, 20, -15);
    auto other = physics.Raycast(eye, glm::normalize(blue - eye), PhysicsWorld::kUnlimited, Layer::PredictWalls);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(PhysicsSystem::OwnerOf(other->userData), links.bluePredictWall);
    // Starts above the hoop and points straight down through its centre; the Ground mask is what
    // lets it reach the floor.
    auto ground = physics.Raycast(Vec3(-27, 10, 0), Vec3(0, -1, 0), PhysicsWorld::kUnlimited, Layer::Ground);
    ASSERT_TRUE(ground.has_value());
    EXPECT_NEAR(ground->point.y, 0.f, 1e-3f) << "the ground ray passes the rim, plane and goal volume";
}

TEST_F(CourtFixture, CharacterSlidesAlongArenaWallsAndStaysOnTheBalcony) {
    CharacterController walker(physics, world.log(), Vec3(30, 0, 0));
    walker.SetGravity(Vec3(0, -20, 0));
    for (int i = 0; i < 120; ++i) {
        // Unblocked, 120 steps at this velocity would end at x = 46, z = 8. The wall has to stop
        // the first while leaving most of the second.
        walker.Move(Vec3(8, 0, 4), 0.f, kStep);  // into the east wall, at an angle
        world.Frame(kStep);
    }
    EXPECT_LT(walker.Position().x, court::kWallX);
    EXPECT_GT(walker.Position().z, 5.f) << "slides along the wall instead of sticking";
    EXPECT_TRUE(walker.IsGrounded());

    CharacterController lobby(physics, world.log(), links.startingSpawn->transform().position());
    lobby.SetGravity(Vec3(0, -20, 0));
    // Each push lasts 1.5 seconds, enough for 13.5 m if nothing blocked it, and starts where the
    // previous one ended, so the corners are tried as well as the sides.
    for (Vec3 dir : {Vec3(0, 0, -1), Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(-1, 0, 0)}) {
        for (int i = 0; i < 90; ++i) {
            lobby.Move(dir * 9.f, 0.f, kStep);
            world.Frame(kStep);
        }
        EXPECT_GT(lobby.Position().y, 5.9f) << "the rails keep the character on the balcony";
    }
}

TEST_F(CourtFixture, IdenticalRunsProduceIdenticalState) {
    auto run = [] {
        World w;
        BuildCourt(w);
        PhysicsWorld& p = PhysicsSystem::Of(w).physics();
        w.BeginBuild();
        GameObject* ball = w.CreateObject("Ball");
        ball->transform().SetPosition(Vec3(-20, 2, 1));
        BodyDesc d;
        d.collider.shape = Shape::Sphere(0.15f);
        d.collider.layer = Layer::Ball;
        d.collider.material = Material{0.5f, 0.8f};
        d.mass = 0.6f;
        d.velocity = Vec3(-6, 7, -0.3f);
        ball->AddComponent<Rigidbody>(d);
        w.EndBuild();
        for (int i = 0; i < 600; ++i) w.Frame(kStep);
        // The hash is taken while w is still alive, since p refers to physics owned by that world.
        // Ten seconds of simulated motion go into it.
        return p.StateHash();
    };
    EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace hw
