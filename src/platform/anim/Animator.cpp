/*
 * Plays an AnimatorController's states on layers and turns them into a blended pose, root motion,
 * timed events and named windows. Update advances times and fades, gathers events and base-layer
 * movement, then takes transitions, and calls listeners once its own state is settled. Play and
 * the cross-fades change what a layer plays between updates, while parameters steer blends and
 * transition conditions. ForEachClip is the shared walk from a state to its weighted clips. Poses
 * are worked out only when asked for, with poseDirty_ marking the cached one as stale.
 */
#include "platform/anim/Animator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"

namespace hw::anim {

// A state playing on a layer. Times are running normalised times (passes of the state).
struct Animator::Playing {
    int state = -1;
    // Not wrapped at the end of a pass: 2.25 is a quarter into the third pass. Looping events and
    // exit times rely on the running count.
    double time = 0.0;
    double prevTime = 0.0;  // at the start of the last update
    float weight = 1.0f;
    float fadeFrom = 0.0f;  // weight when the running cross-fade began
};

// Without a fade there is at most one entry. During a fade the last entry is the one coming in and
// those before it are on their way out.
struct Animator::LayerRun {
    std::vector<Playing> playing;  // the last one is the current state
    float weight = 1.0f;
    // Above zero whenever `fading` is set, because StartCrossFade hands zero-length fades to
    // PlayNow; AdvanceLayer divides by it.
    float fadeDuration = 0.0f;
    float fadeElapsed = 0.0f;
    bool fading = false;
};

namespace {
constexpr int kMaxLoopsPerUpdate = 1000;  // bounds the event work of an absurdly long step

// Every clip a motion can play, whatever its parameters.
template <class Fn>
void Visit(const Motion& motion, Fn&& fn) {
    if (motion.clip) fn(*motion.clip);
    for (const BlendChild& c : motion.children) Visit(c.motion, fn);
}
}  // namespace

// --- construction --------------------------------------------------------------------------------

Animator::Animator(std::shared_ptr<const AnimatorController> controller, Log* log)
    : controller_(std::move(controller)), log_(log) {
    // Each array has a slot for every parameter, float or bool, so one parameter index serves all
    // three.
    const auto& params = controller_->parameters();
    floats_.resize(params.size(), 0.0f);
    floatVelocity_.resize(params.size(), 0.0f);
    bools_.resize(params.size(), false);
    for (std::size_t i = 0; i < params.size(); ++i) {
        floats_[i] = params[i].defaultFloat;
        bools_[i] = params[i].defaultBool;
    }
    layers_.resize(static_cast<std::size_t>(controller_->layerCount()));
    for (int li = 0; li < controller_->layerCount(); ++li) {
        const Layer& l = controller_->layer(li);
        // facts_ lists the states of all layers back to back and this is where the layer begins.
        // With 5 states on layer 0, state 2 of layer 1 is entry 7.
        layerFacts_.push_back(static_cast<int>(facts_.size()));
        for (const State& s : l.states) {
            StateFacts f;
            // A state that plays one clip always lasts that clip; only blends depend on parameters.
            f.fixedLength = s.motion.isTree() ? -1.0 : std::max(double(s.motion.clip->length()), 1e-6);
            f.speed = s.speed;
            f.transitions = !s.transitions.empty();
            // The flags cover every clip the state could ever play, whatever the blend parameters
            // are, so a false flag lets an update skip the state without walking its tree.
            Visit(s.motion, [&f](const Clip& c) {
                f.events = f.events || !c.events().empty();
                f.windows = f.windows || !c.windows().empty();
                f.rootMotion = f.rootMotion || c.hasRootMotion();
            });
            // A blend tree loops or not as its first leaf clip does; the other children have no
            // say.
            const Motion* m = &s.motion;
            while (m->isTree()) m = &m->children.front().motion;
            f.loops = m->clip->loop();
            facts_.push_back(f);
        }
        layers_[static_cast<std::size_t>(li)].weight = l.defaultWeight;
        // A layer whose default state isn't found starts empty. On an upper layer that means no
        // influence until something is played there.
        const int def = controller_->FindState(li, l.defaultState);
        if (def >= 0) PlayNow(li, def, 0.0);
    }
}

// Defined here because Playing and LayerRun are complete types only in this file.
Animator::~Animator() = default;

// --- states --------------------------------------------------------------------------------------

bool Animator::Resolve(std::string_view state, int layer, int& li, int& si) {
    if (layer >= 0) {
        li = layer;
        si = controller_->FindState(layer, state);
    } else {
        for (li = 0; li < controller_->layerCount(); ++li)
            if ((si = controller_->FindState(li, state)) >= 0) break;
    }
    if (li >= 0 && li < controller_->layerCount() && si >= 0) return true;
    Warn("state:" + std::string(state),
         fmt::format("Animator: state '{}' not found on layer {}", state, layer));
    return false;
}

bool Animator::Play(std::string_view state, int layer, float normalizedTime) {
    int li = 0, si = 0;
    if (!Resolve(state, layer, li, si)) return false;
    LayerRun& run = layers_[static_cast<std::size_t>(li)];
    // Asking to keep the time of the state already current only cuts short a running fade: time
    // and prevTime carry on, so no event is repeated or skipped. The same request for another
    // state starts that state afresh.
    if (normalizedTime == kKeepTime && !run.playing.empty() && run.playing.back().state == si) {
        Playing keep = run.playing.back();
        keep.weight = 1.0f;
        run.playing.assign(1, keep);
        run.fading = false;
    } else {
        PlayNow(li, si, std::isfinite(normalizedTime) ? normalizedTime : 0.0);
    }
    poseDirty_ = true;
    return true;
}

bool Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer, float fixedTimeOffset) {
    int li = 0, si = 0;
    if (!Resolve(state, layer, li, si)) return false;
    // The offset comes in seconds and is stored in passes: 0.5 s into a 2 s state is 0.25.
    // StateLength is never zero, so the division holds.
    const double offset = std::isfinite(fixedTimeOffset) ? fixedTimeOffset / StateLength(li, si) : 0.0;
    StartCrossFade(li, si, std::isfinite(seconds) ? seconds : 0.0f, offset);
    return true;
}

bool Animator::CrossFade(std::string_view state, float normalizedDuration, int layer,
                         float normalizedTimeOffset) {
    int li = 0, si = 0;
    if (!Resolve(state, layer, li, si)) return false;
    const LayerRun& run = layers_[static_cast<std::size_t>(li)];
    // The duration is a share of the state being left, not of the one coming in: 0.25 of a 0.8 s
    // state fades over 0.2 s. An empty layer gives 0 seconds, which makes the switch immediate.
    const double currentLength = run.playing.empty() ? 0.0 : StateLength(li, run.playing.back().state);
    const float seconds =
        std::isfinite(normalizedDuration) ? static_cast<float>(normalizedDuration * currentLength) : 0.0f;
    StartCrossFade(li, si, seconds, std::isfinite(normalizedTimeOffset) ? normalizedTimeOffset : 0.0);
    return true;
}

StateInfo Animator::CurrentStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    if (run.playing.empty()) return {};
    // The incoming state counts as current from the moment a fade starts, even while its weight is
    // still 0.
    const Playing& p = run.playing.back();
    StateInfo info;
    info.name = StateOf(layer, p.state).name;
    info.normalizedTime = static_cast<float>(p.time);
    info.length = static_cast<float>(StateLength(layer, p.state));
    info.loop = StateLoops(layer, p.state);
    return info;
}

bool Animator::IsInTransition(int layer) const {
    if (layer < 0 || layer >= layerCount()) return false;
    return layers_[static_cast<std::size_t>(layer)].fading;
}

// Searches as Resolve does but without logging, so callers can probe for optional states.
bool Animator::HasState(std::string_view state, int layer) const {
    if (layer >= 0) return controller_->FindState(layer, state) >= 0;
    for (int li = 0; li < layerCount(); ++li)
        if (controller_->FindState(li, state) >= 0) return true;
    return false;
}

// Visits the clips a motion blends at `weight`, in blend order, without collecting them: this
// runs for every playing state several times an update.
template <class Fn>
void Animator::ForEachClip(const Motion& motion, float weight, Fn&& fn) const {
    // Written as a negated test so that NaN is turned away along with zero and negative weights.
    // Callers can therefore count on each visited clip having a positive weight.
    if (!(weight > 0.0f)) return;
    if (!motion.isTree()) return fn(ClipUse{motion.clip.get(), weight});
    const float v = floats_[static_cast<std::size_t>(motion.parameterIndex)];
    const auto& c = motion.children;
    // At or below the first threshold, or at or above the last, one child takes the whole weight;
    // there is no extrapolation. Past these two tests the value lies strictly inside the range.
    if (!(v > c.front().threshold)) return ForEachClip(c.front().motion, weight, fn);
    if (!(v < c.back().threshold)) return ForEachClip(c.back().motion, weight, fn);
    for (std::size_t i = 0; i + 1 < c.size(); ++i) {
        if (v >= c[i + 1].threshold) continue;
        // With thresholds 0, 2 and 6 and a value of 3, the pair is 2 and 6 and u is 0.25: the
        // second child gets 0.75 of the weight and the third 0.25. Nested trees split their share
        // again in the same way.
        const float u = math::InverseLerp(c[i].threshold, c[i + 1].threshold, v);
        ForEachClip(c[i].motion, weight * (1.0f - u), fn);
        ForEachClip(c[i + 1].motion, weight * u, fn);
        return;
    }
}

double Animator::StateLength(int layer, int state) const {
    const double fixed = Facts(layer, state).fixedLength;
    if (fixed > 0.0) return fixed;
    // A blend lasts the weighted mean of its clips: 1.0 s at 0.75 and 0.6 s at 0.25 give 0.9 s.
    // The length follows the parameters, so it can change from one update to the next.
    double length = 0.0;
    ForEachClip(StateOf(layer, state).motion, 1.0f,
                [&](const ClipUse& u) { length += u.weight * u.clip->length(); });
    // The floor keeps zero-length clips from causing a division by zero where times are advanced.
    return length > 1e-6 ? length : 1e-6;
}

bool Animator::StateLoops(int layer, int state) const {
    return Facts(layer, state).loops;
}

// Replaces everything on the layer at once, ending any fade. Equal time and prevTime mean that
// nothing has been passed yet, so events are counted from this point at the next update.
void Animator::PlayNow(int layer, int state, double normalizedTime) {
    LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    Playing p;
    p.state = state;
    p.time = p.prevTime = std::max(normalizedTime, 0.0);
    run.playing.assign(1, p);
    run.fading = false;
    poseDirty_ = true;
}

void Animator::StartCrossFade(int layer, int state, float seconds, double normalizedOffset) {
    LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    if (seconds <= 0.0f) return PlayNow(layer, state, normalizedOffset);
    // Each outgoing state fades from the weight it has now, so interrupting a running fade
    // continues from the mix on show instead of jumping.
    for (Playing& p : run.playing) p.fadeFrom = p.weight;
    // Makes room for the incoming state by dropping the states that show least, so the layer never
    // holds more than kMaxPlayingPerLayer.
    while (run.playing.size() >= kMaxPlayingPerLayer) {
        auto faintest =
            std::min_element(run.playing.begin(), run.playing.end(),
                             [](const Playing& a, const Playing& b) { return a.fadeFrom < b.fadeFrom; });
        run.playing.erase(faintest);
    }
    // Dropping a state can leave the base layer short of full weight: 0.5 and 0.3 left over from
    // 0.5, 0.3 and 0.2 sum to 0.8 and are scaled to 0.625 and 0.375.
    float sum = 0.0f;
    for (const Playing& p : run.playing) sum += p.fadeFrom;
    // The base layer always shows a whole pose; an empty layer above it fades in from nothing.
    if (sum > 0.0f && (layer == 0 || sum > 1.0f))
        for (Playing& p : run.playing) p.fadeFrom /= sum;
    // No check for the state already playing: fading to the current state adds a second copy of it
    // with its own time, and the old copy fades out.
    Playing next;
    next.state = state;
    next.time = next.prevTime = std::max(normalizedOffset, 0.0);
    next.weight = 0.0f;
    run.playing.push_back(next);
    run.fading = true;
    run.fadeDuration = seconds;
    run.fadeElapsed = 0.0f;
    poseDirty_ = true;
}

// --- layers --------------------------------------------------------------------------------------

float Animator::GetLayerWeight(int layer) const {
    if (layer < 0 || layer >= layerCount()) return 0.0f;
    return layers_[static_cast<std::size_t>(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (layer < 0 || layer >= layerCount() || !std::isfinite(weight)) return;
    layers_[static_cast<std::size_t>(layer)].weight = math::Clamp01(weight);
    poseDirty_ = true;
}

// How strongly a layer covers those below it. The base layer counts in full whatever its weight.
// Above it, a first state halfway through its fade-in on a layer of weight 0.8 gives 0.5 * 0.8 =
// 0.4.
float Animator::LayerInfluence(int layer) const {
    if (layer == 0) return 1.0f;
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    float sum = 0.0f;
    for (const Playing& p : run.playing) sum += p.weight;
    return run.weight * std::min(sum, 1.0f);
}

// --- parameters ----------------------------------------------------------------------------------

int Animator::ParameterIndex(std::string_view name, ParameterType type) const {
    const int i = controller_->FindParameter(name);
    if (i < 0 || controller_->parameters()[static_cast<std::size_t>(i)].type != type) {
        Warn("param:" + std::string(name),
             fmt::format("Animator: no {} parameter '{}'", type == ParameterType::Float ? "float" : "bool",
                         name));
        return -1;
    }
    return i;
}

void Animator::SetFloat(std::string_view name, float value) {
    const int i = ParameterIndex(name, ParameterType::Float);
    if (i < 0 || !std::isfinite(value)) return;
    floats_[static_cast<std::size_t>(i)] = value;
    // A direct set also stops any damped motion, so a later damped call starts from rest.
    floatVelocity_[static_cast<std::size_t>(i)] = 0.0f;
    poseDirty_ = true;
}

void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    const int i = ParameterIndex(name, ParameterType::Float);
    if (i < 0 || !std::isfinite(value)) return;
    // Without a damping time the value is set at once; this comes before the time check, so it
    // works even with a zero deltaTime.
    if (!(dampTime > 0.0f)) return SetFloat(name, value);
    if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime)) return;
    // Moves part of the way on each call, so the caller must repeat it every frame. The velocity
    // kept per parameter is what makes the successive calls one smooth curve.
    auto& v = floats_[static_cast<std::size_t>(i)];
    v = math::SmoothDamp(v, value, floatVelocity_[static_cast<std::size_t>(i)], dampTime,
                         std::numeric_limits<float>::infinity(), deltaTime);
    poseDirty_ = true;
}

float Animator::GetFloat(std::string_view name) const {
    const int i = ParameterIndex(name, ParameterType::Float);
    return i < 0 ? 0.0f : floats_[static_cast<std::size_t>(i)];
}

void Animator::SetBool(std::string_view name, bool value) {
    const int i = ParameterIndex(name, ParameterType::Bool);
    // The pose stays valid here: bools feed only transition conditions, while floats also steer
    // blends.
    if (i >= 0) bools_[static_cast<std::size_t>(i)] = value;
}

bool Animator::GetBool(std::string_view name) const {
    const int i = ParameterIndex(name, ParameterType::Bool);
    return i >= 0 && bools_[static_cast<std::size_t>(i)];
}

// --- time ----------------------------------------------------------------------------------------

void Animator::SetSpeed(float speed) {
    // Negative speeds become 0, which freezes the states and also the cross-fades, since both run
    // on the scaled time.
    if (std::isfinite(speed)) speed_ = std::max(speed, 0.0f);
}

void Animator::Update(float deltaTime) {
    // A bad or negative step counts as 0 but the update still runs, so transitions whose
    // conditions now hold are taken and window changes made by Play are reported.
    const double dt = (std::isfinite(deltaTime) && deltaTime > 0.0f) ? double(deltaTime) * speed_ : 0.0;
    pending_.clear();
    for (int li = 0; li < layerCount(); ++li) {
        // The order matters: CollectEvents needs the prevTime and weights that AdvanceLayer has
        // just set for this step.
        AdvanceLayer(li, dt);
        CollectEvents(li);
    }
    AccumulateRootMotion();
    // Transitions wait until events and movement have been taken from the states that played this
    // step. A state entered here has covered no time yet and contributes from the next update on.
    for (int li = 0; li < layerCount(); ++li) TakeTransitions(li);
    poseDirty_ = true;

    // Windows rarely change: the open set is compared first and only a change builds lists.
    std::vector<std::string_view> now;
    // Borrows the member's buffer to avoid an allocation in each update; it is handed back before
    // any listener runs.
    now.swap(openScratch_);
    OpenWindows(now);
    std::vector<std::string> closed, opened;
    const bool same = std::equal(now.begin(), now.end(), activeWindows_.begin(), activeWindows_.end(),
                                 [](std::string_view a, const std::string& b) { return a == b; });
    if (!same) {
        // Both lists must be sorted for this and for the binary search below. OpenWindows sorts
        // its result, and activeWindows_ is a copy of an earlier one.
        std::set_difference(activeWindows_.begin(), activeWindows_.end(), now.begin(), now.end(),
                            std::back_inserter(closed), std::less<>());
        for (std::string_view w : now)
            if (!std::binary_search(activeWindows_.begin(), activeWindows_.end(), w, std::less<>()))
                opened.emplace_back(w);
        // Stored before delivery, so a listener that asks IsWindowActive gets the new answer.
        activeWindows_.assign(now.begin(), now.end());
    }
    openScratch_.swap(now);
    std::vector<PendingEvent> events;
    // Taken out of the member because a listener may call Update, which clears pending_ while this
    // list is still being delivered.
    events.swap(pending_);
    // A lone event needs no order (and the sort's buffer would be allocated for it).
    if (events.size() > 1)
        std::stable_sort(events.begin(), events.end(),
                         [](const PendingEvent& a, const PendingEvent& b) { return a.order < b.order; });
    Deliver(std::move(closed), std::move(opened), events);
    // Keep the buffer for the next update unless a listener's own update took its place.
    if (pending_.empty()) {
        events.clear();
        pending_.swap(events);
    }
}

void Animator::AdvanceLayer(int layer, double dt) {
    LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    for (Playing& p : run.playing) {
        p.prevTime = p.time;
        // Clips blended in one state share this normalised time, so they stay in step with each
        // other whatever their own lengths.
        p.time += dt * Facts(layer, p.state).speed / StateLength(layer, p.state);
    }
    if (!run.fading) return;
    run.fadeElapsed += static_cast<float>(dt);
    // With a 0.2 s fade and 0.05 s elapsed, u is 0.25: the incoming state has weight 0.25 and the
    // others keep 0.75 of the weight they started the fade with.
    const float u = math::Clamp01(run.fadeElapsed / run.fadeDuration);
    for (std::size_t i = 0; i + 1 < run.playing.size(); ++i)
        run.playing[i].weight = run.playing[i].fadeFrom * (1 - u);
    run.playing.back().weight = u;
    if (u < 1.0f) return;
    // Clamp01 has brought the incoming weight to exactly 1, so the rest can go and the layer is
    // back to a single state.
    run.playing.erase(run.playing.begin(), run.playing.end() - 1);
    run.fading = false;
}

// --- events --------------------------------------------------------------------------------------

void Animator::CollectEvents(int layer) {
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    // The layer's weight scales the reported event weight but doesn't filter: an upper layer at
    // weight 0 still sends its events, with weight 0.
    const float layerWeight = layer == 0 ? 1.0f : run.weight;
    // Faded-out states have been dropped by now; a state that ended its fade this update is gone.
    for (const Playing& p : run.playing) {
        // Time must have moved forward, because FireClipEvents divides by the distance covered.
        if (!(p.time > p.prevTime) || !(p.weight > 0.0f) || !Facts(layer, p.state).events) continue;
        const State& state = StateOf(layer, p.state);
        ForEachClip(state.motion, p.weight, [&](const ClipUse& u) {
            if (!u.clip->events().empty()) FireClipEvents(*u.clip, p, u.weight * layerWeight, layer, state.name);
        });
    }
}

void Animator::FireClipEvents(const Clip& clip, const Playing& p, float weight, int layer,
                              std::string_view state) {
    const double span = p.time - p.prevTime;
    auto fire = [&](const ClipEvent& e, double at) {
        AnimationEvent ev;
        ev.name = e.name;
        ev.floatParameter = e.floatParameter;
        ev.intParameter = e.intParameter;
        ev.stringParameter = e.stringParameter;
        ev.time = e.time;
        ev.clip = clip.name();
        ev.state = state;
        ev.layer = layer;
        ev.weight = math::Clamp01(weight);
        // The order is how far into the step the event falls: for a step from 0.9 to 1.1, an event
        // at 0.95 gets 0.25. This lets Update sort events from different clips and layers into one
        // sequence.
        pending_.push_back(PendingEvent{ev, (at - p.prevTime) / span});
    };
    const std::vector<double>& phases = clip.eventPhases();
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const ClipEvent& e = clip.events()[i];
        const double at = phases[i];
        if (!clip.loop()) {
            // The last frame's events fire once, when the clip reaches its end.
            if ((p.prevTime <= at && at < p.time) || (at >= 1.0 && p.prevTime < 1.0 && p.time >= 1.0))
                fire(e, at);
            continue;
        }
        int loops = 0;
        // Starts at the first pass whose event isn't before prevTime. For a phase of 0.25 and a
        // step from 0.9 to 2.3, k starts at 1 and the event fires at 1.25 and 2.25. The start of
        // the step is included and the end is not, so an event on the boundary belongs to the next
        // update alone.
        for (double k = std::ceil(p.prevTime - at); k + at < p.time && loops < kMaxLoopsPerUpdate;
             k += 1.0, ++loops)
            fire(e, k + at);
    }
}

ListenerId Animator::AddEventListener(std::function<void(const AnimationEvent&)> listener) {
    eventListeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void Animator::RemoveEventListener(ListenerId id) {
    std::erase_if(eventListeners_, [id](const auto& l) { return l.first == id; });
}

// --- root motion ---------------------------------------------------------------------------------

void Animator::AccumulateRootMotion() {
    // Holds the movement of this update only, so whoever uses it must take it once per update.
    // Upper layers never move the character.
    deltaPosition_ = Vec3(0.0f);
    if (layerCount() == 0) return;
    for (const Playing& p : layers_[0].playing) {
        if (!Facts(0, p.state).rootMotion) continue;
        ForEachClip(StateOf(0, p.state).motion, p.weight, [&](const ClipUse& u) {
            // Weighted like the pose, so during a cross-fade the movement passes gradually from
            // one state to the other.
            if (u.clip->hasRootMotion()) deltaPosition_ += u.weight * u.clip->RootDisplacement(p.prevTime, p.time);
        });
    }
}

// --- transitions ---------------------------------------------------------------------------------

bool Animator::ConditionHolds(const Condition& c) const {
    const auto i = static_cast<std::size_t>(c.parameterIndex);
    switch (c.op) {
        case Condition::Op::IfTrue:
            return bools_[i];
        case Condition::Op::IfFalse:
            return !bools_[i];
        case Condition::Op::Greater:
            return floats_[i] > c.threshold;
        case Condition::Op::Less:
            return floats_[i] < c.threshold;
    }
    return false;
}

bool Animator::ExitReached(int layer, const Playing& p, float exitTime) const {
    // A state that doesn't loop stays past its exit time, so the transition can still be taken
    // whenever its conditions come true later.
    if (!StateLoops(layer, p.state)) return p.time >= exitTime;
    // A looping state passes its exit time once per pass.
    const double at = std::floor(p.time - exitTime) + exitTime;
    // For an exit time of 0.9 and a time of 2.95, the latest crossing is 2.9: a step from 2.85 has
    // just passed it, one from 2.92 has not. If the conditions fail in that update, the transition
    // waits for the next pass.
    return at > p.prevTime && at <= p.time;
}

void Animator::TakeTransitions(int layer) {
    LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    // A running fade blocks transitions until it has finished; only Play and the cross-fade calls
    // can interrupt it.
    if (run.fading || run.playing.empty()) return;
    const Playing& p = run.playing.back();
    if (!Facts(layer, p.state).transitions) return;
    // The listed order is the priority: the first transition that qualifies wins, and at most one
    // is taken per layer and update.
    for (const Transition& t : StateOf(layer, p.state).transitions) {
        if (!std::all_of(t.conditions.begin(), t.conditions.end(),
                         [&](const Condition& c) { return ConditionHolds(c); }))
            continue;
        if (t.hasExitTime && !ExitReached(layer, p, t.exitTime)) continue;
        const int target = controller_->FindState(layer, t.to);
        if (target < 0) {
            Warn("state:" + t.to, fmt::format("Animator: transition to missing state '{}'", t.to));
            continue;
        }
        // This can reallocate or replace the list that `p` refers to, so the loop must end here.
        StartCrossFade(layer, target, t.duration, 0.0);
        return;
    }
}

// --- windows -------------------------------------------------------------------------------------

void Animator::OpenWindows(std::vector<std::string_view>& open) const {
    open.clear();
    for (int li = 0; li < layerCount(); ++li) {
        // A layer without influence opens no windows, so bringing its weight down to 0 closes them
        // at the next update.
        if (!(LayerInfluence(li) > 0.0f)) continue;
        for (const Playing& p : layers_[static_cast<std::size_t>(li)].playing)
            if (Facts(li, p.state).windows)
                ForEachClip(StateOf(li, p.state).motion, p.weight, [&](const ClipUse& u) {
                    for (const ClipWindow& w : u.clip->windows())
                        if (u.clip->IsWindowOpen(w, p.time)) open.push_back(w.name);
                });
    }
    // A window open in several clips counts once. It therefore stays open, with no close and
    // reopen, when a cross-fade leads from one such clip to another.
    std::sort(open.begin(), open.end());
    open.erase(std::unique(open.begin(), open.end()), open.end());
}

// Answers as of the last Update: a state started since then has not opened its windows yet.
bool Animator::IsWindowActive(std::string_view name) const {
    return std::binary_search(activeWindows_.begin(), activeWindows_.end(), name, std::less<>());
}

ListenerId Animator::AddWindowListener(std::function<void(std::string_view, bool)> listener) {
    windowListeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void Animator::RemoveWindowListener(ListenerId id) {
    std::erase_if(windowListeners_, [id](const auto& l) { return l.first == id; });
}

// Reports root motion first, then windows that closed, then those that opened, then events, so
// event listeners act on window changes already announced.
void Animator::Deliver(std::vector<std::string> closed, std::vector<std::string> opened,
                       const std::vector<PendingEvent>& events) {
    // Listeners may add or remove listeners, or play states; work from copies.
    if (rootListener_) {
        auto root = rootListener_;
        root(deltaPosition_);
    }
    if (!closed.empty() || !opened.empty()) {
        auto listeners = windowListeners_;
        for (const std::string& w : closed)
            for (auto& [id, fn] : listeners) fn(w, false);
        for (const std::string& w : opened)
            for (auto& [id, fn] : listeners) fn(w, true);
    }
    if (!events.empty()) {
        // A listener removed during this loop is still called for the remaining events, and one
        // added waits for the next update. The copy is taken after the window calls, so changes
        // made there already count.
        auto listeners = eventListeners_;
        for (const PendingEvent& e : events)
            for (auto& [id, fn] : listeners) fn(e.event);
    }
}

// --- the pose ------------------------------------------------------------------------------------

void Animator::EvaluatePose(Pose& out, const std::vector<int>* joints) const {
    const Rig* r = rig();
    const int n = r ? r->jointCount() : 0;
    // The accumulator and the scratch poses are shared by the const methods, so one animator must
    // not be evaluated from two threads at once.
    PoseAccumulator& acc = accumulator_;
    // A partial evaluation resets the pose only when the joint count differs. Joints that weren't
    // asked for may hold values from an earlier call.
    if (joints && out.jointCount() != n) out.Reset(n);
    for (int li = 0; li < layerCount(); ++li) {
        const float influence = LayerInfluence(li);
        if (!(influence > 0.0f)) continue;
        acc.Begin(n);
        for (const Playing& p : layers_[static_cast<std::size_t>(li)].playing) {
            ForEachClip(StateOf(li, p.state).motion, p.weight, [&](const ClipUse& u) {
                scratch_.Reset(n);
                u.clip->SamplePose(p.time, scratch_);
                if (joints)
                    acc.Add(scratch_, u.weight, *joints);
                else
                    acc.Add(scratch_, u.weight);
            });
        }
        // The base layer writes the pose itself; each layer above is blended separately and then
        // laid over the result by its influence and joint mask. The layers must therefore run from
        // the bottom up.
        if (li == 0) {
            if (joints)
                acc.Finish(out, *joints);
            else
                acc.Finish(out);
        } else if (acc.totalWeight() > 0.0f) {
            acc.Finish(layerPose_);
            if (joints)
                OverridePose(out, layerPose_, influence, controller_->layer(li).mask, *joints);
            else
                OverridePose(out, layerPose_, influence, controller_->layer(li).mask);
        }
    }
    if (layerCount() == 0) out.Reset(n);
}

const Pose& Animator::pose() const {
    // However many callers ask between two changes, the blend runs once.
    if (poseDirty_) {
        EvaluatePose(pose_, nullptr);
        poseDirty_ = false;
    }
    return pose_;
}

void Animator::ModelSpace(std::vector<JointTransform>& out) const {
    if (const Rig* r = rig()) {
        r->ModelSpace(pose(), out);
    } else {
        out.clear();
    }
}

void Animator::ModelSpace(std::vector<JointTransform>& out, const std::vector<int>& joints) const {
    const Rig* r = rig();
    if (!r) {
        out.clear();
        return;
    }
    // A whole pose evaluated since the last change serves as well; else only these joints blend.
    if (!poseDirty_) return r->ModelSpace(pose_, out, joints);
    // Kept apart from pose_, and poseDirty_ stays set, so a pose with only some joints worked out
    // is never handed out as the whole one.
    EvaluatePose(partialPose_, &joints);
    r->ModelSpace(partialPose_, out, joints);
}

float Animator::GetCurve(std::string_view name, float fallback) const {
    float value = fallback;
    for (int li = 0; li < layerCount(); ++li) {
        const float influence = LayerInfluence(li);
        if (!(influence > 0.0f)) continue;
        // Within a layer the curve is the weighted mean of its clips. The division by the total
        // keeps a layer in mid-fade from giving a smaller value; its fade counts through the
        // influence instead.
        float sum = 0.0f, total = 0.0f;
        for (const Playing& p : layers_[static_cast<std::size_t>(li)].playing) {
            ForEachClip(StateOf(li, p.state).motion, p.weight, [&](const ClipUse& u) {
                sum += u.weight * u.clip->SampleCurve(name, p.time, fallback);
                total += u.weight;
            });
        }
        if (total <= 0.0f) continue;
        // With 0.2 from the base and 1.0 from an upper layer at influence 0.5 the result is 0.6.
        // When the base has nothing to play, upper layers blend over the fallback. Joint masks
        // play no part here.
        value = li == 0 ? sum / total : math::LerpUnclamped(value, sum / total, influence);
    }
    return value;
}

// --- warnings ------------------------------------------------------------------------------------

void Animator::Warn(const std::string& key, const std::string& text) const {
    // Each key is logged once, because the same missing name may be asked for every frame. Without
    // a log the key isn't recorded.
    if (!log_ || !warned_.insert(key).second) return;
    log_->Warning(text);
}

}  // namespace hw::anim
