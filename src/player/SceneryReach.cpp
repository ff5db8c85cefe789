/*
 * Answers whether a sphere moved along a segment might touch static scenery, erring towards yes.
 * MayMeet has Gather rebuild the cache when the layout version or mask has changed; Gather sorts
 * colliders into boxes and floor heights, then Index files the boxes into a grid. Each query goes
 * from cheap to exact: unbounded scenery, floors, grid cells, box overlap, slab test.
 */
#include "player/SceneryReach.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/World.h"
#include "platform/physics/PhysicsScene.h"

namespace hw {

namespace {

// Room beyond the bounds for what a sweep counts as touching.
constexpr float kSlack = 0.05f;

// The segment meets the box grown by `grow` on every side (a slab test).
bool SegmentMeetsBox(Vec3 from, Vec3 to, Vec3 lo, Vec3 hi, float grow) {
    // The stretch of the segment, in fractions of its length, inside every slab seen so far. Going
    // from x 0 to 10 past a grown box at 4 to 6 leaves 0.4 to 0.6; if z then allows only 0.7 to
    // 0.9, enter passes leave and the box is missed.
    float enter = 0.0f, leave = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float a = from[axis], d = to[axis] - from[axis];
        const float min = lo[axis] - grow, max = hi[axis] + grow;
        // Nearly parallel to this slab, so no division by d: the segment is inside it all along or
        // not at all.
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
    // Non-finite input would make the comparisons and cell indices below meaningless, so it counts
    // as a possible hit.
    if (unbounded_ || !math::IsFinite(from) || !math::IsFinite(to) || !std::isfinite(radius)) return true;
    const float grow = radius + kSlack;
    // Floors are endless sideways, so height alone decides: with radius 0.3 and a lowest point at
    // y 1.0 the sphere reaches down to 0.65, clear of a floor at 0 but not of one at 0.7.
    const float lowest = std::min(from.y, to.y) - grow;
    for (const float height : floors_)
        if (lowest <= height) return true;
    const Vec3 lo = glm::min(from, to) - Vec3(grow), hi = glm::max(from, to) + Vec3(grow);
    if (cellsX_ == 0) return false;  // no boxes at all
    auto cell = [&](float v, float origin, int count) {
        return std::clamp(static_cast<int>(std::floor((v - origin) / cellSize_)), 0, count - 1);
    };
    const int x0 = cell(lo.x, gridOrigin_.x, cellsX_), x1 = cell(hi.x, gridOrigin_.x, cellsX_);
    const int z0 = cell(lo.z, gridOrigin_.y, cellsZ_), z1 = cell(hi.z, gridOrigin_.y, cellsZ_);
    ++query_;
    for (int cz = z0; cz <= z1; ++cz)
        for (int cx = x0; cx <= x1; ++cx) {
            const std::size_t c = static_cast<std::size_t>(cz) * static_cast<std::size_t>(cellsX_) +
                                  static_cast<std::size_t>(cx);
            for (std::uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
                const std::uint32_t i = cellBoxes_[k];
                // A box listed in several cells is tested once per query; stamping it with the
                // query number saves clearing seen_ each time.
                if (seen_[i] == query_) continue;
                seen_[i] = query_;
                const Box& b = boxes_[i];
                if (hi.x < b.lo.x || lo.x > b.hi.x || hi.y < b.lo.y || lo.y > b.hi.y || hi.z < b.lo.z ||
                    lo.z > b.hi.z)
                    continue;
                if (SegmentMeetsBox(from, to, b.lo, b.hi, grow)) return true;
            }
        }
    return false;
}

// Cells of a few metres over the boxes' floor plan; a box is listed in every cell it covers, and
// a segment reaching past the plan's edge looks at the edge cells, which hold all that is there.
void SceneryReach::Index() {
    cellsX_ = cellsZ_ = 0;
    cellStart_.clear();
    cellBoxes_.clear();
    seen_.assign(boxes_.size(), 0);
    query_ = 0;
    Vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const Box& b : boxes_) {
        // Endless bounds fit no grid. It stays empty, and MayMeet answers true on unbounded_
        // before reading it.
        if (!math::IsFinite(b.lo) || !math::IsFinite(b.hi)) {
            unbounded_ = true;
            return;
        }
        lo = glm::min(lo, Vec2(b.lo.x, b.lo.z));
        hi = glm::max(hi, Vec2(b.hi.x, b.hi.z));
    }
    if (boxes_.empty()) return;
    constexpr int kMaxCells = 48;
    // Cells are at least 4 wide and grow with the plan to keep the grid small: a 100 by 60 plan
    // gets 25 by 15 cells of 4, a 480 by 96 plan 48 by 10 cells of 10.
    cellSize_ = std::max({4.0f, (hi.x - lo.x) / kMaxCells, (hi.y - lo.y) / kMaxCells});
    gridOrigin_ = lo;
    cellsX_ = std::max(1, static_cast<int>(std::ceil((hi.x - lo.x) / cellSize_)));
    cellsZ_ = std::max(1, static_cast<int>(std::ceil((hi.y - lo.y) / cellSize_)));
    auto cell = [&](float v, float origin, int count) {
        return std::clamp(static_cast<int>(std::floor((v - origin) / cellSize_)), 0, count - 1);
    };
    const std::size_t cells = static_cast<std::size_t>(cellsX_) * static_cast<std::size_t>(cellsZ_);
    std::vector<std::vector<std::uint32_t>> lists(cells);
    for (std::uint32_t i = 0; i < boxes_.size(); ++i) {
        const Box& b = boxes_[i];
        for (int cz = cell(b.lo.z, lo.y, cellsZ_); cz <= cell(b.hi.z, lo.y, cellsZ_); ++cz)
            for (int cx = cell(b.lo.x, lo.x, cellsX_); cx <= cell(b.hi.x, lo.x, cellsX_); ++cx)
                lists[static_cast<std::size_t>(cz) * static_cast<std::size_t>(cellsX_) +
                      static_cast<std::size_t>(cx)]
                    .push_back(i);
    }
    // Flattens the lists: sizes 2, 0, 3 give starts 0, 2, 2, 5. The extra last entry lets a query
    // read c + 1 for the final cell too.
    cellStart_.push_back(0);
    for (const auto& list : lists) {
        cellBoxes_.insert(cellBoxes_.end(), list.begin(), list.end());
        cellStart_.push_back(static_cast<std::uint32_t>(cellBoxes_.size()));
    }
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
    unbounded_ = false;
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
        // Only a level plane facing up can be judged by height; a single slope or wall plane makes
        // every query answer true.
        if (normal.y < 1.0f - 1e-5f) {
            unbounded_ = true;
            continue;
        }
        // Dividing by the length allows for a normal that isn't a unit vector: pose y 1, normal
        // (0, 2, 0) and offset 6 give a floor at 4.
        floors_.push_back(pose.position.y + plane.offset / glm::length(plane.normal));
    }
    Index();
}

}  // namespace hw
