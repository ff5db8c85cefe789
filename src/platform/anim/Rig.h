#pragma once
// A skeleton: named joints, each with a parent and a rest offset from it. The character's rig is
// a small humanoid whose joints follow the order of `Humanoid`, so pose code can index by name.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/Pose.h"
#include "platform/engine/Math.h"

namespace hw::anim {

struct Joint {
    std::string name;
    int parent = -1;        // -1 for the root; parents always come before their children
    Vec3 restOffset{0.0f};  // from the parent joint in the parent's frame (root: from the model origin)
};

// A joint's place in model space (the character's own frame: y up, z forward, feet at y = 0).
struct JointTransform {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

class Rig {
public:
    // Adds a joint and returns its index; throws std::invalid_argument for a duplicate name or a
    // parent that is not an earlier joint.
    int AddJoint(std::string name, int parent, Vec3 restOffset);

    int jointCount() const { return static_cast<int>(joints_.size()); }
    const Joint& joint(int index) const { return joints_[static_cast<std::size_t>(index)]; }
    // Index of the joint with this name, or -1.
    int FindJoint(std::string_view name) const;

    // Model-space transforms of every joint for `pose` (a pose of another rig size is read as far
    // as it goes; missing joints keep their rest orientation).
    void ModelSpace(const Pose& pose, std::vector<JointTransform>& out) const;
    // The same for only the listed joints, which must come with all their ancestors in rig order
    // (as ChainsTo lists them); `out` holds every joint, the unlisted ones left as they were.
    void ModelSpace(const Pose& pose, std::vector<JointTransform>& out, const std::vector<int>& joints) const;
    // The joints that place `ends` (theirs and every ancestor's) in rig order; unknown indices
    // are left out.
    std::vector<int> ChainsTo(const std::vector<int>& ends) const;
    Pose RestPose() const;
    // Places one joint of `pose` into `out` (sized for every joint) from its parent's entry there,
    // which must be placed already.
    void PlaceJoint(const Pose& pose, std::size_t joint, std::vector<JointTransform>& out) const;

private:

    std::vector<Joint> joints_;
};

// Joint indices of the humanoid rig, in the order MakeHumanoidRig adds them. L is the character's
// left (-x), R its right (+x).
enum class Humanoid : int {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    ShoulderL,
    UpperArmL,
    LowerArmL,
    HandL,
    ShoulderR,
    UpperArmR,
    LowerArmR,
    HandR,
    UpperLegL,
    LowerLegL,
    FootL,
    UpperLegR,
    LowerLegR,
    FootR,
    Count
};
inline constexpr int Index(Humanoid j) {
    return static_cast<int>(j);
}
inline constexpr int kHumanoidJointCount = Index(Humanoid::Count);

// Sizes of the humanoid in metres: about 1.85 tall to the top of the head, hips at 1.0, arms
// hanging at its sides in the rest pose.
namespace humanoid {
inline constexpr float kHipHeight = 1.0f;
inline constexpr float kThigh = 0.45f;
inline constexpr float kShin = 0.45f;
inline constexpr float kUpperArm = 0.30f;
inline constexpr float kForearm = 0.27f;
inline constexpr float kHeadSize = 0.24f;  // from the head joint to the crown
}  // namespace humanoid

std::shared_ptr<const Rig> MakeHumanoidRig();

}  // namespace hw::anim
