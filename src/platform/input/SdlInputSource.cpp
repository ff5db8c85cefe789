// SDL events -> held keys, mouse motion, game controllers and fingers, sampled once a frame.
//
// Sections: key table - controller table - state - events - sampling.
#include "platform/input/SdlInputSource.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace hw {
namespace {

// ---- key table: keys are physical positions (scancodes), named as on a US layout, so the move
// and skill keys stay under the left hand on every layout.
std::optional<Key> KeyFromScancode(SDL_Scancode sc) {
    // SDL numbers its letter scancodes in one run, so the offset from A carries straight over: C
    // is two past A and gives the Key two past Key::A. Key has to keep its letters in the same
    // unbroken order for this to hold.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<Key>(Index(Key::A) + (sc - SDL_SCANCODE_A));
    // SDL places 0 after 9, not before 1, so 0 falls outside this run and needs its own case in
    // the switch.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<Key>(Index(Key::Alpha1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<Key>(Index(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        case SDL_SCANCODE_0:
            return Key::Alpha0;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_RETURN:
            return Key::Return;
        // Keypad Enter shares Return's Key and therefore its latch, so a reader of the frame
        // cannot tell the two apart.
        case SDL_SCANCODE_KP_ENTER:
            return Key::Return;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_DELETE:
            return Key::Delete;
        case SDL_SCANCODE_INSERT:
            return Key::Insert;
        case SDL_SCANCODE_HOME:
            return Key::Home;
        case SDL_SCANCODE_END:
            return Key::End;
        case SDL_SCANCODE_PAGEUP:
            return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return Key::PageDown;
        case SDL_SCANCODE_UP:
            return Key::UpArrow;
        case SDL_SCANCODE_DOWN:
            return Key::DownArrow;
        case SDL_SCANCODE_LEFT:
            return Key::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return Key::RightArrow;
        case SDL_SCANCODE_LSHIFT:
            return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return Key::RightShift;
        case SDL_SCANCODE_LCTRL:
            return Key::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return Key::RightControl;
        case SDL_SCANCODE_LALT:
            return Key::LeftAlt;
        case SDL_SCANCODE_RALT:
            return Key::RightAlt;
        case SDL_SCANCODE_CAPSLOCK:
            return Key::CapsLock;
        case SDL_SCANCODE_MINUS:
            return Key::Minus;
        case SDL_SCANCODE_EQUALS:
            return Key::Equals;
        case SDL_SCANCODE_LEFTBRACKET:
            return Key::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET:
            return Key::RightBracket;
        case SDL_SCANCODE_BACKSLASH:
            return Key::Backslash;
        case SDL_SCANCODE_SEMICOLON:
            return Key::Semicolon;
        case SDL_SCANCODE_APOSTROPHE:
            return Key::Quote;
        case SDL_SCANCODE_GRAVE:
            return Key::BackQuote;
        case SDL_SCANCODE_COMMA:
            return Key::Comma;
        case SDL_SCANCODE_PERIOD:
            return Key::Period;
        case SDL_SCANCODE_SLASH:
            return Key::Slash;
        default:
            // OnKey drops a key without an entry here, although HandleEvent still returns true for
            // it.
            return std::nullopt;
    }
}

// Mouse buttons turn into Keys so that they share the keyboard's latch array and sampling. Side
// buttons have no entry and are ignored.
std::optional<Key> KeyFromMouseButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return Key::Mouse0;
        case SDL_BUTTON_RIGHT:
            return Key::Mouse1;
        case SDL_BUTTON_MIDDLE:
            return Key::Mouse2;
        default:
            return std::nullopt;
    }
}

// ---- controller table: what each pad button presses. Triggers are handled as axes.
struct PadTarget {
    // The rows below fill at most one of the two fields, and an empty pair means the button does
    // nothing. SamplePads tests each field by itself, so a row that filled both would press both.
    std::optional<Key> key;
    std::optional<InputButton> button;
};

PadTarget PadButtonTarget(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return {Key::Space, {}};  // Jump, and the Space key's dash pulse
        case SDL_CONTROLLER_BUTTON_B:
            return {{}, InputButton::Fire3};
        case SDL_CONTROLLER_BUTTON_X:
            return {Key::Q, {}};
        case SDL_CONTROLLER_BUTTON_Y:
            return {Key::E, {}};
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return {Key::LeftShift, {}};
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return {Key::X, {}};
        case SDL_CONTROLLER_BUTTON_START:
            return {Key::P, {}};
        case SDL_CONTROLLER_BUTTON_BACK:
            return {Key::N, {}};
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return {Key::T, {}};
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return {Key::Y, {}};
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return {Key::Alpha1, {}};
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return {Key::Alpha2, {}};
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return {Key::Alpha3, {}};
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return {Key::F, {}};
        default:
            return {};
    }
}

// Sint16 reaches -32768, which divided by 32767 lands just below -1; the clamp brings it back into
// range.
float AxisUnit(Sint16 value) {
    return std::clamp(static_cast<float>(value) / 32767.f, -1.f, 1.f);
}

// Radial dead zone with the remaining travel rescaled, so small drift reads 0 and full
// deflection still reads 1.
Vec2 ApplyDeadZone(Vec2 stick, float deadZone) {
    // With a dead zone of 0.2, a stick pushed to 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. The result has
    // length 0.5 and the same direction, since both components are multiplied by the same factor.
    const float length = glm::length(stick);
    // The second test matters for a negative dead zone, where a centred stick would otherwise
    // reach the division by length.
    if (length <= deadZone || length <= 0.f) return Vec2(0.f);
    // The max keeps the divisor positive when the dead zone is set to 1 or more. The min caps a
    // diagonal that is longer than 1, such as (1, 1) with length 1.41.
    const float scaled = std::min(1.f, (length - deadZone) / std::max(1e-6f, 1.f - deadZone));
    return stick * (scaled / length);
}

// ---- state ------------------------------------------------------------------------------------
struct Latch {
    // held is the state right now; pressedSinceSample remembers that a press happened, even if the
    // release came before anyone looked.
    bool held = false;
    bool pressedSinceSample = false;
    void Press() {
        held = true;
        pressedSinceSample = true;
    }
    void Release() { held = false; }
    // Down and up between two samples returns true once. A press still held returns false and is
    // reported through held instead; the flag is cleared in that case too, so its later release is
    // not taken for a tap.
    bool TakeTap() {
        const bool tap = pressedSinceSample && !held;
        pressedSinceSample = false;
        return tap;
    }
};

struct Pad {
    SDL_GameController* handle = nullptr;  // null for pads we did not open (synthetic events)
    Vec2 left{0.f}, right{0.f};            // SDL axes: y down
    float leftTrigger = 0.f, rightTrigger = 0.f;
    Latch fire1, fire2;  // right and left trigger
    // Indexed by SDL's button number, which OnPadButton checks against the array size first.
    std::array<Latch, SDL_CONTROLLER_BUTTON_MAX> buttons;
};

// SDL's touch and finger ids together identify the contact, while id is the small number that goes
// out in Touch::fingerId. The flags carry the contact through its phases: reported, then ended or
// canceled, then gone.
struct Finger {
    SDL_TouchID touch = 0;
    SDL_FingerID finger = 0;
    int id = 0;
    // Kept as a fraction so that SampleFingers can turn it into pixels with the screen size of
    // that frame.
    Vec2 normalised{0.f};    // 0..1 of the window
    Vec2 lastReported{0.f};  // pixels
    bool reported = false;   // its Began went out
    bool moved = false;
    bool ended = false;
    bool canceled = false;
    bool gone = false;  // its Ended or Canceled went out: forget it
};

}  // namespace

// Events only write into this state and Sample carries it over to the frame, so any number of
// events may arrive between two frames. Defining it here keeps SDL's types out of the header.
struct SdlInputSource::State {
    GamepadSettings settings;
    // Keyboard and mouse share these latches. Pad buttons have their own in Pad, so letting go of
    // Q on the keyboard does not release a Q held on a pad.
    std::array<Latch, kKeyCount> keys;
    Vec2 mouseDelta{0.f};
    std::optional<Vec2> mousePosition;
    std::map<SDL_JoystickID, Pad> pads;
    std::vector<Finger> fingers;
    bool relativeMode = false;

    // An unknown id gets a fresh pad with a null handle, which lets axis and button events work
    // for a controller that was never opened here.
    Pad& PadFor(SDL_JoystickID id) { return pads[id]; }
    int FreeFingerId() const;
    void OnKey(const SDL_KeyboardEvent& e);
    void OnMouseButton(const SDL_MouseButtonEvent& e);
    void OnPadAxis(const SDL_ControllerAxisEvent& e);
    void OnPadButton(const SDL_ControllerButtonEvent& e);
    void OnPadAdded(int deviceIndex);
    void OnPadRemoved(SDL_JoystickID id);
    void OnFinger(const SDL_TouchFingerEvent& e, Uint32 type);
    void UpdateTrigger(Latch& latch, float value) const;
    void SampleKeys(InputFrame& frame);
    void SamplePads(const InputContext& context, InputFrame& frame);
    void SampleFingers(const InputContext& context, InputFrame& frame);
    void ApplyCursorLock(bool locked);
};

// ---- events -------------------------------------------------------------------------------------

SdlInputSource::SdlInputSource() : state_(std::make_unique<State>()) {}

SdlInputSource::~SdlInputSource() {
    // Handles may be closed only while the controller subsystem is running; once it has been shut
    // down they are no longer valid.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    for (auto& [id, pad] : state_->pads)
        if (pad.handle) SDL_GameControllerClose(pad.handle);
}

GamepadSettings& SdlInputSource::gamepadSettings() {
    return state_->settings;
}

// Counts pads that were created by an event alone as well as those with an open handle.
int SdlInputSource::gamepadCount() const {
    return static_cast<int>(state_->pads.size());
}

bool SdlInputSource::HandleEvent(const SDL_Event& event) {
    State& s = *state_;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            s.OnKey(event.key);
            return true;
        case SDL_MOUSEMOTION:
            // SDL can also send mouse events made from touches. Taking them here would count the
            // same finger twice.
            if (event.motion.which == SDL_TOUCH_MOUSEID) return false;  // a finger, seen as a touch
            // Several motions can arrive in one frame, so they add up: 3 and then 5 pixels give 8.
            // Sample takes the total and sets it back to zero.
            s.mouseDelta +=
                Vec2(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel));
            s.mousePosition = Vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID) return false;
            s.OnMouseButton(event.button);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            s.OnPadAxis(event.caxis);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            s.OnPadButton(event.cbutton);
            return true;
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device, which is a device index; for a removed one it is the joystick
            // instance id. The two numbers must not be mixed.
            s.OnPadAdded(event.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            s.OnPadRemoved(event.cdevice.which);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;  // the mouse, seen as a mouse
            s.OnFinger(event.tfinger, event.type);
            return true;
        case SDL_WINDOWEVENT:
            if (event.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return false;
            // Releases that happen while another window has the focus may not arrive here, so
            // everything is let go at once.
            ReleaseAll();
            return true;
        default:
            return false;
    }
}

void SdlInputSource::State::OnKey(const SDL_KeyboardEvent& e) {
    if (e.repeat) return;  // auto-repeat is not a new press
    const auto key = KeyFromScancode(e.keysym.scancode);
    if (!key) return;
    Latch& latch = keys[Index(*key)];
    if (e.type == SDL_KEYDOWN)
        latch.Press();
    else
        latch.Release();
}

void SdlInputSource::State::OnMouseButton(const SDL_MouseButtonEvent& e) {
    const auto key = KeyFromMouseButton(e.button);
    if (!key) return;
    Latch& latch = keys[Index(*key)];
    if (e.type == SDL_MOUSEBUTTONDOWN)
        latch.Press();
    else
        latch.Release();
    // The press carries its own position, so a click that no motion event preceded still tells the
    // frame where the pointer is.
    mousePosition = Vec2(static_cast<float>(e.x), static_cast<float>(e.y));
}

void SdlInputSource::State::UpdateTrigger(Latch& latch, float value) const {
    // Two thresholds with a gap between them. With 0.5 and 0.35, a trigger rising to 0.6 presses,
    // easing to 0.4 stays held, and 0.3 releases. Press runs only on the change, so a trigger held
    // down does not keep setting the tap flag.
    if (!latch.held && value >= settings.triggerPress)
        latch.Press();
    else if (latch.held && value < settings.triggerRelease)
        latch.Release();
}

void SdlInputSource::State::OnPadAxis(const SDL_ControllerAxisEvent& e) {
    Pad& pad = PadFor(e.which);
    const float v = AxisUnit(e.value);
    switch (e.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            pad.left.x = v;
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            pad.left.y = v;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            pad.right.x = v;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            pad.right.y = v;
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            // The triggers use only the positive half of the axis, so anything below zero reads as
            // not pulled.
            pad.leftTrigger = std::max(0.f, v);
            UpdateTrigger(pad.fire2, pad.leftTrigger);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            pad.rightTrigger = std::max(0.f, v);
            UpdateTrigger(pad.fire1, pad.rightTrigger);
            break;
        default:
            break;
    }
}

void SdlInputSource::State::OnPadButton(const SDL_ControllerButtonEvent& e) {
    if (e.button >= SDL_CONTROLLER_BUTTON_MAX) return;
    Latch& latch = PadFor(e.which).buttons[e.button];
    if (e.type == SDL_CONTROLLERBUTTONDOWN)
        latch.Press();
    else
        latch.Release();
}

void SdlInputSource::State::OnPadAdded(int deviceIndex) {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    SDL_GameController* handle = SDL_GameControllerOpen(deviceIndex);
    if (!handle) return;
    // A device index is only a place in SDL's current list and can shift as devices come and go.
    // Later events name the instance id, so that is the map's key.
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
    Pad& pad = PadFor(id);
    // The entry may already exist because an event for this id came first. Its sticks and latches
    // are kept, and only a different older handle is closed before being replaced.
    if (pad.handle && pad.handle != handle) SDL_GameControllerClose(pad.handle);
    pad.handle = handle;
}

void SdlInputSource::State::OnPadRemoved(SDL_JoystickID id) {
    // Uses find instead of PadFor, which would create a pad for an unknown id.
    auto it = pads.find(id);
    if (it == pads.end()) return;
    if (it->second.handle && SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_GameControllerClose(it->second.handle);
    pads.erase(it);  // what it held reads released from the next frame
}

// Returns the lowest number not in use: with 0 and 2 taken it gives 1. A finger whose end has not
// been sampled yet still occupies its number, so two touches in one frame never share an id.
int SdlInputSource::State::FreeFingerId() const {
    for (int id = 0;; ++id)
        if (std::none_of(fingers.begin(), fingers.end(), [id](const Finger& f) { return f.id == id; }))
            return id;
}

void SdlInputSource::State::OnFinger(const SDL_TouchFingerEvent& e, Uint32 type) {
    // Finished entries are skipped because SDL may reuse a finger id before the old end has been
    // reported. The new contact then gets its own entry beside the old one.
    auto it = std::find_if(fingers.begin(), fingers.end(), [&](const Finger& f) {
        return f.touch == e.touchId && f.finger == e.fingerId && !f.ended && !f.canceled;
    });
    const Vec2 at(std::clamp(e.x, 0.f, 1.f), std::clamp(e.y, 0.f, 1.f));
    if (type == SDL_FINGERDOWN) {
        if (it != fingers.end()) return;  // a repeated down for a finger we track
        Finger f;
        f.touch = e.touchId;
        f.finger = e.fingerId;
        // Chosen before the push, so the new finger's default id of 0 is not counted as taken.
        f.id = FreeFingerId();
        f.normalised = at;
        fingers.push_back(f);
        return;
    }
    if (it == fingers.end()) return;  // motion or lift of a finger that went down before we listened
    // A lift also updates the position, so the Ended touch reports where the finger left the
    // screen.
    it->normalised = at;
    if (type == SDL_FINGERMOTION)
        it->moved = true;
    else
        it->ended = true;
}

void SdlInputSource::ReleaseAll() {
    State& s = *state_;
    // Release leaves pressedSinceSample alone, so a key pressed since the last sample still comes
    // out as a tap.
    for (Latch& k : s.keys) k.Release();
    for (auto& [id, pad] : s.pads) {
        // Assigning a fresh Pad clears sticks, triggers and latches in one go, but would lose the
        // handle as well. It is carried across so that the controller stays open and can be closed
        // later.
        SDL_GameController* handle = pad.handle;
        pad = Pad{};
        pad.handle = handle;
    }
    // The entries stay until SampleFingers has sent Canceled for them. OnFinger no longer matches
    // them, so later motion of the same contact is ignored until a new down.
    for (Finger& f : s.fingers) f.canceled = true;
}

// ---- sampling -----------------------------------------------------------------------------------

void SdlInputSource::Sample(const InputContext& context, InputFrame& frame) {
    State& s = *state_;
    s.ApplyCursorLock(context.cursorLocked);
    s.SampleKeys(frame);
    frame.mouseDelta += s.mouseDelta;
    // The delta is used up by this frame, while the position below stays stored and is reported
    // again when the mouse rests.
    s.mouseDelta = Vec2(0.f);
    if (s.mousePosition) frame.mousePosition = s.mousePosition;
    s.SamplePads(context, frame);
    s.SampleFingers(context, frame);
}

void SdlInputSource::State::ApplyCursorLock(bool locked) {
    // Relative mode needs a window; without one (tests, headless) motion deltas still arrive.
    if (locked == relativeMode || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    // The flag changes only when SDL reports success, so a refused switch is tried again at the
    // next sample.
    if (SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE) == 0) relativeMode = locked;
}

void SdlInputSource::State::SampleKeys(InputFrame& frame) {
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        if (keys[i].held) frame.keys.set(i);
        // TakeTap has to run for held keys too, because it is what clears the flag. A key lands in
        // either keys or keyTaps for a frame, not in both.
        if (keys[i].TakeTap()) frame.keyTaps.set(i);
    }
}

void SdlInputSource::State::SamplePads(const InputContext& context, InputFrame& frame) {
    for (auto& [id, pad] : pads) {
        const Vec2 move = ApplyDeadZone(pad.left, settings.stickDeadZone);
        frame.AddMove(Vec2(move.x, -move.y));  // SDL's y is down, "Vertical" is forward
        const Vec2 look = ApplyDeadZone(pad.right, settings.stickDeadZone);
        // Squared response: fine aim near the centre, full speed at the rim.
        const Vec2 curved = look * glm::length(look);
        // Multiplying by the frame time turns a speed into this frame's share. A rescaled
        // deflection of 0.5 curves to 0.25; at 60 units per second and a frame of 0.02 that adds
        // 0.3 units.
        frame.AddLook(Vec2(curved.x, -curved.y) * settings.lookUnitsPerSecond * context.deltaTime);

        if (pad.fire1.held) frame.HoldButton(InputButton::Fire1);
        if (pad.fire1.TakeTap()) frame.TapButton(InputButton::Fire1);
        if (pad.fire2.held) frame.HoldButton(InputButton::Fire2);
        if (pad.fire2.TakeTap()) frame.TapButton(InputButton::Fire2);
        for (std::size_t b = 0; b < pad.buttons.size(); ++b) {
            const PadTarget target = PadButtonTarget(static_cast<Uint8>(b));
            const bool held = pad.buttons[b].held;
            // Taken once into a local because the call clears the flag, and both the key and the
            // button test below need the answer.
            const bool tap = pad.buttons[b].TakeTap();
            if (target.key && held) frame.HoldKey(*target.key);
            if (target.key && tap) frame.TapKey(*target.key);
            if (target.button && held) frame.HoldButton(*target.button);
            if (target.button && tap) frame.TapButton(*target.button);
        }
    }
}

// A finger that went down and up between two frames reports Began now and Ended next frame,
// so a quick tap on a touch button is never lost.
void SdlInputSource::State::SampleFingers(const InputContext& context, InputFrame& frame) {
    for (Finger& f : fingers) {
        const Vec2 px = f.normalised * context.screenSize;
        Touch t;
        t.fingerId = f.id;
        t.position = px;
        // The first report is Began whatever has happened since. The ended and canceled flags stay
        // set and decide the phase at the next sample.
        if (!f.reported) {
            t.phase = TouchPhase::Began;
            f.reported = true;
        } else {
            // Measured from the last reported pixel, so it covers all motion events in between:
            // from 0.5 to 0.6 of a 1000-pixel width gives 100.
            t.deltaPosition = px - f.lastReported;
            // The order sets the priority: cancelling beats lifting, and lifting beats motion, so
            // a finger that moved and lifted in one frame reports Ended.
            t.phase = f.canceled ? TouchPhase::Canceled
                      : f.ended  ? TouchPhase::Ended
                      : f.moved  ? TouchPhase::Moved
                                 : TouchPhase::Stationary;
            f.moved = false;
            f.gone = f.ended || f.canceled;
        }
        f.lastReported = px;
        frame.touches.push_back(t);
    }
    // Runs after the loop because erasing inside it would invalidate the iteration. It also frees
    // the ids for FreeFingerId.
    std::erase_if(fingers, [](const Finger& f) { return f.gone; });
}

}  // namespace hw
