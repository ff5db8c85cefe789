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
    std::vector<float> floors_;  // heights of upward-facing planes
    bool unlevelPlane_ = false;  // a plane that is no floor: every segment may meet it
};

}  // namespace hw
