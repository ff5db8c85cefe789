/*
 * Carries an animation pose onto a character that has its own skeleton and proportions. The
 * constructor resolves which rig joint drives each drawn joint and which orientation that joint
 * has when the rig is at rest. Apply then walks the joints in index order, turning model-space
 * orientations into rotations local to the parent, and ReachArm corrects both arms so the wrists
 * meet the rig's. The steps share world_, the posed orientation per drawn joint: the main loop
 * fills it, and ReachArm reads it and rewrites the shoulder and elbow entries.
 */
#include "scene/models/CharacterPose.h"

#include <algorithm>
#include <cmath>
#include <utility>


#include "platform/anim/Animator.h"
#include "scene/models/CharacterModel.h"

namespace hw::render {

namespace {

// Drawn joint first, rig joint second. A joint without a row, such as Root or BallAnchor, is not
// driven and follows its parent at rest.
constexpr std::pair<std::string_view, std::string_view> kJointMap[] = {
    {"Hips", "Hips"},
    {"Spine", "Spine"},
    {"Chest", "Chest"},
    {"Neck", "Neck"},
    {"Head", "Head"},
    {"LeftShoulder", "UpperArmL"},
    {"LeftElbow", "LowerArmL"},
    {"LeftHand", "HandL"},
    {"RightShoulder", "UpperArmR"},
    {"RightElbow", "LowerArmR"},
    {"RightHand", "HandR"},
    {"LeftHip", "UpperLegL"},
    {"LeftKnee", "LowerLegL"},
    {"LeftFoot", "FootL"},
    {"RightHip", "UpperLegR"},
    {"RightKnee", "LowerLegR"},
    {"RightFoot", "FootR"},
};

glm::vec3 PositionOf(const glm::mat4& m) {
    return glm::vec3(m[3]);
}

// Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN, hence
// the clamp. Neither vector may have zero length.
float AngleBetween(const glm::vec3& a, const glm::vec3& b) {
    return std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f));
}

}  // namespace

std::string_view CharacterPose::RigJointFor(std::string_view modelJoint) {
    for (const auto& [model, rig] : kJointMap)
        if (model == modelJoint) return rig;
    return {};
}

CharacterPose::CharacterPose(const anim::Rig& rig, const CharacterModel& model)
    : rigJoints_(rig.jointCount()) {
    const auto n = std::size_t(model.JointCount());
    rigOf_.resize(n, -1);
    bind_.resize(n);
    world_.resize(n);
    std::vector<glm::quat> restWorld(n);
    // Parents must come before their children in the model's joint order, since each rest
    // orientation builds on the parent's finished one.
    for (int j = 0; j < model.JointCount(); ++j) {
        const auto i = std::size_t(j);
        const std::string_view name = RigJointFor(model.JointName(j));
        rigOf_[i] = name.empty() ? -1 : rig.FindJoint(name);
        const int parent = model.JointParent(j);
        restWorld[i] =
            (parent < 0 ? glm::quat(1, 0, 0, 0) : restWorld[std::size_t(parent)]) * model.JointRest(j);
        // The ball is placed off the rig hand's palm: the drawn hand keeps that frame exactly.
        const bool hand = name == "HandL" || name == "HandR";
        bind_[i] = hand ? glm::quat(1, 0, 0, 0) : restWorld[i];
    }
    for (const char* side : {"Left", "Right"}) {
        const std::string s = side;
        Arm arm{model.FindJoint(s + "Shoulder"),
                model.FindJoint(s + "Elbow"),
                model.FindJoint(s + "Hand"),
                -1,
                -1,
                -1};
        // An arm enters arms_ only with all three joints present on both skeletons, so ReachArm
        // can index without checks.
        if (arm.shoulder < 0 || arm.elbow < 0 || arm.hand < 0) continue;
        arm.rigUpper = rigOf_[std::size_t(arm.shoulder)];
        arm.rigLower = rigOf_[std::size_t(arm.elbow)];
        arm.rigHand = rigOf_[std::size_t(arm.hand)];
        if (arm.rigUpper >= 0 && arm.rigLower >= 0 && arm.rigHand >= 0) arms_.push_back(arm);
    }
}

int CharacterPose::mappedJoints() const {
    return int(std::count_if(rigOf_.begin(), rigOf_.end(), [](int r) { return r >= 0; }));
}

void CharacterPose::Apply(const anim::Animator& animator, CharacterModel& model) {
    const anim::Rig* rig = animator.rig();
    if (!rig || rig->jointCount() != rigJoints_) return;
    animator.ModelSpace(xf_);
    Apply(xf_, animator.pose().rootOffset, model);
}

void CharacterPose::Apply(const std::vector<anim::JointTransform>& xf, const glm::vec3& rootOffset,
                          CharacterModel& model) {
    // The sizes must match those seen at construction, because the stored indices are used
    // unchecked below; otherwise the model keeps its pose.
    if (int(xf.size()) != rigJoints_ || model.JointCount() != int(rigOf_.size())) return;
    for (int j = 0; j < model.JointCount(); ++j) {
        const auto i = std::size_t(j);
        const int parent = model.JointParent(j);
        const glm::quat parentWorld = parent < 0 ? glm::quat(1, 0, 0, 0) : world_[std::size_t(parent)];
        // A driven joint turns from its own rest as the rig joint turns from the rig's (whose rest
        // orientations are all identity); the others keep their rest under their parent.
        world_[i] = rigOf_[i] >= 0 ? xf[std::size_t(rigOf_[i])].rotation * bind_[i]
                                   : parentWorld * model.JointRest(j);
        // A joint's world orientation is parent * rest * pose, so the pose is found by undoing the
        // parent and then the rest.
        model.SetJointRotation(
            j, glm::normalize(glm::inverse(model.JointRest(j)) * glm::inverse(parentWorld) * world_[i]));
    }
    model.SetRootOffset(rootOffset);
    // The arms come last, since they are measured from the joints posed above.
    for (const Arm& arm : arms_) ReachArm(arm, xf, model);
}

// The drawn arm is shorter and its shoulder sits elsewhere: bend the elbow to the rig wrist's
// distance, then swing the shoulder onto it. The hand keeps the rig hand's orientation.
void CharacterPose::ReachArm(const Arm& arm, const std::vector<anim::JointTransform>& xf,
                             CharacterModel& model) {
    model.JointWorlds(glm::mat4(1.0f), joints_);
    const glm::vec3 s = PositionOf(joints_[std::size_t(arm.shoulder)]);
    const glm::vec3 e = PositionOf(joints_[std::size_t(arm.elbow)]);
    const glm::vec3 h = PositionOf(joints_[std::size_t(arm.hand)]);
    const glm::vec3 target = xf[std::size_t(arm.rigHand)].position;
    const float upper = glm::distance(s, e), lower = glm::distance(e, h);
    if (upper < 1e-4f || lower < 1e-4f || glm::distance(s, target) < 1e-4f) return;
    // Keeps the distance one that a triangle with these two sides can have. With bones of 0.30 and
    // 0.25 it stays within 0.0501 to 0.5499, so a target farther away leaves the arm almost
    // straight, pointing at it.
    const float reach =
        std::clamp(glm::distance(s, target), std::abs(upper - lower) + 1e-4f, upper + lower - 1e-4f);

    glm::quat& ws = world_[std::size_t(arm.shoulder)];
    glm::quat& we = world_[std::size_t(arm.elbow)];
    // The bend plane: the arm's own, else the rig's, else a forward elbow.
    glm::vec3 axis = glm::cross(h - e, s - e);
    if (glm::length(axis) < 1e-5f) {
        const glm::vec3 ru = xf[std::size_t(arm.rigUpper)].position,
                        rl = xf[std::size_t(arm.rigLower)].position;
        axis = glm::cross(target - rl, ru - rl);
    }
    if (glm::length(axis) < 1e-5f) axis = ws * glm::vec3(-1, 0, 0);
    axis = glm::normalize(axis);
    const float bendNow = AngleBetween(s - e, h - e);
    // Law of cosines for the elbow's inner angle: bones of 0.30 and 0.25 with a reach of 0.50 give
    // acos(-0.65), about 130 degrees.
    const float bendWanted = std::acos(
        std::clamp((upper * upper + lower * lower - reach * reach) / (2.0f * upper * lower), -1.0f, 1.0f));
    // The axis runs from forearm towards upper arm, so a positive angle closes the elbow and a
    // negative one opens it.
    const glm::quat bend = glm::angleAxis(bendNow - bendWanted, axis);
    const glm::vec3 wrist = e + bend * (h - e);
    const glm::quat swing = glm::rotation(glm::normalize(wrist - s), glm::normalize(target - s));
    // The swing carries the whole arm, so the elbow takes it on top of its own bend. Both are
    // references into world_, and the local rotations below rely on the updated values.
    ws = glm::normalize(swing * ws);
    we = glm::normalize(swing * bend * we);

    const glm::quat chest = world_[std::size_t(model.JointParent(arm.shoulder))];
    model.SetJointRotation(arm.shoulder,
                           glm::inverse(model.JointRest(arm.shoulder)) * glm::inverse(chest) * ws);
    model.SetJointRotation(arm.elbow, glm::inverse(model.JointRest(arm.elbow)) * glm::inverse(ws) * we);
    // The hand's world orientation was not changed, so recomputing its local rotation cancels what
    // the forearm's turn would add.
    model.SetJointRotation(
        arm.hand, glm::inverse(model.JointRest(arm.hand)) * glm::inverse(we) * world_[std::size_t(arm.hand)]);
}

}  // namespace hw::render
