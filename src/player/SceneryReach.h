#pragma once
// Where the arena's solid scenery on some layers stands, gathered once for each layout of the
// static colliders: a cheap first answer to whether a sphere carried along a segment could meet
// any of it, so the camera sweeps only where the answer is yes.
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/physics/Layer.h"

namespace hw {

class World;

class SceneryReach {
public:
    // False only when no solid static collider on `mask` comes within `radius` of the segment
    // (boxes by their bounds, level floors by their height); true wherever one may. Moving bodies
    // are not covered: ask the physics world about those.
    bool MayMeet(World& world, LayerMask mask, Vec3 from, Vec3 to, float radius);

private:
    struct Box {
        Vec3 lo, hi;
    };
    void Gather(World& world, LayerMask mask);

    std::uint64_t layout_ = 0;
    bool gathered_ = false;
    LayerMask mask_ = LayerMask::None();
    std::vector<Box> boxes_;
    // The boxes by the floor cells (x, z) their bounds cover, so a short segment looks at the few
    // near it: cell c holds cellBoxes_[cellStart_[c] .. cellStart_[c + 1]).
    Vec2 gridOrigin_{0.0f};
    float cellSize_ = 1.0f;
    int cellsX_ = 0, cellsZ_ = 0;
    std::vector<std::uint32_t> cellStart_, cellBoxes_;
    std::vector<std::uint32_t> seen_;  // the query that last looked at each box
    std::uint32_t query_ = 0;
    void Index();
    std::vector<float> floors_;  // heights of upward-facing planes
    // Scenery this cannot bound (a plane that is no floor, endless bounds): every segment may meet it.
    bool unbounded_ = false;
};

}  // namespace hw
