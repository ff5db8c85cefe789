/*
 * Expands a 64-bit seed into four 32-bit state words and turns them into numbers, points and
 * colours. Every draw goes through NextU32, which advances the state, so a result depends on the
 * seed and on the number and order of earlier calls. HsvToRgb is pure and touches no state.
 */
#include "platform/engine/Random.h"

#include <cmath>

namespace hw {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::uint32_t Rotl(std::uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}
}  // namespace

void Random::SetSeed(std::uint64_t seed) {
    // SplitMix steps x before mixing it, so seed 0 works too: the two outputs cannot both be zero,
    // a state NextU32 would never leave.
    std::uint64_t x = seed;
    for (int i = 0; i < 4; i += 2) {
        std::uint64_t v = SplitMix(x);
        s_[i] = static_cast<std::uint32_t>(v);
        s_[i + 1] = static_cast<std::uint32_t>(v >> 32);
    }
}

// xoshiro128**: small, fast and identical on every platform, so a seed replays a match.
std::uint32_t Random::NextU32() {
    const std::uint32_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    return result;
}

float Random::value() {
    // The top 24 bits fit a float exactly, and the largest, 16777215, scales to 1.
    return static_cast<float>(NextU32() >> 8) * (1.0f / 16777215.0f);
}

float Random::Range(float a, float b) {
    return a + (b - a) * value();
}

int Random::Range(int a, int b) {
    if (b <= a) return a;
    // Widened first, since b - a can overflow an int. The product's high half stays below span:
    // Range(3, 7) with a draw of 0x80000000 picks 2 and returns 5.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    const std::uint64_t pick = (static_cast<std::uint64_t>(NextU32()) * span) >> 32;
    return static_cast<int>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(pick));
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        Vec2 p(Range(-1.f, 1.f), Range(-1.f, 1.f));
        if (p.x * p.x + p.y * p.y <= 1.f) return p;
    }
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        Vec3 p(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.f) return p;
    }
}

Vec3 Random::onUnitSphere() {
    for (;;) {
        Vec3 p = insideUnitSphere();
        float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        // Redraws points so near the centre that dividing by their length would be imprecise.
        if (len > 1e-4f) return p / len;
    }
}

Vec4 Random::ColorHSV(float hueMin, float hueMax, float satMin, float satMax, float valMin, float valMax,
                      float alphaMin, float alphaMax) {
    const float h = Range(hueMin, hueMax);
    const float s = Range(satMin, satMax);
    const float v = Range(valMin, valMax);
    const float a = Range(alphaMin, alphaMax);
    return Vec4(HsvToRgb(h, s, v), a);
}

Vec3 HsvToRgb(float h, float s, float v) {
    // Hue wraps, so 1.25 acts as 0.25; with s = v = 1 that gives hp 1.5, x 0.5 and rgb (0.5, 1,
    // 0).
    h = h - std::floor(h);
    const float c = v * s;
    const float hp = h * 6.f;
    const float x = c * (1.f - std::fabs(std::fmod(hp, 2.f) - 1.f));
    Vec3 rgb(0);
    if (hp < 1)
        rgb = {c, x, 0};
    else if (hp < 2)
        rgb = {x, c, 0};
    else if (hp < 3)
        rgb = {0, c, x};
    else if (hp < 4)
        rgb = {0, x, c};
    else if (hp < 5)
        rgb = {x, 0, c};
    else
        rgb = {c, 0, x};
    return rgb + Vec3(v - c);
}

}  // namespace hw
