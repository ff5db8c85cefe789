#pragma once
// The animator: plays the states of a controller on its layers, cross-fades between them in
// fixed or normalised time, blends clips by its float parameters, and reports what the clips
// carry - root-motion displacement, animation events with the firing clip's blend weight, and
// windows (named spans of clips, such as the block boxes' active frames). Time is handed in
// through Update; nothing here reads a clock.
//
// "Current state" is the state a layer was last sent to: during a cross-fade it is the
// destination, and IsInTransition tells that older states are still fading out. Cross-fading to
// the state that is already playing starts it again from the offset (an action replayed is a new
// action).
//
// Sections: construction - states - layers - parameters - time - root motion - events - windows
// - the pose.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/anim/Pose.h"
#include "platform/anim/Rig.h"

namespace hw {
class Log;
}

namespace hw::anim {

struct StateInfo {
    std::string_view name;     // empty when the layer plays nothing
    float normalizedTime = 0;  // running: 2.5 is halfway through the third pass
    float length = 0;          // seconds of one pass at the current blend
    bool loop = false;
    bool valid() const { return !name.empty(); }
};

// One event as a clip fires it. The views point into the controller and stay valid as long as
// it lives.
struct AnimationEvent {
    std::string_view name;
    float floatParameter = 0;
    int intParameter = 0;
    std::string_view stringParameter;
    float time = 0;  // clip seconds
    std::string_view clip;
    std::string_view state;
    int layer = 0;
    float weight = 0;  // blend weight of the firing clip in its layer, 0..1
};

using ListenerId = std::uint32_t;

class Animator {
public:
    // Play's default: keep the time of a state that is already playing, else start it at 0.
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();
    // At most this many states play on one layer; rapid cross-fades drop the faintest.
    static constexpr std::size_t kMaxPlayingPerLayer = 4;

    // --- construction ----------------------------------------------------------------------------
    // Every layer starts in its default state at time 0. Warnings (unknown states or parameters)
    // go to `log` when given, once per name.
    explicit Animator(std::shared_ptr<const AnimatorController> controller, Log* log = nullptr);
    ~Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    const AnimatorController& controller() const { return *controller_; }
    void SetLog(Log* log) { log_ = log; }

    // --- states ----------------------------------------------------------------------------------
    // layer -1: the first layer that holds the state. Each returns false (and warns) when the
    // state does not exist.
    bool Play(std::string_view state, int layer = -1, float normalizedTime = kKeepTime);
    bool CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1,
                              float fixedTimeOffset = 0);
    // The fade lasts `normalizedDuration` passes of the current state.
    bool CrossFade(std::string_view state, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = 0);
    StateInfo CurrentStateInfo(int layer = 0) const;
    bool IsInTransition(int layer = 0) const;
    bool HasState(std::string_view state, int layer = -1) const;

    // --- layers ----------------------------------------------------------------------------------
    int layerCount() const { return controller_->layerCount(); }
    int GetLayerIndex(std::string_view name) const { return controller_->FindLayer(name); }
    float GetLayerWeight(int layer) const;
    // The base layer always counts fully; later layers override it by their weight.
    void SetLayerWeight(int layer, float weight);

    // --- parameters ------------------------------------------------------------------------------
    void SetFloat(std::string_view name, float value);
    // Moves towards `value` critically damped, reaching it in about `dampTime` seconds.
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
    float GetFloat(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;

    // --- time ------------------------------------------------------------------------------------
    float speed() const { return speed_; }
    void SetSpeed(float speed);
    // Advances every layer by deltaTime seconds (a negative or non-finite step counts as 0),
    // takes due transitions, then reports root motion, window changes and events, in that order.
    // Listeners may call back into the animator.
    void Update(float deltaTime);

    // --- root motion -----------------------------------------------------------------------------
    // Root displacement of the base layer's clips over the last update, in model metres.
    Vec3 deltaPosition() const { return deltaPosition_; }
    // Called once per update with that displacement (zero when nothing moves).
    void SetRootMotionListener(std::function<void(Vec3)> listener) { rootListener_ = std::move(listener); }

    // --- events ----------------------------------------------------------------------------------
    ListenerId AddEventListener(std::function<void(const AnimationEvent&)> listener);
    void RemoveEventListener(ListenerId id);

    // --- windows ---------------------------------------------------------------------------------
    // A window is on while a clip that carries it plays with some weight inside its span. Windows
    // follow updates: Play and cross-fades show in them at the next Update.
    bool IsWindowActive(std::string_view name) const;
    const std::vector<std::string>& activeWindows() const { return activeWindows_; }
    ListenerId AddWindowListener(std::function<void(std::string_view name, bool active)> listener);
    void RemoveWindowListener(ListenerId id);

    // --- the pose --------------------------------------------------------------------------------
    const Rig* rig() const { return controller_->rig().get(); }
    // The blended pose of every layer, evaluated when asked after a change.
    const Pose& pose() const;
    void ModelSpace(std::vector<JointTransform>& out) const;
    // Model space of only `joints` (a Rig::ChainsTo list: them and their ancestors), for a reader
    // of a few joints where nothing draws the body: no other joint is blended or placed, and the
    // other entries of `out` are left as they were. The listed ones equal ModelSpace's.
    void ModelSpace(std::vector<JointTransform>& out, const std::vector<int>& joints) const;
    // Blended value of a named float curve of the playing clips (clips without it count as
    // `fallback`).
    float GetCurve(std::string_view name, float fallback = 0.0f) const;

private:
    struct Playing;
    struct LayerRun;
    struct ClipUse {
        const Clip* clip;
        float weight;
    };
    struct PendingEvent {
        AnimationEvent event;
        double order;  // when in the update it fell, for time-ordered delivery
    };

    bool Resolve(std::string_view state, int layer, int& li, int& si);
    const State& StateOf(int layer, int index) const { return controller_->state(layer, index); }
    template <class Fn>
    void ForEachClip(const Motion& motion, float weight, Fn&& fn) const;
    double StateLength(int layer, int state) const;
    bool StateLoops(int layer, int state) const;
    void PlayNow(int layer, int state, double normalizedTime);
    void StartCrossFade(int layer, int state, float seconds, double normalizedOffset);
    void AdvanceLayer(int layer, double dt);
    void CollectEvents(int layer);
    void FireClipEvents(const Clip& clip, const Playing& p, float weight, int layer, std::string_view state);
    void AccumulateRootMotion();
    void TakeTransitions(int layer);
    bool ConditionHolds(const Condition& c) const;
    bool ExitReached(int layer, const Playing& p, float exitTime) const;
    void OpenWindows(std::vector<std::string_view>& open) const;
    void Deliver(std::vector<std::string> closed, std::vector<std::string> opened,
                 const std::vector<PendingEvent>& events);
    int ParameterIndex(std::string_view name, ParameterType type) const;
    void Warn(const std::string& key, const std::string& text) const;
    float LayerInfluence(int layer) const;
    // Blends the pose of every layer into `out`; with `joints`, only those joints and the root.
    void EvaluatePose(Pose& out, const std::vector<int>* joints) const;

    std::shared_ptr<const AnimatorController> controller_;
    Log* log_;
    std::vector<LayerRun> layers_;
    // What never changes about a state, kept beside the animator's own data: every update reads it
    // for every playing state.
    struct StateFacts {
        double fixedLength = -1.0;  // one clip's length; -1 for a blend
        float speed = 1.0f;
        bool loops = false;
        bool events = false, windows = false, rootMotion = false;  // some clip of it has them
        bool transitions = false;
    };
    const StateFacts& Facts(int layer, int state) const {
        return facts_[static_cast<std::size_t>(layerFacts_[static_cast<std::size_t>(layer)] + state)];
    }
    std::vector<StateFacts> facts_;
    std::vector<int> layerFacts_;  // where each layer's states start in facts_
    std::vector<float> floats_;
    std::vector<float> floatVelocity_;  // damping state per float parameter
    std::vector<bool> bools_;
    float speed_ = 1.0f;

    Vec3 deltaPosition_{0.0f};
    std::function<void(Vec3)> rootListener_;
    std::vector<std::pair<ListenerId, std::function<void(const AnimationEvent&)>>> eventListeners_;
    std::vector<std::pair<ListenerId, std::function<void(std::string_view, bool)>>> windowListeners_;
    ListenerId nextListener_ = 1;
    std::vector<PendingEvent> pending_;
    std::vector<std::string> activeWindows_;
    std::vector<std::string_view> openScratch_;  // reused by each update's window check

    mutable std::set<std::string, std::less<>> warned_;
    mutable bool poseDirty_ = true;
    mutable Pose pose_;
    mutable Pose scratch_;
    mutable Pose layerPose_;
    mutable Pose partialPose_;  // the few joints of the last partial ModelSpace
    mutable PoseAccumulator accumulator_;
};

}  // namespace hw::anim
