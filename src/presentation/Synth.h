#pragma once
// The small signal kit our sounds and music are made with: a seeded noise source, resonant
// filters, envelopes and a few voices. Everything is plain arithmetic on float buffers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace hw::synth {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

// xorshift64*: the same sound every run for the same seed.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    // White noise in [-1, 1).
    float White() { return static_cast<float>(Unit() * 2.0 - 1.0); }

private:
    std::uint64_t state_;
};

// A two-pole resonant filter (the usual audio cookbook forms); its centre may move per sample.
class Biquad {
public:
    enum class Kind { LowPass, HighPass, BandPass };
    Biquad(Kind kind, double rate) : kind_(kind), rate_(rate) {}
    void Set(double frequency, double q) {
        frequency = std::clamp(frequency, 10.0, rate_ * 0.45);
        const double w = kTwoPi * frequency / rate_;
        const double alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        double b0 = 0, b1 = 0, b2 = 0;
        switch (kind_) {
            case Kind::LowPass:
                b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
                break;
            case Kind::HighPass:
                b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
                break;
            case Kind::BandPass:
                b0 = alpha, b1 = 0, b2 = -alpha;
                break;
        }
        const double a0 = 1 + alpha;
        b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0;
        a1_ = -2 * c / a0, a2_ = (1 - alpha) / a0;
    }
    float operator()(float x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
        return static_cast<float>(y);
    }

private:
    Kind kind_;
    double rate_;
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

inline Biquad LowPass(double rate, double f, double q = 0.707) {
    Biquad b(Biquad::Kind::LowPass, rate);
    b.Set(f, q);
    return b;
}
inline Biquad HighPass(double rate, double f, double q = 0.707) {
    Biquad b(Biquad::Kind::HighPass, rate);
    b.Set(f, q);
    return b;
}
inline Biquad BandPass(double rate, double f, double q) {
    Biquad b(Biquad::Kind::BandPass, rate);
    b.Set(f, q);
    return b;
}

// Rises over `attack` seconds, then falls away exponentially with time constant `decay`.
inline double Strike(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}
// A smooth bump that is 0 at `start` and `end` and 1 in the middle part (raised-cosine edges).
inline double Swell(double t, double start, double end, double edge) {
    if (t <= start || t >= end) return 0;
    const double in = std::min(1.0, (t - start) / edge);
    const double out = std::min(1.0, (end - t) / edge);
    const double m = std::min(in, out);
    return 0.5 - 0.5 * std::cos(kPi * m);
}

// Scales a buffer so its loudest sample is `peak`.
inline void Normalise(std::vector<float>& s, float peak) {
    float top = 0;
    for (float v : s) top = std::max(top, std::abs(v));
    if (top <= 0) return;
    const float k = peak / top;
    for (float& v : s) v *= k;
}

// Adds `src` into `dst` from sample `at` on, scaled.
inline void MixInto(std::vector<float>& dst, const std::vector<float>& src, std::size_t at, float gain) {
    for (std::size_t i = 0; i < src.size() && at + i < dst.size(); ++i) dst[at + i] += src[i] * gain;
}

}  // namespace hw::synth
