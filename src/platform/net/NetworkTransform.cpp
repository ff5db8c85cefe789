#include "platform/net/NetworkTransform.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace hw {

namespace {
constexpr std::size_t kMaxSamples = 32;
// How far past the newest snapshot a proxy guesses (a lost bundle or two) before it holds.
constexpr double kMaxExtrapolationTicks = 2;
// States come every tick while an object moves; a longer gap means it stood still until just
// before the newer one, so it holds rather than creeping across the gap.
constexpr double kStillGapTicks = 4;

float YawOf(const Quat& q) {
    const Vec3 f = q * Vec3(0, 0, 1);
    return glm::degrees(std::atan2(f.x, f.z));
}
}  // namespace

void NetworkTransform::Teleport(Vec3 position, std::optional<Quat> newRotation) {
    if (newRotation)
        transform().SetPositionAndRotation(position, *newRotation);
    else
        transform().SetPosition(position);
    teleport_ = static_cast<std::uint8_t>((teleport_ + 1) & 3);
}

void NetworkTransform::Capture(ObjectSnapshot& s, double now) {
    const Transform& t = transform();
    s.layout = Layout();
    const Vec3 p = t.position();
    s.SetPosition(p);
    if (rotation == RotationSync::Yaw) s.SetYaw(YawOf(t.rotation()));
    if (rotation == RotationSync::Full) s.SetRotation(t.rotation());
    if (syncVelocity) {
        if (body)
            velocity_ = body->Velocity();
        else if (lastCaptureAt_ >= 0 && now > lastCaptureAt_)
            velocity_ = (p - lastPosition_) / static_cast<float>(now - lastCaptureAt_);
        s.SetVelocity(velocity_);
    }
    lastPosition_ = p;
    lastCaptureAt_ = now;
    s.teleport = teleport_;
}

void NetworkTransform::Receive(const ObjectSnapshot& s, double tick) {
    if (!s.layout.position) return;
    Sample sample{tick, s.Position(), s.Rotation(), s.Velocity()};
    if (s.layout.rotation == RotationSync::None) sample.rotation = transform().rotation();
    const bool jumped = hasReceived_ && s.teleport != teleport_;
    teleport_ = s.teleport;
    velocity_ = sample.velocity;
    latest_ = sample;
    if (jumped || !hasReceived_) {
        samples_.clear();
        Apply(sample);
    }
    hasReceived_ = true;
    while (!samples_.empty() && samples_.back().tick >= tick) samples_.pop_back();
    if (!samples_.empty() && tick - samples_.back().tick > kStillGapTicks) {
        Sample still = samples_.back();
        still.tick = tick - 1;
        still.velocity = Vec3(0);
        samples_.push_back(still);
    }
    samples_.push_back(sample);
    while (samples_.size() > kMaxSamples) samples_.pop_front();
}

void NetworkTransform::Interpolate(double tick) {
    if (samples_.empty()) return;
    while (samples_.size() > 2 && samples_[1].tick <= tick) samples_.pop_front();
    const Sample& a = samples_.front();
    if (samples_.size() == 1 || tick <= a.tick) return Hold(a, tick);
    const Sample& b = samples_[1];
    if (tick >= b.tick) return Extrapolate(a, b, tick);
    const float t = static_cast<float>((tick - a.tick) / (b.tick - a.tick));
    Apply(Sample{tick, glm::mix(a.position, b.position, t), math::Slerp(a.rotation, b.rotation, t),
                 glm::mix(a.velocity, b.velocity, t)});
}

// Before a sample: show it; past the newest, with no earlier one to judge its motion by: hold,
// or a short guess along its synced velocity.
void NetworkTransform::Hold(const Sample& sample, double tick) {
    Sample s = sample;
    if (syncVelocity && tick > s.tick)
        s.position += s.velocity * static_cast<float>(std::min(tick - s.tick, kMaxExtrapolationTicks) / 60.0);
    Apply(s);
}

// Past the newest sample `b`: carries on as it moved from `a` (or along its synced velocity) for
// a few ticks, as over a lost bundle; then, no newer state having come, it stopped there: ease back
// to it and hold. (A standing object sends nothing, so a stop and a loss look alike at first.)
void NetworkTransform::Extrapolate(const Sample& a, const Sample& b, double tick) {
    if (syncVelocity) return Hold(b, tick);
    const double past = tick - b.tick;
    const double ahead = past <= kMaxExtrapolationTicks ? past : std::max(0.0, 2 * kMaxExtrapolationTicks - past);
    const float t = static_cast<float>(ahead / (b.tick - a.tick));
    Sample s = b;
    s.position = b.position + (b.position - a.position) * t;
    Apply(s);
}

void NetworkTransform::AuthorityChanged(bool local, double tick) {
    samples_.clear();
    if (local) {
        // Continue from the newest state the old authority sent.
        if (hasReceived_) Apply(latest_);
        if (body) {
            body->SetSimulated(true);
            body->SetVelocity(latest_.velocity);
        }
        lastCaptureAt_ = -1;
    } else {
        if (body) body->SetSimulated(false);
        samples_.push_back(Sample{tick, transform().position(), transform().rotation(), velocity_});
    }
}

void NetworkTransform::Apply(const Sample& s) {
    if (rotation == RotationSync::None)
        transform().SetPosition(s.position);
    else
        transform().SetPositionAndRotation(s.position, s.rotation);
}

}  // namespace hw
