#pragma once
// Seeded per-world random numbers with the ranges game code expects.
#include <cstdint>

#include "platform/engine/Math.h"

namespace hw {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { SetSeed(seed); }
    void SetSeed(std::uint64_t seed);

    std::uint32_t NextU32();
    // Uniform in [0, 1], both ends included.
    float value();
    // Both ends included.
    float Range(float a, float b);
    // b excluded; returns a when the range is empty.
    int Range(int a, int b);
    Vec2 insideUnitCircle();
    Vec3 insideUnitSphere();
    Vec3 onUnitSphere();
    // Hue, saturation, value and alpha drawn in their ranges; returns RGBA.
    Vec4 ColorHSV(float hueMin = 0, float hueMax = 1, float satMin = 0, float satMax = 1, float valMin = 0,
                  float valMax = 1, float alphaMin = 1, float alphaMax = 1);

private:
    std::uint32_t s_[4];
};

// HSV in [0,1] to RGB.
Vec3 HsvToRgb(float h, float s, float v);

}  // namespace hw
