/*
 * Turns a list of timed shakes into one camera offset per update. ShakeOnce draws a seed and
 * stores a ShakeInstance; Update ages each instance, sums the offsets and removes those that have
 * run out. Inside an instance, smooth noise sampled at age times roughness is scaled by the
 * magnitude and the fade envelope.
 */
#include "platform/kits/CameraShaker.h"

#include <algorithm>
#include <cmath>

namespace hw {

namespace {

float NonNegative(float v) {
    return std::isfinite(v) && v > 0.f ? v : 0.f;
}

float Finite(float v) {
    return std::isfinite(v) ? v : 0.f;
}

Vec3 Finite(Vec3 v) {
    return math::IsFinite(v) ? v : Vec3(0.f);
}

// A well-mixed 32-bit hash (lowbias32), so neighbouring lattice points get unrelated gradients.
std::uint32_t Hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Gradient in [-1, 1] at an integer lattice point.
float Gradient(std::uint32_t seed, int axis, std::int64_t cell) {
    const std::uint32_t h =
        Hash(seed ^ Hash(static_cast<std::uint32_t>(axis) * 0x9e3779b9U ^ static_cast<std::uint32_t>(cell)));
    // Maps the whole 32-bit range onto the interval: hash 0 gives -1, the largest hash gives 1.
    return static_cast<float>(h) / 2147483647.5f - 1.f;
}

}  // namespace

ShakeInstance::ShakeInstance(const ShakeParams& params, std::uint32_t noiseSeed)
    : params_(params), seed_(noiseSeed) {
    params_.magnitude = Finite(params.magnitude);
    params_.roughness = NonNegative(params.roughness);
    params_.fadeInSeconds = NonNegative(params.fadeInSeconds);
    params_.fadeOutSeconds = NonNegative(params.fadeOutSeconds);
    params_.positionInfluence = Finite(params.positionInfluence);
    params_.rotationInfluence = Finite(params.rotationInfluence);
    // With both fades 0 the duration is 0, so the shake counts as finished at age 0 and Add drops
    // it.
    duration_ = params_.fadeInSeconds + params_.fadeOutSeconds;
}

// 1D gradient noise, 0 at every lattice point, scaled to [-1, 1].
float ShakeInstance::Noise(int axis, float x) const {
    const float cellStart = std::floor(x);
    const auto cell = static_cast<std::int64_t>(cellStart);
    const float f = x - cellStart;
    // The quintic curve has zero slope at 0 and 1, so neighbouring cells join without a kink.
    const float s = f * f * f * (f * (f * 6.f - 15.f) + 10.f);
    const float a = Gradient(seed_, axis, cell) * f;
    const float b = Gradient(seed_, axis, cell + 1) * (f - 1.f);
    // Doubling fills the range: halfway through a cell with gradients 1 and -1, a and b are both
    // 0.5, and the result is 1.
    return 2.f * (a + (b - a) * s);
}

float ShakeInstance::Amplitude() const {
    if (finished()) return 0.f;
    const float in = params_.fadeInSeconds;
    // Being below the fade-in time means it is above 0, so the division is sound. With fades of
    // 0.5 s in and 1 s out, age 0.25 gives 0.5 and age 1 also gives 0.5.
    if (age_ < in) return age_ / in;
    const float out = params_.fadeOutSeconds;
    return out > 0.f ? std::clamp(1.f - (age_ - in) / out, 0.f, 1.f) : 0.f;
}

ShakeOffset ShakeInstance::Advance(float dt) {
    // Capping the age at the duration makes finished() hold exactly at the end; a negative or
    // non-finite dt leaves the age unchanged.
    age_ = std::min(duration_, age_ + NonNegative(dt));
    const float strength = params_.magnitude * Amplitude();
    if (strength == 0.f) return {};
    const float x = age_ * params_.roughness;
    const Vec3 n(Noise(0, x), Noise(1, x), Noise(2, x));
    const Vec3 r(Noise(3, x), Noise(4, x), Noise(5, x));
    return {n * strength * params_.positionInfluence, r * strength * params_.rotationInfluence};
}

void CameraShaker::ShakeOnce(float magnitude, float roughness, float fadeInSeconds, float fadeOutSeconds) {
    ShakeParams p;
    p.magnitude = magnitude;
    p.roughness = roughness;
    p.fadeInSeconds = fadeInSeconds;
    p.fadeOutSeconds = fadeOutSeconds;
    ShakeOnce(p);
}

void CameraShaker::ShakeOnce(const ShakeParams& params) {
    if (!enabled_) return;
    // The seed is drawn even when Add then drops the shake, so such a call still shifts the seeds
    // of later shakes.
    Add(ShakeInstance(params, random_.NextU32()));
}

void CameraShaker::Add(const ShakeInstance& shake) {
    if (!enabled_ || shake.finished()) return;
    shakes_.push_back(shake);
}

const ShakeOffset& CameraShaker::Update(float dt) {
    offset_ = {};
    for (ShakeInstance& s : shakes_) {
        const ShakeOffset o = s.Advance(dt);
        offset_.position += o.position;
        offset_.rotation += o.rotation;
    }
    std::erase_if(shakes_, [](const ShakeInstance& s) { return s.finished(); });
    return offset_;
}

void CameraShaker::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled_) Clear();
}

void CameraShaker::Clear() {
    shakes_.clear();
    offset_ = {};
}

}  // namespace hw
