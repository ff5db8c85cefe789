/*
 * Keeps a sliding window of how late states arrived and derives from it, afresh on each query, the
 * past tick to draw.
 */
#include "platform/net/PlaybackDelay.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace hw {

namespace {
constexpr double kQuantile = 0.97;  // the share of states that should be here in time
constexpr double kMaxMargin = 6;    // ticks; a worse link gets a hold now and then instead
}  // namespace

PlaybackEstimate EstimatePlayback(std::span<const double> lateness) {
    if (lateness.empty()) return {};
    std::vector<double> spread(lateness.begin(), lateness.end());
    const double base = *std::min_element(spread.begin(), spread.end());
    for (double& s : spread) s -= base;
    // Rounds down: a full window of 180 gives floor(0.97 * 179) = 173, so six values rank above
    // the chosen one, and a single sample gives index 0.
    const auto at = static_cast<std::size_t>(std::floor(kQuantile * static_cast<double>(spread.size() - 1)));
    // Only the element at this rank is needed, so a partial ordering replaces a full sort.
    std::nth_element(spread.begin(), spread.begin() + static_cast<std::ptrdiff_t>(at), spread.end());
    return {base, 1.0 + std::min(spread[at], kMaxMargin)};
}

void PlaybackDelay::Add(double arrivalTick, double stateTick) {
    lateness_.push_back(arrivalTick - stateTick);
    while (lateness_.size() > kWindow) lateness_.pop_front();
}

PlaybackEstimate PlaybackDelay::Estimate() const {
    const std::vector<double> v(lateness_.begin(), lateness_.end());
    return EstimatePlayback(v);
}

double PlaybackDelay::Target(double nowTick) const {
    const PlaybackEstimate e = Estimate();
    // With no samples yet the defaults apply, giving nowTick - 1.
    return nowTick - e.base - e.delay;
}

}  // namespace hw
