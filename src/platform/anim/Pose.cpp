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
    if (len < 1e-8f) return math::Identity();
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
    if (!(weight > 0.0f)) return;
    const std::size_t n = std::min(sums_.size(), pose.rotations.size());
    for (std::size_t j = 0; j < n; ++j) {
        Vec4 q = AsVec4(pose.rotations[j]);
        // First contribution sets the hemisphere; later ones follow it.
        if (total_ > 0.0f && glm::dot(q, sums_[j]) < 0.0f) q = -q;
        sums_[j] += weight * q;
    }
    root_ += weight * pose.rootOffset;
    total_ += weight;
}

void PoseAccumulator::Finish(Pose& out) const {
    out.Reset(static_cast<int>(sums_.size()));
    if (total_ <= 0.0f) return;
    for (std::size_t j = 0; j < sums_.size(); ++j) out.rotations[j] = FromSum(sums_[j]);
    out.rootOffset = root_ / total_;
}

void OverridePose(Pose& base, const Pose& top, float weight, const std::vector<float>& mask) {
    const float w = math::Clamp01(weight);
    if (w <= 0.0f) return;
    const std::size_t n = std::min(base.rotations.size(), top.rotations.size());
    for (std::size_t j = 0; j < n; ++j) {
        const float m = j < mask.size() ? math::Clamp01(mask[j]) : (mask.empty() ? 1.0f : 0.0f);
        if (m > 0.0f) base.rotations[j] = math::Lerp(base.rotations[j], top.rotations[j], w * m);
    }
    const float rootMask = mask.empty() ? 1.0f : math::Clamp01(mask[0]);
    base.rootOffset = math::LerpUnclamped(base.rootOffset, top.rootOffset, w * rootMask);
}

}  // namespace hw::anim
