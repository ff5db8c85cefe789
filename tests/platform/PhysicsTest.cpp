/*
 * Runs the physics world through its public interface: falling and bouncing bodies, forces,
 * kinematic moves, layers, ray, overlap and sweep queries, refused input and repeatable runs. Each
 * fixture test gets a fresh log and world, fills it through small helpers that return ids, steps
 * it by a fixed time and reads the state back through those ids. New contacts are listed for the
 * latest step only, so a test that wants them has to look after each step. Queries need no step
 * first: they answer for colliders as they were last set.
 */
#include "platform/engine/Log.h"
#include "platform/physics/PhysicsWorld.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace hw {
namespace {

// The numbers below rely on this being a sixtieth of a second: 6 m/s covers 0.1 m a step, and 60
// steps make one second.
constexpr float kDt = PhysicsWorld::kFixedStep;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A world with a floor at y = 0 and helpers to put things on it.
class PhysicsTest : public ::testing::Test {
protected:
    // Keeps the warnings that some tests provoke out of the test output. Entries are still
    // recorded, which the bad input test counts on.
    PhysicsTest() { log.SetEchoLevel(LogLevel::Off); }

    ColliderId AddFloor(bool plane = false, float restitution = 1.0f) {
        ColliderDesc d;
        // Both kinds of floor have their surface at y = 0: the box is half a metre thick each way
        // and sits half a metre down. Heights in the tests hold for either.
        d.shape = plane ? Shape::Plane({0, 1, 0}) : Shape::Box({50, 0.5f, 50});
        d.position = plane ? Vec3(0) : Vec3(0, -0.5f, 0);
        d.layer = Layer::Ground;
        // With 1 here a bounce keeps the ball's own restitution of 0.8, as the bounce test
        // measures.
        d.material.restitution = restitution;
        d.name = "floor";
        return world.CreateCollider(d);
    }

    ColliderId AddBox(Vec3 pos, Vec3 half, Layer layer, bool trigger = false, void* owner = nullptr,
                      Quat rot = math::Identity()) {
        ColliderDesc d;
        d.shape = Shape::Box(half);
        d.position = pos;
        d.rotation = rot;
        d.layer = layer;
        d.isTrigger = trigger;
        // The owner is a bare pointer that queries hand back unchanged, so tests can compare it
        // with the address of a local variable.
        d.userData = owner;
        return world.CreateCollider(d);
    }

    ColliderId AddSphere(Vec3 pos, float r, Layer layer, void* owner = nullptr) {
        ColliderDesc d;
        d.shape = Shape::Sphere(r);
        d.position = pos;
        d.layer = layer;
        d.userData = owner;
        return world.CreateCollider(d);
    }

    BodyId AddBall(Vec3 pos, Vec3 vel = Vec3(0), bool allowSleep = false) {
        BodyDesc d;
        // With this radius a ball at rest has its centre 0.15 above whatever it lies on, the
        // figure the resting heights below are built from.
        d.collider.shape = Shape::Sphere(0.15f);
        d.collider.position = pos;
        d.collider.layer = Layer::Ball;
        d.collider.material.restitution = 0.8f;
        d.collider.name = "ball";
        d.mass = 0.6f;
        d.velocity = vel;
        d.allowSleep = allowSleep;
        return world.CreateBody(d);
    }

    void Run(int steps) {
        for (int i = 0; i < steps; ++i) world.Step(kDt);
    }

    // The world is built from the log, so the log has to be declared first: members are
    // constructed in this order and destroyed in reverse.
    Log log;
    PhysicsWorld world{log};
};

// ---- Simulation --------------------------------------------------------------------------------

class BallOnFloor : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BallOnFloor, BouncesLowerEachTimeThenRestsAwake) {
    // The parameter picks the plane or the box floor, and both must give the same bounces. The
    // second ball differs only in being allowed to sleep and falls 5 m away, so the two never
    // meet.
    AddFloor(GetParam());
    const BodyId ball = AddBall({0, 3, 0});
    const BodyId sleeper = AddBall({5, 3, 0}, Vec3(0), /*allowSleep=*/true);
    std::vector<float> impactSpeeds;
    for (int i = 0; i < 600; ++i) {
        world.Step(kDt);
        // Must be read inside the loop: the next step replaces the list, and an impact not
        // collected here would be lost.
        for (const auto& c : world.ContactsBegan())
            if (c.body == ball) {
                impactSpeeds.push_back(c.relativeSpeed);
                EXPECT_GT(c.normal.y, 0.99f) << "normal from the floor towards the ball";
            }
    }
    ASSERT_GE(impactSpeeds.size(), 5u);
    // First impact after a 2.85 m fall: v = sqrt(2 g h); each bounce keeps about 0.8 of the speed.
    EXPECT_NEAR(impactSpeeds[0], std::sqrt(2 * 9.81f * 2.85f), 0.2f);
    EXPECT_NEAR(impactSpeeds[1] / impactSpeeds[0], 0.8f, 0.06f);
    for (std::size_t i = 1; i < impactSpeeds.size(); ++i) EXPECT_LT(impactSpeeds[i], impactSpeeds[i - 1]);
    EXPECT_NEAR(world.Position(ball).y, 0.15f, 0.01f);
    EXPECT_LT(glm::length(world.Velocity(ball)), 0.05f);
    EXPECT_FALSE(world.IsSleeping(ball)) << "the ball never sleeps";
    EXPECT_TRUE(world.IsSleeping(sleeper)) << "a body allowed to sleep does";
}

INSTANTIATE_TEST_SUITE_P(BoxAndPlane, BallOnFloor, ::testing::Bool());

TEST_F(PhysicsTest, AFastBallBouncesOffAThinBoardInsteadOfPassingThrough) {
    ColliderDesc board;
    board.shape = Shape::Box({0.025f, 1, 1});  // a 5 cm backboard
    board.position = {2, 1, 0};
    board.layer = Layer::Walls;
    board.material.restitution = 1;
    world.CreateCollider(board);
    // The ball touches the board with its centre at x = 1.825 and clears it beyond 2.175. At 45
    // m/s without a sweep it is tested at 1.5 and then at 2.25, overlapping the board at neither.
    // At 15 and 30 m/s a step of 0.25 or 0.5 m can land inside the board, so nothing is claimed
    // for those unswept runs.
    for (float speed : {15.0f, 30.0f, 45.0f})
        for (bool continuous : {true, false}) {
            BodyDesc d;
            d.collider.shape = Shape::Sphere(0.15f);
            d.collider.material.restitution = 0.8f;
            d.collider.position = {0, 1, 0};
            d.useGravity = false;
            d.angularDrag = 0;
            d.continuous = continuous;
            d.velocity = {speed, 0, 0};
            const BodyId ball = world.CreateBody(d);
            Run(30);
            SCOPED_TRACE(fmt::format("speed {} {}", speed, continuous ? "swept" : "unswept"));
            if (continuous) {
                EXPECT_LT(world.Position(ball).x, 1.8f) << "stayed in front of the board";
                EXPECT_NEAR(world.Velocity(ball).x, -0.8f * speed, 0.1f * speed)
                    << "and bounced with its restitution";
            } else if (speed >= 45.0f) {  // 0.75 m a step: from 1.5 straight to 2.25
                EXPECT_GT(world.Position(ball).x, 2.2f)
                    << "without sweeping it tunnels: the sweep is what holds";
            }
            // The board stays for the next round, so the ball has to go: each new one starts from
            // the same place.
            world.DestroyBody(ball);
        }
}

TEST_F(PhysicsTest, ReportsBothSidesOfABodyOnBodyContact) {
    BodyDesc d;
    d.collider.shape = Shape::Sphere(0.15f);
    d.useGravity = false;
    d.collider.position = {-1, 1, 0};
    d.velocity = {3, 0, 0};
    const BodyId a = world.CreateBody(d);
    d.collider.position = {1, 1, 0};
    d.velocity = {-2, 0, 0};
    const BodyId b = world.CreateBody(d);
    std::vector<ContactBegan> seen;
    // The surfaces start 1.7 m apart and close at 5 m/s, so they meet after about 20 steps. The
    // loop stops at the first contact and keeps a copy of the list, since a later step would
    // replace it.
    for (int i = 0; i < 60 && seen.empty(); ++i) {
        world.Step(kDt);
        seen = world.ContactsBegan();
    }
    // One touch gives two entries, one seen from each body. The normal points from the other body
    // towards the entry's own, so the left ball gets -x and the right one +x, and both report the
    // closing speed 3 + 2 = 5.
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& c : seen) {
        const BodyId other = c.body == a ? b : a;
        EXPECT_EQ(c.other, world.ColliderOf(other));
        EXPECT_NEAR(c.relativeSpeed, 5.0f, 1e-3f);
        EXPECT_NEAR(c.normal.x, c.body == a ? -1.0f : 1.0f, 1e-3f);
    }
    world.Step(kDt);
    EXPECT_TRUE(world.ContactsBegan().empty()) << "reported once, when it begins";
}

TEST_F(PhysicsTest, ForceModesAndDragFollowTheirFormulas) {
    BodyDesc d;
    d.collider.shape = Shape::Sphere(0.15f);
    d.mass = 0.6f;
    d.useGravity = false;
    d.angularDrag = 0;
    struct Case {
        ForceMode mode;
        Vec3 value;
        float wantVx;
    };
    // Force and Impulse divide by the mass of 0.6, the other two modes ignore it. Force and
    // Acceleration act over the step, so 6 / 0.6 = 10 m/s2 adds 10 * kDt, while the last two
    // change the velocity at once, by 0.6 / 0.6 = 1 and by 1.
    const std::vector<Case> cases = {
        {ForceMode::Force, {6, 0, 0}, 10 * kDt},  // a = F / m over one step
        {ForceMode::Acceleration, {10, 0, 0}, 10 * kDt},
        {ForceMode::Impulse, {0.6f, 0, 0}, 1},
        {ForceMode::VelocityChange, {1, 0, 0}, 1},
    };
    for (const auto& c : cases) {
        // A new body for each row, so that the velocity of one mode is not added to that of the
        // next.
        const BodyId id = world.CreateBody(d);
        world.AddForce(id, c.value, c.mode);
        world.Step(kDt);
        EXPECT_NEAR(world.Velocity(id).x, c.wantVx, 1e-5f) << "mode " << static_cast<int>(c.mode);
        world.DestroyBody(id);
    }
    d.drag = 1.5f;
    d.velocity = {10, 0, 0};
    const BodyId dragged = world.CreateBody(d);
    world.Step(kDt);
    // Drag divides the velocity and does not subtract from it: 10 / 1.025 is 9.756, while 10 * (1
    // - 0.025) would be 9.75 and miss the tolerance.
    EXPECT_NEAR(world.Velocity(dragged).x, 10.0f / (1.0f + 1.5f * kDt), 1e-5f);
}

TEST_F(PhysicsTest, KinematicSwitchWorksBothWays) {
    AddFloor();
    const BodyId box = [&] {
        BodyDesc d;
        d.collider.shape = Shape::Box({0.5f, 0.5f, 0.5f});
        d.collider.position = {0, 3, 0};
        d.mass = 2;
        return world.CreateBody(d);
    }();
    // A third of a second drops the box by little more than half a metre, so it is still in the
    // air when it turns kinematic.
    Run(20);
    const float fallen = world.Position(box).y;
    EXPECT_LT(fallen, 3.0f);

    world.SetKinematic(box, true);
    ASSERT_TRUE(world.IsKinematic(box));
    Run(60);
    EXPECT_FLOAT_EQ(world.Position(box).y, fallen) << "no gravity while kinematic";

    // Moved down into the floor and left there: a kinematic body ignores static ground.
    world.MoveKinematic(box, {0, 0.2f, 0}, math::Identity());
    // The bottom of the box is now 0.3 below the floor's surface. Any push from the floor would
    // show as a change in height.
    Run(5);
    EXPECT_FLOAT_EQ(world.Position(box).y, 0.2f);

    // Carried sideways it pushes a ball it meets.
    const BodyId ball = AddBall({1.2f, 0.5f, 0});
    world.SetPosition(box, {0, 0.5f, 0});
    // At 0.05 m a step the box travels at 3 m/s and closes the gap of 0.55 m to the ball after
    // about 11 steps. The move has to come before each step, as the step is what carries it out
    // and passes the speed on.
    for (int i = 1; i <= 30; ++i) {
        world.MoveKinematic(box, {0.05f * i, 0.5f, 0}, math::Identity());
        world.Step(kDt);
    }
    EXPECT_GT(world.Velocity(ball).x, 1.0f);

    // Back to dynamic while sunk 5 cm into the floor: it must meet the floor again and rise.
    world.SetPosition(box, {-3, 0.45f, 0});
    Run(2);
    // While the box was kinematic it and the floor ignored each other. The switch has to bring
    // that pair back into play although neither has moved, or the box would sink on.
    world.SetKinematic(box, false);
    ASSERT_FALSE(world.IsKinematic(box));
    Run(120);
    EXPECT_NEAR(world.Position(box).y, 0.5f, 0.02f) << "pushed out, not fallen through";
    world.SetPosition(box, {-3, 3, 0});
    // The box is lifted clear of the floor first, so no friction disturbs the check. An impulse of
    // 2 on a mass of 2 gives 1 m/s; a mass left at another value by the switch would give
    // something else.
    world.AddForce(box, {0, 0, 2}, ForceMode::Impulse);
    world.Step(kDt);
    EXPECT_NEAR(world.Velocity(box).z, 1.0f, 1e-3f) << "mass of 2 restored";
    Run(180);
    EXPECT_NEAR(world.Position(box).y, 0.5f, 0.02f) << "falls again and lands on the floor";
}

// A character's capsule walking into a ball that lies still: the ball's own bounds never change,
// so only the capsule's moves can bring the two together.
TEST_F(PhysicsTest, AKinematicCapsuleWalkingIntoABallAtRestPushesIt) {
    AddFloor();
    const BodyId ball = AddBall({2, 0.15f, 0});
    // Two seconds to settle, so that any later movement of the ball comes from the capsule. The
    // ball is not allowed to sleep, so it lies still but awake.
    Run(120);
    ASSERT_LT(glm::length(world.Velocity(ball)), 1e-3f) << "at rest before the capsule comes";
    BodyDesc d;
    d.collider.shape = Shape::Capsule(0.3f, 1.8f);
    d.collider.position = {0, 0.9f, 0};
    d.kinematic = true;
    const BodyId capsule = world.CreateBody(d);
    // The capsule walks at 3 m/s and reaches the ball at about step 32. The loop ends early once
    // the ball has been carried half a metre, so the speed is read while it is still being pushed.
    for (int i = 1; i <= 40 && world.Position(ball).x < 2.5f; ++i) {
        world.MoveKinematic(capsule, {0.05f * i, 0.9f, 0}, math::Identity());
        world.Step(kDt);
    }
    EXPECT_GT(world.Position(ball).x, 2.2f) << "pushed ahead, not walked through";
    EXPECT_GT(world.Velocity(ball).x, 1.0f);
}

TEST_F(PhysicsTest, TriggersAreFoundByQueriesButNeverCollide) {
    AddFloor();
    int owner = 0;
    const ColliderId trigger = AddBox({0, 1, 0}, {1, 0.5f, 1}, Layer::Default, /*trigger=*/true, &owner);
    const BodyId ball = AddBall({0, 3, 0});
    for (int i = 0; i < 600; ++i) {
        world.Step(kDt);
        for (const auto& c : world.ContactsBegan())
            ASSERT_NE(c.other, trigger) << "a trigger makes no contact";
    }
    EXPECT_NEAR(world.Position(ball).y, 0.15f, 0.01f) << "fell through the trigger onto the floor";

    auto found = world.OverlapSphere({0, 1, 0}, 0.2f);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].collider, trigger);
    EXPECT_EQ(found[0].userData, &owner);
    EXPECT_TRUE(found[0].isTrigger);
    EXPECT_TRUE(world.OverlapSphere({0, 1, 0}, 0.2f, LayerMask::All(), QueryTriggers::Ignore).empty());
    // The ray runs down at x = 0.5, beside the ball at x = 0, so the first thing below it is the
    // trigger. With triggers ignored the same ray goes on to the floor.
    EXPECT_EQ(world.Raycast({0.5f, 3, 0}, {0, -1, 0})->collider, trigger);
    EXPECT_EQ(world.Raycast({0.5f, 3, 0}, {0, -1, 0}, 10, LayerMask::All(), QueryTriggers::Ignore)->layer,
              Layer::Ground);

    // Made solid, the same box now holds a ball up.
    world.SetTrigger(trigger, false);
    // The box's top is at 1.5, so a ball resting on it has its centre at 1.65.
    const BodyId second = AddBall({0.5f, 3, 0.5f});
    Run(600);
    EXPECT_NEAR(world.Position(second).y, 1.65f, 0.01f);
}

TEST_F(PhysicsTest, LayerMatrixDecidesWhatCollides) {
    AddFloor();
    EXPECT_FALSE(world.LayersCollide(Layer::Ball, Layer::PredictWalls));
    EXPECT_TRUE(world.LayersCollide(Layer::Ball, Layer::Walls));
    // The ball flies through a prediction wall that rays still find.
    AddBox({3, 1, 0}, {0.05f, 5, 5}, Layer::PredictWalls);
    BodyDesc d;
    d.collider.shape = Shape::Sphere(0.15f);
    d.collider.layer = Layer::Ball;
    d.collider.position = {0, 1, 0};
    d.useGravity = false;
    d.velocity = {6, 0, 0};
    const BodyId ball = world.CreateBody(d);
    // One second at 6 m/s carries the ball to about x = 6, well past the wall at 3. That also
    // takes it out of the way of the ray below, which starts where the ball did and must meet the
    // wall's near face at 3 - 0.05.
    Run(60);
    EXPECT_GT(world.Position(ball).x, 5.0f);
    EXPECT_NEAR(world.Raycast({0, 1, 0}, {1, 0, 0})->distance, 2.95f, 1e-3f);

    // The pair is switched off in one order and asked for in the other. The floor is 1 m thick, so
    // a height below -2 means the ball has gone right through it and not just sunk in.
    world.SetLayersCollide(Layer::Ball, Layer::Ground, false);
    EXPECT_FALSE(world.LayersCollide(Layer::Ground, Layer::Ball)) << "symmetric";
    world.SetUseGravity(ball, true);
    Run(120);
    EXPECT_LT(world.Position(ball).y, -2.0f) << "falls through the floor";
}

// ---- Queries -----------------------------------------------------------------------------------

TEST_F(PhysicsTest, RayCastsSeeOnlyTheirLayers) {
    int wallOwner = 0;
    AddFloor();
    AddBox({5, 1, 0}, {0.1f, 2, 2}, Layer::Walls, false, &wallOwner);
    AddBox({3, 1, 0}, {0.05f, 5, 5}, Layer::PredictWalls);
    AddBox({600, 1, 0}, {1, 5, 5}, Layer::Walls);
    AddSphere({0, 1, 10}, 0.5f, Layer::Default);
    struct Case {
        const char* what;
        Vec3 origin, dir;
        float range;
        LayerMask mask;
        bool hit;
        float distance;
        Vec3 normal;
    };
    // Distances run from the origin to the surface: the wall at 5 with half width 0.1 is hit at
    // 4.9. The "prediction wall" row has a direction of length 2 and still wants 2.95, so
    // distances are in metres and not in multiples of the direction. The far row starts at x = 10,
    // beyond the near wall, and meets the face at 599 after 589 m.
    const std::vector<Case> cases = {
        {"walls only", {0, 1, 0}, {1, 0, 0}, PhysicsWorld::kUnlimited, Layer::Walls, true, 4.9f, {-1, 0, 0}},
        {"prediction wall",
         {0, 1, 0},
         {2, 0, 0},
         PhysicsWorld::kUnlimited,
         Layer::PredictWalls,
         true,
         2.95f,
         {-1, 0, 0}},
        {"nearest of all",
         {0, 1, 0},
         {1, 0, 0},
         PhysicsWorld::kUnlimited,
         LayerMask::All(),
         true,
         2.95f,
         {-1, 0, 0}},
        {"ground is below", {0, 1, 0}, {1, 0, 0}, PhysicsWorld::kUnlimited, Layer::Ground, false, 0, {}},
        {"short range", {0, 1, 0}, {1, 0, 0}, 2.0f, LayerMask::All(), false, 0, {}},
        {"down to ground", {2, 1, 2}, {0, -1, 0}, 5.0f, Layer::Ground, true, 1.0f, {0, 1, 0}},
        {"sphere surface", {0, 1, 0}, {0, 0, 1}, 20.0f, Layer::Default, true, 9.5f, {0, 0, -1}},
        {"unlimited reaches far",
         {10, 1, 0},
         {1, 0, 0},
         PhysicsWorld::kUnlimited,
         Layer::Walls,
         true,
         589.0f,
         {-1, 0, 0}},
        {"nothing behind", {0, 1, 0}, {-1, 0, 0}, PhysicsWorld::kUnlimited, LayerMask::All(), false, 0, {}},
        {"empty mask", {0, 1, 0}, {1, 0, 0}, PhysicsWorld::kUnlimited, LayerMask::None(), false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto hit = world.Raycast(c.origin, c.dir, c.range, c.mask);
        ASSERT_EQ(hit.has_value(), c.hit);
        if (!hit) continue;
        EXPECT_NEAR(hit->distance, c.distance, 2e-3f);
        EXPECT_NEAR(glm::length(hit->point - (c.origin + glm::normalize(c.dir) * c.distance)), 0.0f, 2e-3f);
        EXPECT_NEAR(glm::dot(hit->normal, c.normal), 1.0f, 1e-3f);
    }
    // User data can be had from the hit or from the world by collider, and both must agree. A
    // collider made on its own belongs to no body, so the hit's body id is empty.
    const auto wall = world.Raycast({0, 1, 0}, {1, 0, 0}, PhysicsWorld::kUnlimited, Layer::Walls);
    EXPECT_EQ(wall->userData, &wallOwner);
    EXPECT_EQ(world.UserData(wall->collider), &wallOwner);
    EXPECT_FALSE(wall->body);
}

TEST_F(PhysicsTest, OverlapsUseTheRealShapesNotTheirBounds) {
    int a = 0, b = 0;
    // Corners of the bounds touch, the shapes do not: 1.06 from the centre with radius 0.05.
    AddSphere({0.75f, 0.75f, 0}, 0.05f, Layer::Ball, &a);
    // The small sphere's nearest point is 1.061 - 0.05 = 1.011 from the centre: outside a radius
    // of 1, inside one of 1.05.
    EXPECT_TRUE(world.OverlapSphere({0, 0, 0}, 1.0f).empty());
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 1.05f).size(), 1u);

    // A thin box along x = -z after a 45 degree yaw: its bounds hold both spheres, it holds one.
    const ColliderId along = AddSphere({10.7f, 0, -0.7f}, 0.05f, Layer::Ball, &a);
    AddSphere({10.7f, 0, 0.7f}, 0.05f, Layer::Ball, &b);
    const Quat yaw45 = math::FromEuler(0, 45, 0);
    // Yaw of 45 turns the box's long axis from +x towards -z. The first sphere then lies 0.99
    // along that axis, within the half length of 1.5, and the second lies 0.99 across it, far
    // beyond the half width of 0.1. Without the turn both are 0.7 off in z, so the unrotated query
    // finds neither.
    const auto rotated = world.OverlapBox({10, 0, 0}, {1.5f, 0.5f, 0.1f}, yaw45, Layer::Ball);
    ASSERT_EQ(rotated.size(), 1u);
    EXPECT_EQ(rotated[0].collider, along);
    EXPECT_EQ(rotated[0].userData, &a);
    EXPECT_TRUE(world.OverlapBox({10, 0, 0}, {1.5f, 0.5f, 0.1f}, math::Identity(), Layer::Ball).empty());
    EXPECT_TRUE(world.OverlapBox({10, 0, 0}, {1.5f, 0.5f, 0.1f}, yaw45, Layer::PlayerCheck).empty());
}

TEST_F(PhysicsTest, OverlapsFilterLayersTriggersAndListACompoundOnce) {
    int player = 0;
    ColliderDesc d;
    d.shape = Shape::Compound({{Shape::Sphere(0.2f), {-0.3f, 0, 0}},
                               {Shape::Sphere(0.2f), {0.3f, 0, 0}},
                               {Shape::Capsule(0.1f, 1), {0, 0, 0.3f}}});
    d.layer = Layer::PlayerCheck;
    d.userData = &player;
    const ColliderId rim = world.CreateCollider(d);
    AddBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}, Layer::PlayerBlocker, /*trigger=*/true);
    AddSphere({0, 0, 0}, 0.3f, Layer::Ball);

    const auto checks = world.OverlapSphere({0, 0, 0}, 1.0f, Layer::PlayerCheck);
    // The compound's three children all lie within the query sphere, yet the collider is listed
    // once, so callers can count hits as objects.
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].collider, rim);
    EXPECT_EQ(checks[0].userData, &player);
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 1.0f).size(), 3u);
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 1.0f, Layer::PlayerCheck | Layer::PlayerBlocker).size(), 2u);
    // Of the three colliders around the origin only the box is a trigger, so ignoring triggers
    // leaves the compound and the sphere.
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 1.0f, LayerMask::All(), QueryTriggers::Ignore).size(), 2u);
    // A hole in the compound between its children.
    EXPECT_TRUE(world.OverlapSphere({0, 0.35f, -0.3f}, 0.05f, Layer::PlayerCheck).empty());

    // Switching a collider off or on and moving it all show up in the very next query, with no
    // step between.
    world.SetColliderEnabled(rim, false);
    EXPECT_TRUE(world.OverlapSphere({0, 0, 0}, 1.0f, Layer::PlayerCheck).empty());
    world.SetColliderEnabled(rim, true);
    world.SetColliderPose(rim, {20, 0, 0}, math::Identity());
    EXPECT_TRUE(world.OverlapSphere({0, 0, 0}, 1.0f, Layer::PlayerCheck).empty()) << "moved away when set";
    EXPECT_EQ(world.OverlapSphere({20, 0, 0}, 1.0f, Layer::PlayerCheck).size(), 1u);
}

TEST_F(PhysicsTest, SweepsAndPenetrationsForTheCharacterController) {
    AddFloor();
    AddBox({3, 1, 0}, {0.1f, 2, 2}, Layer::Walls);
    // A height of 1.9 includes the round ends, so the capsule stands on the floor with its centre
    // at 0.95.
    const Shape capsule = Shape::Capsule(0.35f, 1.9f);
    // Capsule centre 1.0 above the floor (feet 0.05 up) moving towards the wall at x = 2.9.
    const auto hit = world.SweepShape(capsule, math::Identity(), {0, 1, 0}, {5, 1, 0}, QueryFilter{});
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->distance, 2.9f - 0.35f, 5e-3f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
    for (float y : {0.95f, 0.949f, 0.94f})  // standing on the floor, and sunk 1 mm and 1 cm into it
        EXPECT_FALSE(
            world.SweepShape(capsule, math::Identity(), {0, y, 0}, {5, y, 0}, QueryFilter{Layer::Ground}))
            << "the floor it slides along is no hit, at height " << y;
    // The starting pose touches the floor just as in the loop above. What makes this a hit is the
    // direction: motion into a touched surface is stopped almost at once, motion along it is not.
    const auto down = world.SweepShape(capsule, math::Identity(), {0, 0.95f, 0}, {0, 0.5f, 0}, QueryFilter{});
    ASSERT_TRUE(down.has_value()) << "but pressing into it is";
    EXPECT_LT(down->distance, 2e-3f);
    EXPECT_FALSE(world.SweepShape(capsule, math::Identity(), {0, 1, 0}, {-5, 1, 0}, QueryFilter{}));

    std::vector<Penetration> pens;
    // At a centre height of 0.9 the feet are 0.05 below the floor, and the normal points the way
    // out, upwards.
    ASSERT_EQ(world.Penetrations(capsule, {0, 0.9f, 0}, math::Identity(), QueryFilter{}, pens), 1u);
    EXPECT_NEAR(pens[0].depth, 0.05f, 2e-3f);
    EXPECT_NEAR(pens[0].normal.y, 1.0f, 1e-3f);
    // The capsule's side reaches 2.95 against a wall face at 2.9, so the depth is 0.05 again. The
    // list is refilled by each call and not added to: entry 0 is now the wall, no longer the
    // floor.
    EXPECT_EQ(world.Penetrations(capsule, {2.6f, 1, 0}, math::Identity(), QueryFilter{Layer::Walls}, pens),
              1u);
    EXPECT_NEAR(pens[0].normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(pens[0].depth, 0.05f, 2e-3f);
}

// A sweep that skips triggers looks only at the solid colliders and bodies; it must answer as the
// full sweep through every collider does, whatever happened to the scenery since it was built.
// So must sweeps and push-out checks given a gathered area, one kept from an earlier gathering
// (its scenery list reused) and one gathered before the world stepped (not to be used).
TEST_F(PhysicsTest, SweepsSkippingTriggersAnswerAsTheFullSweepDoes) {
    AddFloor(true);
    const ColliderId wall = AddBox({3, 1, 0}, {0.1f, 2, 2}, Layer::Walls);
    const ColliderId post = AddBox({0, 1, 3}, {0.2f, 2, 0.2f}, Layer::Default);
    const BodyId ball = AddBall({-3, 1, 0}, {0, 0, 6});
    const Shape capsule = Shape::Capsule(0.35f, 1.9f);
    const QueryFilter solid{LayerMask::All(), QueryTriggers::Ignore};
    QueryArea kept, beforeSteps;
    // Gathered once, while the world is as built, and never refreshed. After the first steps it is
    // out of date, and queries given it must still answer correctly. The other area is gathered
    // anew inside each comparison, reusing the same object.
    world.GatherArea({-6, -1, -3}, {6, 3, 6}, solid, beforeSteps);
    const auto compare = [&](const char* when) {
        world.GatherArea({-6, -1, -3}, {6, 3, 6}, solid, kept, 2.0f);
        std::vector<Penetration> alone, inArea;
        // Level runs along the floor, a fall onto it, and runs at the wall, the post and the ball.
        const Vec3 runs[][2] = {{{0, 0.96f, 0}, {5, 0.96f, 0}},   {{0, 0.96f, 0}, {0, 0.96f, 5}},
                                {{0, 0.96f, 0}, {-5, 0.96f, 1}},  {{0, 2, 0}, {0, 0.5f, 0}},
                                {{-3, 0.96f, -2}, {-3, 0.96f, 3}}, {{0, 0.96f, 0}, {4, 0.2f, 0}},
                                {{-5, 0.96f, 1}, {0, 0.96f, 1}},  // where the ball is after the steps
                                {{1.5f, 0.96f, 3}, {0.3f, 0.96f, 3}}};  // into the post
        for (const auto& run : runs) {
            // The full sweep, which includes triggers, is the reference for the others. That only
            // works while no collider is a trigger, so the wall must be made solid again before
            // compare is called.
            const auto full = world.SweepShape(capsule, math::Identity(), run[0], run[1],
                                               QueryFilter{LayerMask::All(), QueryTriggers::Include});
            const auto lean = world.SweepShape(capsule, math::Identity(), run[0], run[1],
                                               QueryFilter{LayerMask::All(), QueryTriggers::Ignore});
            const std::string where = fmt::format("{}: from ({}, {}, {}) to ({}, {}, {})", when, run[0].x,
                                                  run[0].y, run[0].z, run[1].x, run[1].y, run[1].z);
            ASSERT_EQ(full.has_value(), lean.has_value()) << where;
            for (const QueryArea* area : {&kept, &beforeSteps}) {
                const auto inside = world.SweepShape(capsule, math::Identity(), run[0], run[1], solid, area);
                ASSERT_EQ(full.has_value(), inside.has_value()) << where;
                if (!full) continue;
                // Collider and fraction have to match exactly, not nearly: the quicker paths may
                // skip colliders but must compute the same hit.
                EXPECT_EQ(full->collider, inside->collider) << where;
                EXPECT_EQ(full->fraction, inside->fraction) << where;
            }
            // Checks the push-out at the end of each run, with and without the gathered area, over
            // the solid colliders and then over bodies alone. Entries are compared by position, so
            // the order of the results must match as well.
            for (const bool bodiesOnly : {false, true}) {
                QueryFilter f = solid;
                f.bodiesOnly = bodiesOnly;
                world.Penetrations(capsule, run[1], math::Identity(), f, alone);
                world.Penetrations(capsule, run[1], math::Identity(), f, inArea, &kept);
                ASSERT_EQ(alone.size(), inArea.size()) << where << (bodiesOnly ? ", bodies only" : "");
                for (std::size_t i = 0; i < alone.size(); ++i) EXPECT_EQ(alone[i].collider, inArea[i].collider);
            }
            if (!full) continue;
            EXPECT_EQ(full->collider, lean->collider) << where;
            EXPECT_EQ(full->fraction, lean->fraction) << where;
            EXPECT_EQ(full->normal, lean->normal) << where;
        }
    };
    compare("as built");
    // Ten steps at 6 m/s move the ball 1 m along z, into the path of the run at z = 1. The area
    // gathered earlier still has it at its old place.
    Run(10);
    compare("after some steps");
    world.SetColliderPose(wall, {0, 1, 2.5f}, math::Identity());
    compare("the wall moved across the second run");
    world.SetColliderEnabled(post, false);
    compare("the post disabled");
    world.SetColliderEnabled(post, true);
    world.SetColliderPose(post, {-4, 1, 0}, math::Identity());
    compare("the post back, moved to the third run");
    // The post now stands at x = -4, and the ball's collider is switched off, so the wall is the
    // only thing left across this run. As a trigger it has to let the sweep through.
    world.SetTrigger(wall, true);
    world.SetColliderEnabled(world.ColliderOf(ball), false);
    const auto through = world.SweepShape(capsule, math::Identity(), {0, 0.96f, 0}, {0, 0.96f, 5},
                                          QueryFilter{LayerMask::All(), QueryTriggers::Ignore});
    EXPECT_FALSE(through) << "a wall turned trigger no longer stops a sweep that skips triggers";
    world.SetTrigger(wall, false);
    world.DestroyCollider(post);
    compare("the wall solid again, the post gone, the ball out of the world");
}

// ---- Bad input ---------------------------------------------------------------------------------

TEST_F(PhysicsTest, NonFiniteInputIsRefusedLoggedAndNeverReachesBullet) {
    AddFloor();
    const BodyId ball = AddBall({0, 2, 0}, {1, 0, 0});
    const ColliderId wall = AddBox({5, 1, 0}, {0.1f, 2, 2}, Layer::Walls);
    // A few steps put the ball in flight, so the hash covers a world in motion and not only
    // starting values.
    Run(3);
    // Taken once for the whole table: a refused call must not even advance the world, so the same
    // value has to hold after every row, the refused step included.
    const std::uint64_t before = world.StateHash();
    const Pose wallBefore = world.ColliderPose(wall);
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"position",
         [&] {
             world.SetPosition(ball, {kNaN, 0, 0});
         }},
        {"rotation", [&] { world.SetRotation(ball, Quat(kNaN, 0, 0, 0)); }},
        {"velocity",
         [&] {
             world.SetVelocity(ball, {0, kInf, 0});
         }},
        {"angular velocity",
         [&] {
             world.SetAngularVelocity(ball, {0, kNaN, 0});
         }},
        {"force",
         [&] {
             world.AddForce(ball, {kNaN, 0, 0}, ForceMode::Impulse);
         }},
        {"drag", [&] { world.SetDrag(ball, kNaN); }},
        {"mass", [&] { world.SetMass(ball, -1); }},
        {"gravity",
         [&] {
             world.SetGravity({0, kNaN, 0});
         }},
        {"collider pose",
         [&] {
             world.SetColliderPose(wall, {0, kInf, 0}, math::Identity());
         }},
        {"step", [&] { world.Step(kNaN); }},
        {"body",
         [&] {
             EXPECT_FALSE(AddBall({kNaN, 0, 0}));
         }},
        {"shape",
         [&] {
             EXPECT_FALSE(AddSphere({0, 0, 0}, kNaN, Layer::Default));
         }},
        {"ray",
         [&] {
             EXPECT_FALSE(world.Raycast({kNaN, 0, 0}, {1, 0, 0}));
         }},
        {"overlap",
         [&] {
             EXPECT_TRUE(world.OverlapBox({0, 0, 0}, {kInf, 1, 1}, math::Identity()).empty());
         }},
    };
    for (const auto& [what, call] : cases) {
        // Counted anew before each call, so each refusal has to log something itself and cannot
        // rest on the entry of an earlier row.
        const std::size_t warnings = log.Entries().size();
        call();
        EXPECT_GT(log.Entries().size(), warnings) << what << " was not reported";
        EXPECT_EQ(world.StateHash(), before) << what << " changed the state";
    }
    // The name comes from the description the ball was made with, so a warning can be traced to
    // its body.
    EXPECT_TRUE(log.Contains("'ball'")) << "the log names the body";
    EXPECT_EQ(world.ColliderPose(wall).position, wallBefore.position);
    EXPECT_TRUE(math::IsFinite(world.Gravity()));
    // The world must still run after the refusals, with no bad value held back to surface in a
    // later step.
    Run(60);
    EXPECT_TRUE(math::IsFinite(world.Position(ball)));
    EXPECT_TRUE(math::IsFinite(world.Velocity(ball)));
}

// Colliders sit out the step's own bounds update: one moved long after the world began stepping
// is found and met where it now is, never where it was.
TEST_F(PhysicsTest, AColliderMovedLateIsMetWhereItNowIs) {
    AddFloor();
    const ColliderId shelf = AddBox({0, 1, 0}, {1, 0.1f, 1}, Layer::Walls);
    const BodyId resting = AddBall({0, 3, 0});
    Run(300);
    // The shelf's top is at 1.1, so the ball rests with its centre at 1.25. The 300 steps give it
    // time to stop bouncing and lie there.
    EXPECT_NEAR(world.Position(resting).y, 1.25f, 0.01f) << "on the shelf";

    world.SetColliderPose(shelf, {10, 2, 0}, math::Identity());
    EXPECT_FALSE(world.Raycast({0, 5, 0}, {0, -1, 0}, 10, Layer::Walls)) << "gone from its old place";
    // The ray starts at height 5 and the moved shelf's top is at 2.1, hence 2.9.
    const auto hit = world.Raycast({10, 5, 0}, {0, -1, 0}, 10, Layer::Walls);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 2.9f, 1e-3f);
    EXPECT_EQ(world.OverlapSphere({10, 2, 0}, 0.2f, Layer::Walls).size(), 1u);

    const BodyId dropped = AddBall({10, 4, 0});
    // The ball left behind is awake, so it starts to fall without being touched. The new one comes
    // to rest at 2.1 + 0.15 = 2.25.
    Run(300);
    EXPECT_NEAR(world.Position(dropped).y, 2.25f, 0.01f) << "landed on the moved shelf";
    EXPECT_NEAR(world.Position(resting).y, 0.15f, 0.01f) << "fell to the floor once the shelf left";
}

// A trigger that follows a character is moved every step and looked at only now and then: every
// kind of query that includes triggers finds it where it was last put, and only while it is on.
TEST_F(PhysicsTest, EveryQueryFindsAMovedTriggerWhereItNowIs) {
    AddFloor();
    const ColliderId trigger = AddBox({0, 1, 0}, {0.4f, 0.5f, 0.4f}, Layer::PlayerCheck, /*trigger=*/true);
    // The filter names the trigger's own layer, which nothing else here is on. A count of 1 in the
    // lambdas below can therefore only mean the trigger, not the floor.
    const QueryFilter triggers{Layer::PlayerCheck, QueryTriggers::Include};
    std::vector<OverlapHit> overlaps;
    std::vector<Penetration> penetrations;
    const std::vector<std::pair<std::string, std::function<bool(Vec3)>>> finds = {
        {"ray", [&](Vec3 at) {
             const auto hit = world.Raycast(at + Vec3(0, 3, 0), {0, -1, 0}, 10, triggers);
             return hit && hit->collider == trigger;
         }},
        {"sphere", [&](Vec3 at) { return world.OverlapSphere(at, 0.1f, triggers, overlaps) == 1; }},
        {"box", [&](Vec3 at) { return world.OverlapBox(at, Vec3(0.1f), math::Identity(), triggers, overlaps) == 1; }},
        {"sweep", [&](Vec3 at) {
             // The sweep starts 2 m to the side and ends at the place asked about. The places used
             // in this test are at least 3 m apart, so this run-up does not brush the trigger
             // while it stands at another one.
             const auto hit = world.SweepShape(Shape::Sphere(0.1f), math::Identity(), at + Vec3(2, 0, 0), at, triggers);
             return hit && hit->collider == trigger;
         }},
        {"penetration", [&](Vec3 at) { return world.Penetrations(Shape::Sphere(0.1f), at, math::Identity(), triggers, penetrations) == 1; }},
    };
    auto expect = [&](Vec3 at, bool found, const char* when) {
        // Each look runs every kind of query, so one kind cannot bring the trigger's position up
        // to date unseen for a later check of another.
        for (const auto& [kind, find] : finds) EXPECT_EQ(find(at), found) << kind << ": " << when;
    };
    expect({0, 1, 0}, true, "where it was made");
    // Moved twice between looks, then again with steps between.
    world.SetColliderPose(trigger, {3, 1, 0}, math::Identity());
    // Follows the first move with neither a query nor a step between, so only this last pose may
    // count.
    world.SetColliderPose(trigger, {6, 1, 0}, math::Identity());
    expect({0, 1, 0}, false, "its first place");
    expect({3, 1, 0}, false, "a place it passed through unseen");
    expect({6, 1, 0}, true, "where it was last put");
    Run(2);
    world.SetColliderPose(trigger, {6, 1, 4}, math::Identity());
    Run(2);
    expect({6, 1, 0}, false, "the place it left");
    expect({6, 1, 4}, true, "moved between steps");

    world.SetColliderEnabled(trigger, false);
    expect({6, 1, 4}, false, "off");
    // A move made while the collider is off has to be kept and take effect once it is on again.
    world.SetColliderPose(trigger, {-6, 1, 0}, math::Identity());
    world.SetColliderEnabled(trigger, true);
    expect({-6, 1, 0}, true, "moved while off, then on again");
    world.SetLayer(trigger, Layer::PlayerBlocker);
    expect({-6, 1, 0}, false, "on a layer the queries leave out");
    world.SetLayer(trigger, Layer::PlayerCheck);
    world.DestroyCollider(trigger);
    expect({-6, 1, 0}, false, "destroyed");
}

TEST_F(PhysicsTest, StaleHandlesDoNothing) {
    const BodyId old = AddBall({0, 1, 0});
    world.DestroyBody(old);
    // The new body takes the freed slot, so the index alone cannot tell the two ids apart. The
    // calls made with the old id below would hit the new body if only the index were compared.
    const BodyId fresh = AddBall({3, 1, 0});
    EXPECT_EQ(fresh.index, old.index) << "slot reused";
    EXPECT_FALSE(world.IsValid(old));
    world.SetPosition(old, {100, 100, 100});
    world.DestroyBody(old);
    EXPECT_TRUE(world.IsValid(fresh));
    EXPECT_EQ(world.Position(fresh), Vec3(3, 1, 0));
    // Only the new ball's collider is left: destroying a body removes its collider too.
    EXPECT_EQ(world.ColliderCount(), 1u);
}

// ---- Determinism and interpolation -------------------------------------------------------------

// A court-like scene with a spinning ball flying at the rim and a kinematic mover.
struct Scene {
    explicit Scene(Log& log, Vec3 ballVelocity) : world(log) {
        ColliderDesc floor;
        floor.shape = Shape::Plane({0, 1, 0});
        floor.layer = Layer::Ground;
        floor.material.restitution = 1;
        world.CreateCollider(floor);
        std::vector<ChildShape> rim;
        // Sixteen small spheres on a circle of radius 0.46 form the rim. Neighbouring centres are
        // about 0.18 apart, leaving gaps of 0.12, too narrow for the ball of 0.3 across to slip
        // between them.
        for (int i = 0; i < 16; ++i) {
            const float a = i * 2 * math::kPi / 16;
            rim.push_back({Shape::Sphere(0.03f), {0.46f * std::cos(a), 0, 0.46f * std::sin(a)}});
        }
        ColliderDesc hoop;
        hoop.shape = Shape::Compound(rim);
        hoop.position = {4, 3.05f, 0};
        hoop.layer = Layer::Walls;
        hoop.material.restitution = 0.6f;
        world.CreateCollider(hoop);
        BodyDesc b;
        b.collider.shape = Shape::Sphere(0.15f);
        b.collider.position = {0, 2, 0.3f};
        b.collider.layer = Layer::Ball;
        b.collider.material.restitution = 0.8f;
        b.mass = 0.6f;
        b.velocity = ballVelocity;
        b.angularVelocity = {0, 3, 10};
        b.drag = 0.1f;
        ball = world.CreateBody(b);
        BodyDesc k;
        k.collider.shape = Shape::Capsule(0.35f, 1.9f);
        k.collider.position = {2, 0.95f, 0};
        k.kinematic = true;
        mover = world.CreateBody(k);
    }
    void Step(int i) {
        // The mover's place depends on the step number alone, not on a clock or on earlier steps,
        // so two scenes given the same numbers get the same input.
        world.MoveKinematic(mover, {2 + std::sin(i * 0.05f), 0.95f, 0.3f * std::cos(i * 0.03f)},
                            math::Identity());
        // Fires at step 0 and every 90 steps after. On a mass of 0.6 the impulse adds about 6.7
        // m/s upwards, which keeps the ball in play and making contacts through the whole run.
        if (i % 90 == 0) world.AddForce(ball, {0.3f, 4, -0.2f}, ForceMode::Impulse);
        world.Step(kDt);
    }
    PhysicsWorld world;
    BodyId ball, mover;
};

TEST_F(PhysicsTest, IdenticalRunsAreIdenticalBitForBit) {
    // Three separate worlds that share only the log. The third starts 0.0001 m/s faster upwards,
    // to show that the hash does respond to small changes.
    Scene one(log, {4, 6, 0}), two(log, {4, 6, 0}), other(log, {4, 6.0001f, 0});
    int contacts = 0;
    for (int i = 0; i < 900; ++i) {
        one.Step(i);
        two.Step(i);
        other.Step(i);
        // Compared after every step and stopped at the first difference, so the message names the
        // step where the runs part.
        ASSERT_EQ(one.world.StateHash(), two.world.StateHash()) << "diverged at step " << i;
        contacts += static_cast<int>(one.world.ContactsBegan().size());
    }
    // Guards against an empty success: two balls that touched nothing would agree without testing
    // the contact code.
    EXPECT_GT(contacts, 2) << "the run touched the rim and floor";
    const Vec3 p1 = one.world.Position(one.ball), p2 = two.world.Position(two.ball);
    // Compares the bytes, which is stricter than ==: 0 and -0 are equal as numbers but differ
    // here.
    EXPECT_EQ(std::memcmp(&p1, &p2, sizeof p1), 0);
    EXPECT_NE(one.world.StateHash(), other.world.StateHash()) << "the hash sees a tiny difference";
}

TEST_F(PhysicsTest, InterpolationBlendsThePreviousAndLastPose) {
    BodyDesc d;
    d.collider.shape = Shape::Sphere(0.15f);
    d.useGravity = false;
    d.velocity = {6, 0, 0};
    d.interpolate = true;
    const BodyId id = world.CreateBody(d);
    Run(2);
    // After two steps the ball was last at 0.2 and before that at 0.1. A blend of 0 shows the
    // earlier pose, 1 the latest and 0.5 the middle, 0.15.
    EXPECT_NEAR(world.InterpolatedPose(id, 0).position.x, 0.1f, 1e-5f);
    EXPECT_NEAR(world.InterpolatedPose(id, 0.5f).position.x, 0.15f, 1e-5f);
    EXPECT_NEAR(world.InterpolatedPose(id, 1).position.x, 0.2f, 1e-5f);
    // Has to set the earlier pose along with the current one; otherwise a blend of 0 would still
    // show the old place and a drawn ball would streak across the jump.
    world.SetPosition(id, {10, 0, 0});
    EXPECT_EQ(world.InterpolatedPose(id, 0).position, Vec3(10, 0, 0)) << "no blend across a teleport";
    world.SetColliderPose(world.ColliderOf(id), {20, 0, 0}, math::Identity());
    EXPECT_EQ(world.InterpolatedPose(id, 0).position, Vec3(20, 0, 0)) << "a transform sync teleports too";
    EXPECT_EQ(world.Velocity(id), Vec3(6, 0, 0)) << "and keeps the velocity";
    world.SetInterpolate(id, false);
    world.Step(kDt);
    // With interpolation off the blend value no longer matters: even 0 gives the current position,
    // although the step has just moved the body.
    EXPECT_EQ(world.InterpolatedPose(id, 0).position, world.Position(id));
}

TEST(PhysicsLayers, NamesAndMasks) {
    // Takes each layer value to its name and back, so a layer with a missing or doubled name fails
    // here.
    for (int i = 0; i < kLayerCount; ++i) {
        const auto layer = static_cast<Layer>(i);
        EXPECT_EQ(LayerFromName(NameOf(layer)), layer);
    }
    EXPECT_EQ(LayerFromName("PredictWalls"), Layer::PredictWalls);
    // Names are matched with regard to case: "Ground" is a layer, "ground" is not.
    EXPECT_FALSE(LayerFromName("ground"));
    EXPECT_FALSE(LayerFromName(""));
    const auto mask = MaskFromNames({"Ground", "Walls"});
    ASSERT_TRUE(mask);
    EXPECT_TRUE(mask->Contains(Layer::Walls));
    EXPECT_FALSE(mask->Contains(Layer::Ball));
    EXPECT_EQ(*mask, Layer::Ground | Layer::Walls);
    // One unknown name voids the whole mask. Dropping it quietly would leave a mask that sees less
    // than was asked for.
    EXPECT_FALSE(MaskFromNames({"Ground", "Nope"}));
}

}  // namespace
}  // namespace hw
