/*
 * Gathers what the input sources report into one frame and derives from it the state the game
 * reads: held keys and buttons with their edges, axes, mouse, touches and the look override.
 * OnInput runs the sources in stage order on a shared InputFrame, then updates keys, buttons and
 * axes. Edges and smoothed axes build on the state of the previous call, so OnInput should run
 * once per frame. Look-ups by name resolve to the enum values and then use the same getters.
 */
#include "platform/input/Controls.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace hw {
namespace {

float MoveTowards(float value, float target, float maxStep) {
    if (std::fabs(target - value) <= maxStep) return target;
    return value + (target > value ? maxStep : -maxStep);
}

// Compares by size and keeps the sign: -0.5 beats 0.3. On a tie `a` wins, which the axis getters
// use for the analog value.
float Stronger(float a, float b) {
    return std::fabs(b) > std::fabs(a) ? b : a;
}

float FiniteOr0(float v) {
    return std::isfinite(v) ? v : 0.f;
}

// A press that came and went between two samples still shows as Down and Up in one frame.
template <std::size_t N>
void Edges(const std::bitset<N>& held, const std::bitset<N>& taps, std::bitset<N>& state,
           std::bitset<N>& down, std::bitset<N>& up) {
    // Worked cases: up before, not held now but tapped gives Down and Up together. Held before and
    // released now gives Up alone, even with a tap. Held before and now gives no edge, tapped or
    // not.
    const std::bitset<N> tapped = taps & ~held;
    down = ~state & (held | tapped);
    up = (state & ~held) | (~state & tapped);
    // Must come last, as both edges compare with the previous frame's state.
    state = held;
}

}  // namespace

Controls::Controls(World& world) : world_(world) {}

Controls& Controls::Install(World& world) {
    if (auto* existing = world.GetSystem<Controls>()) return *existing;
    return world.AddSystem(std::make_unique<Controls>(world));
}

// --- sources ---------------------------------------------------------------------------------

void Controls::AddSourceImpl(std::unique_ptr<InputSource> source) {
    if (!source) return;
    const SourceStage stage = source->stage();
    // Inserts before the first source of a later stage, so sources of equal stage keep the order
    // they were added in: a new 1 in stages 1, 1, 3 goes just before the 3.
    auto after =
        std::find_if(sources_.begin(), sources_.end(), [stage](const auto& s) { return s->stage() > stage; });
    sources_.insert(after, std::move(source));
}

void Controls::RemoveSource(const InputSource* source) {
    // Matched by address; a pointer that is not in the list removes nothing.
    std::erase_if(sources_, [source](const auto& s) { return s.get() == source; });
}

void Controls::OnInput() {
    InputContext context;
    context.time = world_.time().frameTime;
    context.deltaTime = world_.time().deltaTime;
    context.screenSize = Vec2(world_.screen().width, world_.screen().height);
    context.cursorLocked = world_.screen().cursorLocked;

    InputFrame frame;
    // Each source gets the same frame, so a later stage can see and change what earlier ones
    // wrote.
    for (auto& source : sources_) source->Sample(context, frame);

    UpdateKeys(frame);
    UpdateButtons(frame);
    UpdateAxes(frame, context.deltaTime);
    // The last known position stays when no source reports one, while the delta below is replaced
    // on every call.
    if (frame.mousePosition) mousePosition_ = *frame.mousePosition;
    mouseDelta_ = frame.mouseDelta;
    touches_ = std::move(frame.touches);

    // Compared before the stored override is replaced. True when an override first appears or its
    // serial differs; false when it stays the same or goes away.
    lookOverrideChanged_ =
        frame.lookOverride && (!lookOverride_ || lookOverride_->serial != frame.lookOverride->serial);
    lookOverride_ = frame.lookOverride;
}

void Controls::UpdateKeys(const InputFrame& frame) {
    Edges(frame.keys, frame.keyTaps, keysHeld_, keysDown_, keysUp_);
}

void Controls::UpdateButtons(const InputFrame& frame) {
    // Starts from buttons the sources set directly, then adds those whose bound keys are held or
    // tapped. Edges are taken on the combined state, so with two keys on one button, releasing one
    // while the other is held gives no Up.
    std::bitset<kButtonCount> held = frame.buttons, taps = frame.buttonTaps;
    for (std::size_t b = 0; b < kButtonCount; ++b) {
        if (AnyHeld(settings_.buttonKeys[b], frame)) held.set(b);
        if (AnyTapped(settings_.buttonKeys[b], frame)) taps.set(b);
    }
    Edges(held, taps, buttonsHeld_, buttonsDown_, buttonsUp_);
}

bool Controls::AnyHeld(const std::vector<Key>& keys, const InputFrame& frame) const {
    return std::any_of(keys.begin(), keys.end(), [&](Key k) { return frame.keys.test(Index(k)); });
}

bool Controls::AnyTapped(const std::vector<Key>& keys, const InputFrame& frame) const {
    return std::any_of(keys.begin(), keys.end(), [&](Key k) { return frame.keyTaps.test(Index(k)); });
}

// --- axes --------------------------------------------------------------------------------------

void Controls::UpdateAxes(const InputFrame& frame, float dt) {
    auto side = [&](const std::vector<Key>& minus, const std::vector<Key>& plus) {
        // Opposite keys held together cancel out to 0, and two keys for the same side still count
        // as 1.
        return (AnyHeld(plus, frame) ? 1.f : 0.f) - (AnyHeld(minus, frame) ? 1.f : 0.f);
    };
    digitalRaw_ =
        Vec2(side(settings_.leftKeys, settings_.rightKeys), side(settings_.backKeys, settings_.forwardKeys));
    digitalSmooth_.x = Smooth(digitalSmooth_.x, digitalRaw_.x, dt);
    digitalSmooth_.y = Smooth(digitalSmooth_.y, digitalRaw_.y, dt);
    // NaN or infinity from a source becomes 0. The stick value is neither smoothed nor limited
    // here.
    analogMove_ = Vec2(FiniteOr0(frame.move.x), FiniteOr0(frame.move.y));

    // Mouse pixels are y down; "Mouse Y" is positive when the mouse moves up.
    const Vec2 mouse = frame.mouseDelta * settings_.mouseUnitsPerPixel;
    // Mouse and other look input add up. No time step is applied, since the mouse part is already
    // a distance for this frame.
    look_ = Vec2(FiniteOr0(mouse.x + frame.look.x), FiniteOr0(-mouse.y + frame.look.y));
}

// With no key held the value falls to 0 at the gravity rate; otherwise it moves to the target at
// the sensitivity rate. Snap makes a reversal start from 0: at 0.5 with target -1, sensitivity 3
// and dt 0.1, the result is -0.3, against 0.2 without snap.
float Controls::Smooth(float value, float target, float dt) const {
    if (target == 0.f) return MoveTowards(value, 0.f, settings_.axisGravity * dt);
    if (settings_.axisSnap && value != 0.f && (value > 0.f) != (target > 0.f)) value = 0.f;
    return MoveTowards(value, target, settings_.axisSensitivity * dt);
}

float Controls::GetAxis(Axis axis) const {
    switch (axis) {
        case Axis::Horizontal:
            return Stronger(analogMove_.x, digitalSmooth_.x);
        case Axis::Vertical:
            return Stronger(analogMove_.y, digitalSmooth_.y);
        case Axis::MouseX:
            return look_.x;
        case Axis::MouseY:
            return look_.y;
        default:
            return 0.f;
    }
}

float Controls::GetAxisRaw(Axis axis) const {
    switch (axis) {
        case Axis::Horizontal:
            return Stronger(analogMove_.x, digitalRaw_.x);
        case Axis::Vertical:
            return Stronger(analogMove_.y, digitalRaw_.y);
        default:
            // The mouse axes have no smoothing, so their raw value is the same.
            return GetAxis(axis);
    }
}

// --- look-ups by name --------------------------------------------------------------------------

void Controls::ReportUnknown(const char* what, std::string_view name) const {
    // The kind is part of the key, so a name unknown as both an axis and a button is reported once
    // for each. Repeats stay silent, which keeps a look-up made every frame from flooding the log.
    std::string key = std::string(what) + ":" + std::string(name);
    if (!reported_.insert(key).second) return;
    world_.log().Warning("Controls: unknown " + std::string(what) + " \"" + std::string(name) + "\"");
}

std::optional<Axis> Controls::AxisNamed(std::string_view name) const {
    auto axis = AxisFromName(name);
    if (!axis) ReportUnknown("axis", name);
    return axis;
}

std::optional<InputButton> Controls::ButtonNamed(std::string_view name) const {
    auto button = ButtonFromName(name);
    if (!button) ReportUnknown("button", name);
    return button;
}

std::optional<Key> Controls::KeyNamed(std::string_view name) const {
    auto key = KeyFromName(name);
    if (!key) ReportUnknown("key", name);
    return key;
}

float Controls::GetAxis(std::string_view name) const {
    auto axis = AxisNamed(name);
    // An unknown name reads as an axis at rest, so callers need no check of their own.
    return axis ? GetAxis(*axis) : 0.f;
}

float Controls::GetAxisRaw(std::string_view name) const {
    auto axis = AxisNamed(name);
    return axis ? GetAxisRaw(*axis) : 0.f;
}

bool Controls::GetButton(std::string_view name) const {
    auto b = ButtonNamed(name);
    // An unknown name reads as not pressed, here and in the other button and key look-ups below.
    return b && GetButton(*b);
}

bool Controls::GetButtonDown(std::string_view name) const {
    auto b = ButtonNamed(name);
    return b && GetButtonDown(*b);
}

bool Controls::GetButtonUp(std::string_view name) const {
    auto b = ButtonNamed(name);
    return b && GetButtonUp(*b);
}

bool Controls::GetKey(std::string_view name) const {
    auto k = KeyNamed(name);
    return k && GetKey(*k);
}

bool Controls::GetKeyDown(std::string_view name) const {
    auto k = KeyNamed(name);
    return k && GetKeyDown(*k);
}

bool Controls::GetKeyUp(std::string_view name) const {
    auto k = KeyNamed(name);
    return k && GetKeyUp(*k);
}

// --- touches -----------------------------------------------------------------------------------

Touch Controls::GetTouch(int index) const {
    // An index out of range gives a canceled touch marked -1 instead of reading past the list, for
    // example when a finger lifted since the caller last asked for the count.
    if (index < 0 || index >= touchCount()) return Touch{-1, Vec2(0.f), Vec2(0.f), TouchPhase::Canceled};
    return touches_[static_cast<std::size_t>(index)];
}

}  // namespace hw
