/*
 * Mixes poses in two ways. A PoseAccumulator runs Begin, then its Add calls, then Finish: weighted
 * rotations are summed as four-vectors and scaled to unit length at the end, and the root offset
 * is divided by the total weight. OverridePose instead pulls one pose toward another in place,
 * under a mask. The versions that take a joint list share the per-joint step with the full ones,
 * so a listed joint comes out the same.
 */
#include "platform/anim/Pose.h"

#include <algorithm>
#include <cmath>

namespace hw::anim {

namespace {
Vec4 AsVec4(Quat q) {
    return Vec4(q.x, q.y, q.z, q.w);
}
Quat FromSum(Vec4 s) {
    const float len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z + s.w * s.w);
    // A sum near zero has no direction, as when no pose reached the joint; identity avoids
    // dividing by it.
    if (len < 1e-8f) return math::Identity();
    // The constructor takes w first, while the vector keeps it last. Dividing by the length also
    // cancels the weights' scale, so they need not add up to 1.
    return Quat(s.w / len, s.x / len, s.y / len, s.z / len);
}
}  // namespace

void Pose::Reset(int jointCount) {
    rootOffset = Vec3(0.0f);
    rotations.assign(static_cast<std::size_t>(std::max(jointCount, 0)), math::Identity());
}

void PoseAccumulator::Begin(int jointCount) {
    sums_.assign(static_cast<std::size_t>(std::max(jointCount, 0)), Vec4(0.0f));
    root_ = Vec3(0.0f);
    total_ = 0.0f;
}

void PoseAccumulator::Add(const Pose& pose, float weight) {
    // The negated test drops NaN weights along with zero and negative ones.
    if (!(weight > 0.0f)) return;
    // With poses of different sizes, only the joints both have are added.
    const std::size_t n = std::min(sums_.size(), pose.rotations.size());
    for (std::size_t j = 0; j < n; ++j) AddJoint(j, pose.rotations[j], weight);
    root_ += weight * pose.rootOffset;
    // Must come after the joints, because AddJoint reads total_ to tell whether an earlier pose
    // has been added.
    total_ += weight;
}

void PoseAccumulator::Add(const Pose& pose, float weight, const std::vector<int>& joints) {
    if (!(weight > 0.0f)) return;
    const std::size_t n = std::min(sums_.size(), pose.rotations.size());
    // A negative index turns into a huge unsigned value and fails this test, so it is skipped.
    for (int j : joints)
        if (static_cast<std::size_t>(j) < n) AddJoint(static_cast<std::size_t>(j), pose.rotations[static_cast<std::size_t>(j)], weight);
    root_ += weight * pose.rootOffset;
    total_ += weight;
}

void PoseAccumulator::AddJoint(std::size_t j, Quat rotation, float weight) {
    Vec4 q = AsVec4(rotation);
    // First contribution sets the hemisphere; later ones follow it.
    if (total_ > 0.0f && glm::dot(q, sums_[j]) < 0.0f) q = -q;
    sums_[j] += weight * q;
}

void PoseAccumulator::Finish(Pose& out) const {
    out.Reset(static_cast<int>(sums_.size()));
    if (total_ <= 0.0f) return;
    for (std::size_t j = 0; j < sums_.size(); ++j) out.rotations[j] = FromSum(sums_[j]);
    // Offsets of 0 and 2 with weights 1 and 3 give 6 / 4 = 1.5.
    out.rootOffset = root_ / total_;
}

void PoseAccumulator::Finish(Pose& out, const std::vector<int>& joints) const {
    for (int j : joints) {
        const auto i = static_cast<std::size_t>(j);
        if (i < sums_.size()) out.rotations[i] = total_ > 0.0f ? FromSum(sums_[i]) : math::Identity();
    }
    out.rootOffset = total_ > 0.0f ? root_ / total_ : Vec3(0.0f);
}

namespace {
void OverrideJoint(Pose& base, const Pose& top, float w, const std::vector<float>& mask, std::size_t j) {
    // An empty mask means full effect, but a joint beyond the end of a filled mask gets none. With
    // mask {1, 0.5} and w = 0.5, joint 1 moves a quarter of the way and joint 2 stays put.
    const float m = j < mask.size() ? math::Clamp01(mask[j]) : (mask.empty() ? 1.0f : 0.0f);
    if (m > 0.0f) base.rotations[j] = math::Lerp(base.rotations[j], top.rotations[j], w * m);
}
void OverrideRoot(Pose& base, const Pose& top, float w, const std::vector<float>& mask) {
    // The root offset has no mask entry of its own and follows that of joint 0.
    const float rootMask = mask.empty() ? 1.0f : math::Clamp01(mask[0]);
    base.rootOffset = math::LerpUnclamped(base.rootOffset, top.rootOffset, w * rootMask);
}
}  // namespace

void OverridePose(Pose& base, const Pose& top, float weight, const std::vector<float>& mask) {
    const float w = math::Clamp01(weight);
    if (w <= 0.0f) return;
    const std::size_t n = std::min(base.rotations.size(), top.rotations.size());
    for (std::size_t j = 0; j < n; ++j) OverrideJoint(base, top, w, mask, j);
    OverrideRoot(base, top, w, mask);
}

void OverridePose(Pose& base, const Pose& top, float weight, const std::vector<float>& mask,
                  const std::vector<int>& joints) {
    const float w = math::Clamp01(weight);
    if (w <= 0.0f) return;
    const std::size_t n = std::min(base.rotations.size(), top.rotations.size());
    for (int j : joints)
        if (static_cast<std::size_t>(j) < n) OverrideJoint(base, top, w, mask, static_cast<std::size_t>(j));
    // Runs whether or not the root joint is listed, so the offset matches the full version.
    OverrideRoot(base, top, w, mask);
}

}  // namespace hw::anim
