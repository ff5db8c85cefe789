/*
 * Sorts and filters keys once at construction, so that evaluation can find its segment by binary
 * search and interpolate.
 */
#include "common/Curve.h"

#include <algorithm>
#include <cmath>

namespace hw {

Curve::Curve(std::vector<Key> keys) : keys_(std::move(keys)) {
    // NaN times would break the ordering that the sort needs.
    std::erase_if(keys_, [](const Key& k) { return !std::isfinite(k.time) || !std::isfinite(k.value); });
    std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

float Curve::Evaluate(float t) const {
    if (keys_.empty()) return 0.0f;
    if (!(t > keys_.front().time)) return keys_.front().value;  // NaN reads the first key too
    if (t >= keys_.back().time) return keys_.back().value;
    // The guards above keep next off the first and past-the-end positions, so next - 1 exists.
    // Keys (0, 1) and (1.5, 0) at t = 0.5 give 1 - 1/3, about 0.67.
    const auto next =
        std::upper_bound(keys_.begin(), keys_.end(), t, [](float v, const Key& k) { return v < k.time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    const float span = b.time - a.time;
    if (span <= 0.0f) return b.value;
    return a.value + (b.value - a.value) * ((t - a.time) / span);
}

float Curve::EndTime() const {
    return keys_.empty() ? 0.0f : keys_.back().time;
}

}  // namespace hw
