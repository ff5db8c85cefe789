/*
 * Keeps a skeleton as a flat list in which parents come before their children, and turns local
 * poses into model-space transforms. AddJoint enforces that order, which lets ModelSpace place the
 * joints in one forward pass, each from its parent's finished entry in the output. ChainsTo picks
 * the joints that the partial ModelSpace needs to place given ends. MakeHumanoidRig builds its
 * skeleton through the same AddJoint calls.
 */
#include "platform/anim/Rig.h"

#include <stdexcept>

namespace hw::anim {

int Rig::AddJoint(std::string name, int parent, Vec3 restOffset) {
    if (FindJoint(name) >= 0) throw std::invalid_argument("Rig: duplicate joint " + name);
    // The new joint's own index would be jointCount(), so it can be neither its own parent nor the
    // child of a later one.
    if (parent < -1 || parent >= jointCount())
        throw std::invalid_argument("Rig: joint " + name + " needs an earlier parent");
    joints_.push_back(Joint{std::move(name), parent, restOffset});
    return jointCount() - 1;
}

int Rig::FindJoint(std::string_view name) const {
    for (std::size_t i = 0; i < joints_.size(); ++i)
        if (joints_[i].name == name) return static_cast<int>(i);
    return -1;
}

void Rig::PlaceJoint(const Pose& pose, std::size_t i, std::vector<JointTransform>& out) const {
    const Joint& j = joints_[i];
    const Quat local = i < pose.rotations.size() ? pose.rotations[i] : math::Identity();
    if (j.parent < 0) {
        // Only a joint without a parent takes the pose's root offset; the others inherit it
        // through their parent's position.
        out[i].position = j.restOffset + pose.rootOffset;
        out[i].rotation = local;
    } else {
        const JointTransform& p = out[static_cast<std::size_t>(j.parent)];
        // The rest offset lies in the parent's frame, so the parent's rotation swings it. An
        // unturned parent at (0, 1, 0) with offset (0, 0.12, 0) gives (0, 1.12, 0).
        out[i].position = p.position + p.rotation * j.restOffset;
        // Normalising at each step keeps rounding error from building up along a long chain.
        out[i].rotation = glm::normalize(p.rotation * local);
    }
}

void Rig::ModelSpace(const Pose& pose, std::vector<JointTransform>& out) const {
    out.resize(joints_.size());
    for (std::size_t i = 0; i < joints_.size(); ++i) PlaceJoint(pose, i, out);
}

void Rig::ModelSpace(const Pose& pose, std::vector<JointTransform>& out, const std::vector<int>& joints) const {
    // Resizing keeps existing entries, so the unlisted joints still hold their values from an
    // earlier call.
    out.resize(joints_.size());
    for (int i : joints)
        if (i >= 0 && i < jointCount()) PlaceJoint(pose, static_cast<std::size_t>(i), out);
}

std::vector<int> Rig::ChainsTo(const std::vector<int>& ends) const {
    std::vector<bool> needed(joints_.size(), false);
    // Climbs from each end to the root and stops at a joint already marked, since its ancestors
    // were marked with it. Shared parts of chains are walked once, and a bad index never enters
    // the loop.
    for (int e : ends)
        for (int j = e; j >= 0 && j < jointCount() && !needed[static_cast<std::size_t>(j)];
             j = joints_[static_cast<std::size_t>(j)].parent)
            needed[static_cast<std::size_t>(j)] = true;
    std::vector<int> chain;
    // Collecting in index order puts parents first and drops duplicates. For HandL (8) in the
    // humanoid rig the result is 0, 1, 2, 5, 6, 7, 8.
    for (int j = 0; j < jointCount(); ++j)
        if (needed[static_cast<std::size_t>(j)]) chain.push_back(j);
    return chain;
}

Pose Rig::RestPose() const {
    Pose p;
    p.Reset(jointCount());
    return p;
}

std::shared_ptr<const Rig> MakeHumanoidRig() {
    using namespace humanoid;
    auto rig = std::make_shared<Rig>();
    // The order of the calls here must match the Humanoid enum, because Index() is used as the
    // joint index and nothing compares the two.
    const int hips = rig->AddJoint("Hips", -1, Vec3(0, kHipHeight, 0));
    const int spine = rig->AddJoint("Spine", hips, Vec3(0, 0.12f, 0));
    const int chest = rig->AddJoint("Chest", spine, Vec3(0, 0.20f, 0));
    const int neck = rig->AddJoint("Neck", chest, Vec3(0, 0.22f, 0));
    rig->AddJoint("Head", neck, Vec3(0, 0.08f, 0));
    // Arms: a short collar bone out from the chest, then the limb hanging straight down.
    auto arm = [&](const char* side, float sx) {
        const int shoulder = rig->AddJoint(std::string("Shoulder") + side, chest, Vec3(sx * 0.06f, 0.17f, 0));
        const int upper = rig->AddJoint(std::string("UpperArm") + side, shoulder, Vec3(sx * 0.14f, 0, 0));
        const int lower = rig->AddJoint(std::string("LowerArm") + side, upper, Vec3(0, -kUpperArm, 0));
        rig->AddJoint(std::string("Hand") + side, lower, Vec3(0, -kForearm, 0));
    };
    // The whole left limb is added before the right one, as the enum lists them.
    arm("L", -1.0f);
    arm("R", 1.0f);
    // The foot joint rests at 1.0 - 0.05 - 0.45 - 0.45 = 0.05 m, just above the ground, so a
    // change to the hip height or a leg length shifts it.
    auto leg = [&](const char* side, float sx) {
        const int upper = rig->AddJoint(std::string("UpperLeg") + side, hips, Vec3(sx * 0.10f, -0.05f, 0));
        const int lower = rig->AddJoint(std::string("LowerLeg") + side, upper, Vec3(0, -kThigh, 0));
        rig->AddJoint(std::string("Foot") + side, lower, Vec3(0, -kShin, 0));
    };
    leg("L", -1.0f);
    leg("R", 1.0f);
    return rig;
}

}  // namespace hw::anim
