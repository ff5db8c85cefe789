#pragma once
// A curve of keys (time, value) joined by straight lines and held flat outside its keys: the ball's
// flight-shaping curves ("curve 1 falls from 1 to 0 over 1.5 s").
#include <vector>

namespace hw {

class Curve {
public:
    struct Key {
        float time = 0.0f;
        float value = 0.0f;
    };

    Curve() = default;
    // Keys are sorted by time; non-finite keys are dropped.
    explicit Curve(std::vector<Key> keys);
    static Curve Linear(float t0, float v0, float t1, float v1) { return Curve({{t0, v0}, {t1, v1}}); }

    // 0 for a curve without keys.
    float Evaluate(float t) const;
    // Time of the last key; 0 without keys.
    float EndTime() const;
    bool empty() const { return keys_.empty(); }
    const std::vector<Key>& keys() const { return keys_; }

private:
    std::vector<Key> keys_;
};

}  // namespace hw
