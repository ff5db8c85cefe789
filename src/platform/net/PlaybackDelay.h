#pragma once
// How far in the past proxies are drawn. States carry the tick their sender made them on the
// relay's clock, so they are evenly spaced however their upload was delayed; what is left is how
// late each arrives here. The estimator keeps the recent lateness of the newest states: the least
// of it is the link's base, the spread above it its jitter. Proxies are drawn one tick (the gap
// between states) plus a high quantile of that jitter behind the base, so nearly every state is
// here before it is needed, and no later than that.
#include <cstddef>
#include <deque>
#include <span>

namespace hw {

struct PlaybackEstimate {
    double base = 0;   // the least lateness seen, ticks
    double delay = 1;  // drawn this many ticks behind base: one tick plus the jitter margin
};

// From the lateness (arrival tick minus state tick) of recent states, oldest first.
PlaybackEstimate EstimatePlayback(std::span<const double> lateness);

class PlaybackDelay {
public:
    static constexpr std::size_t kWindow = 180;  // states remembered: three seconds at 60 Hz

    // A state made at `stateTick` arrived at `arrivalTick` on this client's clock.
    void Add(double arrivalTick, double stateTick);
    void Reset() { lateness_.clear(); }
    bool Ready() const { return !lateness_.empty(); }
    PlaybackEstimate Estimate() const;
    // The state tick proxies should show at `nowTick`.
    double Target(double nowTick) const;

private:
    std::deque<double> lateness_;
};

}  // namespace hw
