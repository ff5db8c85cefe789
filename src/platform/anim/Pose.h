#pragma once
// A pose of a rig: one local rotation per joint (relative to its rest orientation) and the root
// joint's offset from its rest position, in model space. Blending helpers for the animator.
#include <vector>

#include "platform/engine/Math.h"

namespace hw::anim {

struct Pose {
    Vec3 rootOffset{0.0f};
    std::vector<Quat> rotations;

    // Rest pose of a rig with `jointCount` joints: identity rotations, no root offset.
    void Reset(int jointCount);
    int jointCount() const { return static_cast<int>(rotations.size()); }
    Quat& operator[](int joint) { return rotations[static_cast<std::size_t>(joint)]; }
    const Quat& operator[](int joint) const { return rotations[static_cast<std::size_t>(joint)]; }
};

// Weighted average of several poses of one rig (normalised linear blend of the rotations, each
// aligned to the first so opposite signs of one rotation do not cancel).
class PoseAccumulator {
public:
    void Begin(int jointCount);
    void Add(const Pose& pose, float weight);
    float totalWeight() const { return total_; }
    // Writes the average; with nothing added, the rest pose.
    void Finish(Pose& out) const;
    // The same for only the listed joints (and the root offset): the other joints of `out` are
    // left as they are. `out` must have as many joints as were begun.
    void Finish(Pose& out, const std::vector<int>& joints) const;
    // Adds only the listed joints of `pose`, as Add would.
    void Add(const Pose& pose, float weight, const std::vector<int>& joints);

private:
    void AddJoint(std::size_t joint, Quat rotation, float weight);

    std::vector<Vec4> sums_;
    Vec3 root_{0.0f};
    float total_ = 0.0f;
};

// Blends `top` over `base` by `weight`, per joint scaled by `mask` (empty mask: every joint).
void OverridePose(Pose& base, const Pose& top, float weight, const std::vector<float>& mask);
// The same for only the listed joints (and the root offset).
void OverridePose(Pose& base, const Pose& top, float weight, const std::vector<float>& mask,
                  const std::vector<int>& joints);

}  // namespace hw::anim
