#pragma once
// An animation clip: a length, a loop flag, a pose as a function of normalised time (or
// keyframes), an optional root-motion path, named float curves, events at clip times and named
// windows (spans of the clip during which a box or other switch is on).
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/anim/Pose.h"
#include "platform/engine/Math.h"

namespace hw::anim {

// A named call at a clip time. The arguments are whatever the receiver reads.
struct ClipEvent {
    float time = 0.0f;  // seconds from the clip start, within [0, length]
    std::string name;
    float floatParameter = 0.0f;
    int intParameter = 0;
    std::string stringParameter;
};

// A span [start, end) of clip seconds during which the window `name` is on.
struct ClipWindow {
    std::string name;
    float start = 0.0f;
    float end = 0.0f;
};

// Fills `pose` (handed in as the rest pose) for the normalised clip time t in [0, 1].
using PoseFunction = std::function<void(float t, Pose& pose)>;
// Where the character's root has moved since the clip start, in model metres, at time t in [0, 1].
using RootMotionCurve = std::function<Vec3(float t)>;
using FloatCurve = std::function<float(float t)>;

class Clip {
public:
    // Throws std::invalid_argument unless the length is finite and positive.
    Clip(std::string name, float length, bool loop);

    const std::string& name() const { return name_; }
    float length() const { return length_; }
    bool loop() const { return loop_; }

    void SetPose(PoseFunction pose) { pose_ = std::move(pose); }
    void SetRootMotion(RootMotionCurve curve) { root_ = std::move(curve); }
    // Events and windows must lie inside the clip (std::invalid_argument otherwise); events are
    // kept in time order.
    void AddEvent(ClipEvent event);
    void AddWindow(ClipWindow window);
    void AddCurve(std::string name, FloatCurve curve);

    const std::vector<ClipEvent>& events() const { return events_; }
    // Each event's time as a fraction of the clip's length, in the order of events().
    const std::vector<double>& eventPhases() const { return eventPhases_; }
    const std::vector<ClipWindow>& windows() const { return windows_; }
    bool hasRootMotion() const { return static_cast<bool>(root_); }

    // Clip time in [0, 1] for an animator's running normalised time (wraps when looping, holds
    // the last frame otherwise).
    float Phase(double normalizedTime) const;
    void SamplePose(double normalizedTime, Pose& pose) const;
    // Root displacement between two running normalised times (from <= to), whole loops included.
    Vec3 RootDisplacement(double from, double to) const;
    // Value of the named curve, or `fallback` when the clip has no such curve.
    float SampleCurve(std::string_view name, double normalizedTime, float fallback) const;
    bool IsWindowOpen(const ClipWindow& window, double normalizedTime) const;

private:
    Vec3 RootAt(double normalizedTime) const;

    std::string name_;
    float length_;
    bool loop_;
    PoseFunction pose_;
    RootMotionCurve root_;
    std::vector<ClipEvent> events_;
    std::vector<double> eventPhases_;
    std::vector<ClipWindow> windows_;
    std::vector<std::pair<std::string, FloatCurve>> curves_;
};

// --- keyframe helpers ----------------------------------------------------------------------------
struct PoseKey {
    float time;  // normalised, in [0, 1]
    Pose pose;
};
// Eases between neighbouring keys (smooth steps); before the first key and after the last one
// the pose holds. Keys are sorted by time.
PoseFunction KeyframedPose(std::vector<PoseKey> keys);

struct PathKey {
    float time;  // normalised, in [0, 1]
    Vec3 position;
};
// Root path through the keys, straight between them, holding before the first and after the last.
RootMotionCurve KeyframedPath(std::vector<PathKey> keys);

}  // namespace hw::anim
