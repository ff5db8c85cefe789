// Where the characters stand, frame by frame, as exact hex floats: a change to how characters
// move that should move nobody is checked by comparing two of these outputs byte for byte.
//   bench_positions match SEED FRAMES   every character of a 3v3 bot match (medium against medium)
//   bench_positions course              one character run through walls, corners, a step, a slope,
//                                       a thin plate, a box thrown at it and jumps
#include <cstdio>
#include <string>

#include "BotMatch.h"
#include "platform/kcc/CharacterController.h"
#include "platform/kcc/KCC.h"

namespace {

using namespace hw;
using namespace hw::bench;

void Print(int frame, const char* who, const CharacterController& c) {
    const Vec3 p = c.Position(), v = c.RealVelocity();
    std::printf("%d %s %a %a %a %a %a %a %d\n", frame, who, p.x, p.y, p.z, v.x, v.y, v.z, c.IsGrounded() ? 1 : 0);
}

int Match(std::uint64_t seed, int frames) {
    BotMatch match(1, 1, seed);
    for (int f = 0; f < frames; ++f) {
        match.Step(1);
        for (Player* p : match.world->FindObjectsOfType<Player>(true))
            if (p->kcc && p->kcc->controller()) Print(f, p->gameObject().name().c_str(), *p->kcc->controller());
    }
    return 0;
}

ColliderId Box(PhysicsWorld& world, Vec3 center, Vec3 half, Layer layer, Quat rotation = math::Identity()) {
    ColliderDesc d;
    d.shape = Shape::Box(half);
    d.position = center;
    d.rotation = rotation;
    d.layer = layer;
    return world.CreateCollider(d);
}

int Course() {
    Log log;
    log.SetEchoLevel(LogLevel::Off);
    PhysicsWorld world{log};
    ColliderDesc plane;
    plane.shape = Shape::Plane({0, 1, 0});
    plane.layer = Layer::Ground;
    world.CreateCollider(plane);
    Box(world, {8, 2, 0}, {0.5f, 2, 6}, Layer::Walls);                      // a wall across the run
    Box(world, {4, 2, 6.5f}, {6, 2, 0.5f}, Layer::Walls);                   // and one along it: a corner
    Box(world, {-4, 0.1f, 0}, {1.5f, 0.1f, 1.5f}, Layer::Ground);           // a curb
    Box(world, {-10, 0, 0}, {3, 0.5f, 3}, Layer::Ground, math::FromEuler(0, 0, 15));  // a ramp
    Box(world, {0, 0.002f, -5}, {1, 0.002f, 1}, Layer::Ground);             // a plate under the skin
    Box(world, {3, 1, -3}, {0.3f, 1, 0.3f}, Layer::Walls);                  // a post
    BodyDesc crate;
    crate.collider.shape = Shape::Box({0.4f, 0.4f, 0.4f});
    crate.collider.position = {-2, 3, 3};
    crate.collider.layer = Layer::Default;
    crate.mass = 20.0f;
    world.CreateBody(crate);

    CharacterController c(world, log, {0, 0, 0});
    c.SetGravity({0, -40, 0});
    // Legs of the run: velocity, jump on the first frame, frames.
    struct Leg {
        Vec3 velocity;
        float jump;
        int frames;
    };
    const Leg legs[] = {
        {{6, 0, 0}, 0, 90},    {{6, 0, 5}, 0, 90},    {{0, 0, 0}, 0, 30},  {{-6, 0, -1}, 0, 120},
        {{-4, 0, 0}, 0, 120},  {{5, 0, 0}, 12, 60},   {{4, 0, -4}, 0, 90}, {{0, 0, 6}, 0, 60},
        {{-3, 0, 3}, 10, 60},  {{0, 0, 0}, 0, 60},    {{3, 0, -6}, 0, 90}, {{9, 0, 0}, 0, 60},
    };
    int frame = 0;
    for (const Leg& leg : legs)
        for (int i = 0; i < leg.frames; ++i, ++frame) {
            const auto onGround = c.ProjectOnGround(leg.velocity);
            c.Move(onGround.projected ? onGround.velocity : leg.velocity, i == 0 ? leg.jump : 0.0f,
                   PhysicsWorld::kFixedStep);
            world.Step(PhysicsWorld::kFixedStep);
            Print(frame, "runner", c);
        }
    return 0;
}

int Usage() {
    std::fprintf(stderr, "usage: bench_positions match SEED FRAMES | bench_positions course\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "course" && argc == 2) return Course();
    if (mode != "match" || argc != 4) return Usage();
    char* end = nullptr;
    const unsigned long long seed = std::strtoull(argv[2], &end, 10);
    if (*end != '\0') return Usage();
    const long frames = std::strtol(argv[3], &end, 10);
    if (*end != '\0' || frames < 1 || frames > 10000000) return Usage();
    return Match(seed, static_cast<int>(frames));
}
