#include "player/SceneryReach.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/World.h"
#include "platform/physics/PhysicsScene.h"

namespace hw {

namespace {

// Room beyond the bounds for what a sweep counts as touching.
constexpr float kSlack = 0.05f;

// The segment meets the box grown by `grow` on every side (a slab test).
bool SegmentMeetsBox(Vec3 from, Vec3 to, Vec3 lo, Vec3 hi, float grow) {
    float enter = 0.0f, leave = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float a = from[axis], d = to[axis] - from[axis];
        const float min = lo[axis] - grow, max = hi[axis] + grow;
        if (std::fabs(d) < 1e-9f) {
            if (a < min || a > max) return false;
            continue;
        }
        float t0 = (min - a) / d, t1 = (max - a) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

}  // namespace

bool SceneryReach::MayMeet(World& world, LayerMask mask, Vec3 from, Vec3 to, float radius) {
    const PhysicsWorld& physics = PhysicsSystem::Of(world).physics();
    if (!gathered_ || physics.StaticLayoutVersion() != layout_ || !(mask == mask_)) Gather(world, mask);
    if (unlevelPlane_ || !math::IsFinite(from) || !math::IsFinite(to) || !std::isfinite(radius)) return true;
    const float grow = radius + kSlack;
    const float lowest = std::min(from.y, to.y) - grow;
    for (const float height : floors_)
        if (lowest <= height) return true;
    const Vec3 lo = glm::min(from, to) - Vec3(grow), hi = glm::max(from, to) + Vec3(grow);
    for (const Box& b : boxes_) {
        if (hi.x < b.lo.x || lo.x > b.hi.x || hi.y < b.lo.y || lo.y > b.hi.y || hi.z < b.lo.z || lo.z > b.hi.z)
            continue;
        if (SegmentMeetsBox(from, to, b.lo, b.hi, grow)) return true;
    }
    return false;
}

// The static scenery is made of Collider components; a collider disabled or gone since only
// leaves a box that makes the answer more cautious until the layout changes again.
void SceneryReach::Gather(World& world, LayerMask mask) {
    const PhysicsWorld& physics = PhysicsSystem::Of(world).physics();
    layout_ = physics.StaticLayoutVersion();
    gathered_ = true;
    mask_ = mask;
    boxes_.clear();
    floors_.clear();
    unlevelPlane_ = false;
    for (const Collider* c : world.FindObjectsOfType<Collider>(true)) {
        const ColliderId id = c->id();
        if (!physics.IsValid(id) || !physics.IsColliderEnabled(id) || physics.IsTrigger(id)) continue;
        if (!mask.Contains(physics.LayerOf(id)) || physics.IsValid(physics.BodyOf(id))) continue;
        if (!physics.IsPlane(id)) {
            const auto [lo, hi] = physics.ColliderBounds(id);
            boxes_.push_back(Box{lo, hi});
            continue;
        }
        const Shape& plane = c->desc().shape;
        const Pose pose = physics.ColliderPose(id);
        const Vec3 normal = pose.rotation * glm::normalize(plane.normal);
        if (normal.y < 1.0f - 1e-5f) {
            unlevelPlane_ = true;
            continue;
        }
        floors_.push_back(pose.position.y + plane.offset / glm::length(plane.normal));
    }
}

}  // namespace hw
