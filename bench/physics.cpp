// Cost of the physics on a court-like world: one fixed step with eight character capsules and the
// ball in flight, eight character-controller moves, and the per-character queries of a step.
#include "platform/engine/Log.h"
#include "platform/kcc/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace hw;

constexpr float kDt = PhysicsWorld::kFixedStep;

ColliderId Static(PhysicsWorld& w, Shape shape, Vec3 at, Layer layer, float restitution = 0.5f,
                  bool trigger = false, Quat rot = math::Identity()) {
    ColliderDesc d;
    d.shape = std::move(shape);
    d.position = at;
    d.rotation = rot;
    d.layer = layer;
    d.isTrigger = trigger;
    d.material.restitution = restitution;
    return w.CreateCollider(d);
}

// Floor (an infinite plane or a court-sized box), arena walls, the lobby balcony and both hoops:
// a rim of 16 small capsules, a backboard, the query-only prediction wall and the goal volume.
void BuildCourt(PhysicsWorld& w, bool planeFloor) {
    if (planeFloor)
        Static(w, Shape::Plane({0, 1, 0}), {0, 0, 0}, Layer::Ground, 1.0f);
    else
        Static(w, Shape::Box({40, 0.5f, 26}), {0, -0.5f, 0}, Layer::Ground, 1.0f);
    Static(w, Shape::Box({1, 5, 21}), {35, 5, 0}, Layer::Walls);
    Static(w, Shape::Box({1, 5, 21}), {-35, 5, 0}, Layer::Walls);
    Static(w, Shape::Box({35, 5, 1}), {0, 5, 21}, Layer::Walls);
    Static(w, Shape::Box({35, 5, 1}), {0, 5, -21}, Layer::Walls);
    Static(w, Shape::Box({6, 0.5f, 4}), {0, 5.5f, 24}, Layer::Ground);
    Static(w, Shape::Box({6, 0.55f, 0.025f}), {0, 6.55f, 20.025f}, Layer::Walls);
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 rim(27 * side, 3.05f, 0);
        std::vector<ChildShape> ring;
        for (int i = 0; i < 16; ++i) {
            const float a = i * 2 * math::kPi / 16;
            // Each piece lies along the ring's tangent.
            ring.push_back({Shape::Capsule(0.02f, 0.2f),
                            {0.46f * std::cos(a), 0, 0.46f * std::sin(a)},
                            math::FromEuler(90, -a * math::kRad2Deg, 0)});
        }
        Static(w, Shape::Compound(ring), rim, Layer::Walls, 0.6f);
        Static(w, Shape::Box({0.025f, 0.525f, 0.9f}), rim + Vec3(0.6f * side, 0.5f, 0), Layer::Walls, 0.7f);
        Static(w, Shape::Box({0.05f, 5, 5}), rim, Layer::PredictWalls);
        Static(w, Shape::Box({0.3f, 0.15f, 0.3f}), rim - Vec3(0, 0.2f, 0), Layer::Ball, 0, true);
    }
}

BodyId AddBall(PhysicsWorld& w) {
    BodyDesc b;
    b.collider.shape = Shape::Sphere(0.15f);
    b.collider.layer = Layer::Ball;
    b.collider.material.restitution = 0.8f;
    b.collider.position = {0, 1, 0};
    b.mass = 0.6f;
    b.interpolate = true;
    return w.CreateBody(b);
}

// A shot at alternating hoops from a spot that moves round the court.
void Shoot(PhysicsWorld& w, BodyId ball, int n) {
    const float side = n % 2 ? 1.0f : -1.0f;
    const Vec3 from(side * (10.0f + (n % 7)), 2.0f, -6.0f + (n % 13));
    const auto v = math::BallisticVelocity(from, {27 * side, 3.05f, 0}, 45, w.Gravity().y);
    w.SetPosition(ball, from);
    w.SetVelocity(ball, v.value_or(Vec3(0, 5, 0)));
}

struct Court {
    explicit Court(bool planeFloor) : world(log) {
        log.SetEchoLevel(LogLevel::Off);
        BuildCourt(world, planeFloor);
        ball = AddBall(world);
        for (int i = 0; i < 8; ++i) {
            const float a = i * 2 * math::kPi / 8;
            characters.push_back(std::make_unique<CharacterController>(
                world, log, Vec3(10 * std::cos(a), 0, 8 * std::sin(a))));
            characters.back()->SetGravity({0, -40, 0});
        }
    }
    // Each character runs at sprint speed, turning slowly, bouncing its heading off the walls.
    Vec3 RunVelocity(int i, int tick) const {
        const float a = i * 0.8f + tick * 0.02f * (i % 2 ? 1.0f : -1.0f);
        return Vec3(std::cos(a), 0, std::sin(a)) * 7.0f;
    }
    Log log;
    PhysicsWorld world;
    BodyId ball;
    std::vector<std::unique_ptr<CharacterController>> characters;
};

// Argument: 1 for a plane floor, 0 for a box floor.
void BM_PhysicsStep8CharactersAndBall(benchmark::State& state) {
    Court court(state.range(0) != 0);
    int tick = 0, shots = 0;
    for (auto _ : state) {
        // The characters' capsules move as their controllers would move them.
        for (int i = 0; i < 8; ++i) {
            const float a = i * 0.8f + tick * 0.02f;
            court.world.MoveKinematic(court.characters[i]->CapsuleBody(),
                                      Vec3(12 * std::cos(a), 0.96f, 9 * std::sin(a)), math::Identity());
        }
        if (tick % 150 == 0) Shoot(court.world, court.ball, shots++);
        court.world.Step(kDt);
        benchmark::DoNotOptimize(court.world.ContactsBegan().size());
        ++tick;
    }
}
BENCHMARK(BM_PhysicsStep8CharactersAndBall)->ArgName("planeFloor")->Arg(0)->Arg(1);

void BM_ControllerMove8Characters(benchmark::State& state) {
    Court court(state.range(0) != 0);
    int tick = 0;
    for (auto _ : state) {
        for (int i = 0; i < 8; ++i) court.characters[i]->Move(court.RunVelocity(i, tick), 0, kDt);
        benchmark::ClobberMemory();
        ++tick;
    }
}
BENCHMARK(BM_ControllerMove8Characters)->ArgName("planeFloor")->Arg(0)->Arg(1);

// What one character's physics step asks: the ball pick-up sphere, two hit boxes, the ground ray.
void BM_QueriesOfOneCharacterStep(benchmark::State& state) {
    Court court(state.range(0) != 0);
    std::vector<OverlapHit> hits;
    const QueryFilter ball{Layer::Ball};
    const QueryFilter blockers{Layer::PlayerBlocker | Layer::PlayerCheck};
    int tick = 0;
    for (auto _ : state) {
        const Vec3 p(std::cos(tick * 0.01f) * 20, 0, std::sin(tick * 0.01f) * 12);
        court.world.OverlapSphere(p + Vec3(0, 1, 0), 1.2f, ball, hits);
        court.world.OverlapBox(p + Vec3(0, 1, 0.4f), {0.4f, 0.9f, 0.4f}, math::FromEuler(0, tick * 1.0f, 0),
                               blockers, hits);
        court.world.OverlapBox(p + Vec3(0, 2, 0.4f), {0.6f, 0.4f, 0.3f}, math::FromEuler(0, tick * 1.0f, 0),
                               ball, hits);
        benchmark::DoNotOptimize(court.world.Raycast(p + Vec3(0, 0.15f, 0), {0, -1, 0}, 0.5f, Layer::Ground));
        ++tick;
    }
}
BENCHMARK(BM_QueriesOfOneCharacterStep)->ArgName("planeFloor")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
