#pragma once
// Puts the animator's pose on the drawn character. The animation rig and the drawn body have
// their own skeletons (joint names, bone lengths, the arms' rest angle differ), so the pose goes
// over as model-space orientations: each drawn joint turns the way its rig joint turns, from its
// own rest. The arms then reach for the rig's wrists, and the hands take the rig hands' very
// orientation, so the drawn palms are where the held ball is (the ball anchor follows the rig's
// hands).
//
// The joint mapping is built once per body; applying it allocates nothing after the first frame.
#include <string_view>
#include <vector>


#include "platform/anim/Rig.h"
#include "platform/render/Geometry.h"

namespace hw::anim {
class Animator;
}

namespace hw::render {

class CharacterModel;

class CharacterPose {
public:
    // The rig joint that drives a drawn joint ("RightElbow" -> "LowerArmR"); "" for none.
    static std::string_view RigJointFor(std::string_view modelJoint);

    // Drawn joints whose rig joint is missing keep their rest pose.
    CharacterPose(const anim::Rig& rig, const CharacterModel& model);

    // Poses `model` (the one the mapping was built for) from the rig's model-space joints `xf`
    // and the pose's root offset (the crouch, a dunk's flight).
    void Apply(const std::vector<anim::JointTransform>& xf, const glm::vec3& rootOffset,
               CharacterModel& model);
    // The animator's current pose; nothing changes when its rig is not the one mapped.
    void Apply(const anim::Animator& animator, CharacterModel& model);

    int mappedJoints() const;

private:
    struct Arm {
        int shoulder, elbow, hand;        // drawn joints
        int rigUpper, rigLower, rigHand;  // rig joints
    };
    void ReachArm(const Arm& arm, const std::vector<anim::JointTransform>& xf, CharacterModel& model);

    int rigJoints_;
    std::vector<int> rigOf_;  // per drawn joint: its rig joint or -1
    // Per drawn joint: the orientation it has when its rig joint is at rest, in model space.
    std::vector<glm::quat> bind_;
    std::vector<Arm> arms_;
    std::vector<glm::quat> world_;          // scratch: posed orientations in model space
    std::vector<glm::mat4> joints_;         // scratch: posed joint matrices
    std::vector<anim::JointTransform> xf_;  // scratch: the animator's joints
};

}  // namespace hw::render
