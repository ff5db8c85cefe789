#pragma once
// Turning a character about the vertical, worked on the yaw alone: a character's body never
// pitches or rolls, so its facing needs no rotation built from angles and taken apart again.
#include <cmath>

#include "platform/engine/Math.h"

namespace hw::facing {

// The yaw (degrees) a level direction points along: 0 towards +z, 90 towards +x.
inline float YawOf(Vec3 along) {
    return std::atan2(along.x, along.z) * math::kRad2Deg;
}

// `fraction` of the short way from `yaw` towards `along` (a level direction), as blending the
// two upright rotations and normalising turns it: quick at first, never overshooting. Degrees.
inline float TurnTowards(float yaw, Vec3 along, float fraction) {
    const float half = 0.5f * math::DeltaAngle(yaw, YawOf(along)) * math::kDeg2Rad;
    const float t = math::Clamp01(fraction);
    const float turned = 2.0f * std::atan2(t * std::sin(half), (1.0f - t) + t * std::cos(half));
    return yaw + turned * math::kRad2Deg;
}

}  // namespace hw::facing
