/*
 * Evaluates a clip at a running normalised time that counts whole loops, so 2.25 is a quarter into
 * the third pass. Phase folds that time into the clip for poses, curves and windows, while root
 * motion keeps the loop count so that travel adds up. Events are kept sorted beside a matching
 * list of phases. The keyframe helpers turn key lists into functions that a clip can take as its
 * pose or root path.
 */
#include "platform/anim/Clip.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace hw::anim {

namespace {
// Running normalised time -> (whole loops, phase in [0, 1)).
std::pair<double, float> SplitLoops(double n) {
    // Floor rather than truncation keeps the phase from going negative: -0.25 gives loop -1 and
    // phase 0.75. The subtraction is done in double, so a large loop count does not eat up the
    // precision of the phase.
    const double loops = std::floor(n);
    return {loops, static_cast<float>(n - loops)};
}
}  // namespace

Clip::Clip(std::string name, float length, bool loop) : name_(std::move(name)), length_(length), loop_(loop) {
    if (!std::isfinite(length) || length <= 0.0f)
        throw std::invalid_argument("Clip " + name_ + ": length must be positive");
}

void Clip::AddEvent(ClipEvent event) {
    if (!std::isfinite(event.time) || event.time < 0.0f || event.time > length_)
        throw std::invalid_argument("Clip " + name_ + ": event " + event.name + " lies outside the clip");
    // Finds the first later event, so events at equal times stay in the order they were added.
    auto at = std::upper_bound(events_.begin(), events_.end(), event.time,
                               [](float t, const ClipEvent& e) { return t < e.time; });
    // The phase goes in first, because inserting into events_ invalidates the iterator and moves
    // the event away. Both lists get the same position; an event at 0.5 s of a 2 s clip has phase
    // 0.25.
    eventPhases_.insert(eventPhases_.begin() + (at - events_.begin()), double(event.time) / length_);
    events_.insert(at, std::move(event));
}

void Clip::AddWindow(ClipWindow window) {
    // Written as a negated test so that NaN bounds fail too. An empty span, with start equal to
    // end, is refused.
    if (!(window.start >= 0.0f && window.start < window.end && window.end <= length_))
        throw std::invalid_argument("Clip " + name_ + ": window " + window.name +
                                    " must be a span inside the clip");
    windows_.push_back(std::move(window));
}

void Clip::AddCurve(std::string name, FloatCurve curve) {
    curves_.emplace_back(std::move(name), std::move(curve));
}

float Clip::Phase(double normalizedTime) const {
    if (loop_) return SplitLoops(normalizedTime).second;
    return static_cast<float>(std::clamp(normalizedTime, 0.0, 1.0));
}

void Clip::SamplePose(double normalizedTime, Pose& pose) const {
    // Without a pose function the pose is left as handed in.
    if (pose_) pose_(Phase(normalizedTime), pose);
}

// Needs root_ to be set, since calling an empty std::function throws; RootDisplacement checks that
// first.
Vec3 Clip::RootAt(double normalizedTime) const {
    if (!loop_) return root_(static_cast<float>(std::clamp(normalizedTime, 0.0, 1.0)));
    const auto [loops, phase] = SplitLoops(normalizedTime);
    const Vec3 perLoop = root_(1.0f) - root_(0.0f);
    // Each finished loop adds the full travel of one pass. With a straight path of 2 m per loop,
    // time 2.25 gives 2 * 2 + 0.5 = 4.5 m, so going from 0.9 to 1.1 moves 0.4 m forward instead of
    // jumping back.
    return static_cast<float>(loops) * perLoop + root_(phase);
}

Vec3 Clip::RootDisplacement(double from, double to) const {
    if (!root_ || !(to > from)) return Vec3(0.0f);
    return RootAt(to) - RootAt(from);
}

float Clip::SampleCurve(std::string_view name, double normalizedTime, float fallback) const {
    for (const auto& [n, curve] : curves_)
        if (n == name) return curve(Phase(normalizedTime));
    return fallback;
}

bool Clip::IsWindowOpen(const ClipWindow& window, double normalizedTime) const {
    const float seconds = Phase(normalizedTime) * length_;
    // The end is exclusive. A clip that does not loop holds at its full length, where even a
    // window reaching the clip's end is closed.
    return seconds >= window.start && seconds < window.end;
}

PoseFunction KeyframedPose(std::vector<PoseKey> keys) {
    std::sort(keys.begin(), keys.end(), [](const PoseKey& a, const PoseKey& b) { return a.time < b.time; });
    return [keys = std::move(keys)](float t, Pose& pose) {
        if (keys.empty()) return;
        if (t <= keys.front().time) {
            pose = keys.front().pose;
            return;
        }
        for (std::size_t i = 1; i < keys.size(); ++i) {
            // Stops at the first key at or after t. The key before it is then strictly earlier
            // than t, so the span is never zero, even when keys share a time.
            if (t > keys[i].time) continue;
            const PoseKey& a = keys[i - 1];
            const PoseKey& b = keys[i];
            const float u = math::SmoothStep(0.0f, 1.0f, math::InverseLerp(a.time, b.time, t));
            PoseAccumulator acc;
            // A blended pose keeps the joint count of the pose passed in, while the held first and
            // last poses are copied whole.
            acc.Begin(pose.jointCount());
            acc.Add(a.pose, 1.0f - u);
            acc.Add(b.pose, u);
            acc.Finish(pose);
            return;
        }
        pose = keys.back().pose;
    };
}

RootMotionCurve KeyframedPath(std::vector<PathKey> keys) {
    std::sort(keys.begin(), keys.end(), [](const PathKey& a, const PathKey& b) { return a.time < b.time; });
    return [keys = std::move(keys)](float t) {
        if (keys.empty()) return Vec3(0.0f);
        if (t <= keys.front().time) return keys.front().position;
        for (std::size_t i = 1; i < keys.size(); ++i)
            if (t <= keys[i].time)
                return math::Lerp(keys[i - 1].position, keys[i].position,
                                  math::InverseLerp(keys[i - 1].time, keys[i].time, t));
        return keys.back().position;
    };
}

}  // namespace hw::anim
