#pragma once
// Camera shake: one-shot shakes (a catch, a tackle, a dunk) that fade in, fade out and add up.
// The owner calls Update with the frame time and applies the offsets to its camera: the position
// offset in the camera's own frame (metres), the rotation offset as Euler degrees on top of the
// camera's rotation (math::FromEuler). Deterministic: the noise of every shake comes from a seed.
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Random.h"

namespace hw {

struct ShakeOffset {
    Vec3 position{0.f};  // metres, camera frame
    Vec3 rotation{0.f};  // Euler degrees: pitch (x), yaw (y), roll (z)
};

struct ShakeParams {
    // Peak strength: rotation up to magnitude x rotationInfluence degrees, position up to
    // magnitude x positionInfluence metres.
    float magnitude = 1.f;
    float roughness = 10.f;  // noise cells per second: low is a sway, high a rattle
    float fadeInSeconds = 0.f;
    float fadeOutSeconds = 1.f;
    Vec3 positionInfluence{0.15f};
    Vec3 rotationInfluence{1.f};
};

// One shake: smooth noise per axis under a fade-in, fade-out envelope. Its noise is 0 at its
// start, so every shake starts from rest; it is exactly 0 from fade-in + fade-out on.
class ShakeInstance {
public:
    ShakeInstance(const ShakeParams& params, std::uint32_t noiseSeed);

    // Advances the shake by `dt` seconds and returns its offset at the new age.
    ShakeOffset Advance(float dt);
    // Envelope at the current age, in [0, 1].
    float Amplitude() const;
    bool finished() const { return age_ >= duration_; }
    float age() const { return age_; }
    float duration() const { return duration_; }

private:
    float Noise(int axis, float x) const;

    ShakeParams params_;
    std::uint32_t seed_;
    float duration_;
    float age_ = 0.f;
};

class CameraShaker {
public:
    explicit CameraShaker(std::uint64_t seed = 1) : random_(seed) {}

    // Starts a shake (seconds for the fades; negative or non-finite values count as 0). A shake
    // whose fades sum to 0 does nothing. Ignored while the shaker is disabled.
    void ShakeOnce(float magnitude, float roughness, float fadeInSeconds, float fadeOutSeconds);
    void ShakeOnce(const ShakeParams& params);
    // Adds a prepared shake as it is (its own seed and age).
    void Add(const ShakeInstance& shake);

    // Advances every shake by `dt` seconds; returns their summed offset and drops finished ones.
    const ShakeOffset& Update(float dt);
    const ShakeOffset& offset() const { return offset_; }
    std::size_t ActiveShakes() const { return shakes_.size(); }

    // A disabled shaker (a bot's camera) drops its shakes, ignores new ones and stays at rest.
    void SetEnabled(bool enabled);
    bool enabled() const { return enabled_; }
    void Clear();

private:
    Random random_;
    std::vector<ShakeInstance> shakes_;
    ShakeOffset offset_;
    bool enabled_ = true;
};

}  // namespace hw
