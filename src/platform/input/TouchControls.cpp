// Sections: rig - markers - sampling.
#include "platform/input/TouchControls.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <utility>

namespace hw {
namespace {

bool Lifted(TouchPhase p) {
    return p == TouchPhase::Ended || p == TouchPhase::Canceled;
}

// The result points into the given vector and is valid only as long as that vector is unchanged.
// Null means that no touch has this id.
const Touch* FindTouch(const std::vector<Touch>& touches, int finger) {
    for (const Touch& t : touches)
        if (t.fingerId == finger) return &t;
    return nullptr;
}

bool ParseFloat(std::string_view text, float& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // The whole word has to be used up, so "12px" fails where the p stops the parse. from_chars
    // also accepts "inf" and "nan", which isfinite turns away.
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// The words are views into line and copy nothing, so the text must outlive them. Counting '\r' as
// a blank lets text with Windows line ends load.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

}  // namespace

// ---- rig ----------------------------------------------------------------------------------------

TouchControls::TouchControls() {
    // Default layout for a landscape phone: the stick under the left thumb, actions under the right.
    AddJoystick("JoystickMove", {0.14f, 0.72f}, 110.f);
    // Anchors are fractions of the screen and radii are pixels: on a 1000 by 500 screen this
    // button is centred at (880, 350). It shares its place with Shoot2, which Capture tries first,
    // so this one takes a second finger on the same spot.
    AddButton("Shoot", {0.88f, 0.70f}, 70.f, {}, {InputButton::Fire1});
    AddButton("Shoot2", {0.88f, 0.70f}, 70.f, {}, {InputButton::Fire1});
    AddButton("Dribble", {0.77f, 0.82f}, 55.f, {}, {InputButton::Fire2});
    AddButton("Tackle", {0.94f, 0.48f}, 55.f, {Key::LeftShift});
    AddButton("Sprint", {0.67f, 0.88f}, 50.f, {Key::Space});
    AddButton("Skill1", {0.80f, 0.55f}, 50.f, {Key::X});
    AddButton("Skill2", {0.70f, 0.66f}, 50.f, {Key::E});
}

TouchControl& TouchControls::AddJoystick(std::string name, Vec2 anchor, float radius) {
    TouchControl c;
    c.name = std::move(name);
    c.kind = TouchControlKind::Joystick;
    c.anchor = anchor;
    c.radius = radius;
    controls_.push_back(std::move(c));
    return controls_.back();
}

TouchControl& TouchControls::AddButton(std::string name, Vec2 anchor, float radius, std::vector<Key> keys,
                                       std::vector<InputButton> buttons) {
    // kind is not set here, so TouchControl's default has to be InputButton for Capture to find
    // this control.
    TouchControl c;
    c.name = std::move(name);
    c.anchor = anchor;
    c.radius = radius;
    c.keys = std::move(keys);
    c.buttons = std::move(buttons);
    controls_.push_back(std::move(c));
    return controls_.back();
}

void TouchControls::ClearRig() {
    controls_.clear();
    lookFinger_ = TouchControl::kNoFinger;
}

const TouchControl* TouchControls::Find(std::string_view name) const {
    for (const auto& c : controls_)
        if (c.name == name) return &c;
    return nullptr;
}

TouchControl* TouchControls::FindMutable(std::string_view name) {
    return const_cast<TouchControl*>(std::as_const(*this).Find(name));
}

Vec2 TouchControls::joystick() const {
    // With several joysticks only the first one added is reported here, though Emit adds the
    // movement of each held one.
    for (const auto& c : controls_)
        if (c.kind == TouchControlKind::Joystick) return c.stick;
    return Vec2(0.f);
}

void TouchControls::SetEnabled(bool on) {
    enabled_ = on;
    // Sample returns early while disabled and would not release anything, so it has to happen
    // here.
    if (!on) ReleaseAll();
}

void TouchControls::ReleaseAll() {
    for (auto& c : controls_) {
        c.finger = TouchControl::kNoFinger;
        c.stick = Vec2(0.f);
    }
    lookFinger_ = TouchControl::kNoFinger;
    // A mouse button still down after this counts as a new press at the next sample and can
    // capture a control again. Device fingers need a new Began for that.
    mouseFingerDown_ = false;
}

// ---- markers ------------------------------------------------------------------------------------

Vec2 TouchControls::Centre(const TouchControl& c) const {
    // A moved marker is stored in pixels and stays put when the screen size changes, while an
    // anchor follows the size from the latest Sample.
    return c.moved ? *c.moved : c.anchor * screen_;
}

std::optional<Vec2> TouchControls::MarkerPosition(std::string_view name) const {
    const TouchControl* c = Find(name);
    if (!c) return std::nullopt;
    return Centre(*c);
}

bool TouchControls::SetMarkerPosition(std::string_view name, Vec2 screenPosition) {
    TouchControl* c = FindMutable(name);
    if (!c || !std::isfinite(screenPosition.x) || !std::isfinite(screenPosition.y)) return false;
    c->moved = screenPosition;
    return true;
}

bool TouchControls::SetMarkerScale(std::string_view name, float scale) {
    TouchControl* c = FindMutable(name);
    if (!c || !std::isfinite(scale)) return false;
    c->scale = scale;
    return true;
}

void TouchControls::ResetMarkers() {
    for (auto& c : controls_) {
        c.moved.reset();
        c.scale = 1.f;
    }
}

std::string TouchControls::SaveMarkers() const {
    std::ostringstream out;
    for (const auto& c : controls_) {
        // Controls left at their defaults are not written, so after a load they still follow their
        // anchors.
        if (!c.moved && c.scale == 1.f) continue;
        // A control that was only rescaled is saved with its current centre, so loading it fixes
        // it at that pixel.
        const Vec2 p = Centre(c);
        out << c.name << ' ' << p.x << ' ' << p.y << ' ' << c.scale << '\n';
    }
    return out.str();
}

std::optional<std::string> TouchControls::LoadMarkers(std::string_view text) {
    struct Entry {
        TouchControl* control;
        Vec2 position;
        float scale;
    };
    // Entries are collected first and applied only after every line has parsed, so an error leaves
    // the current layout untouched.
    std::vector<Entry> entries;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++lineNumber;
        const auto words = Words(line);
        if (words.empty()) continue;
        Entry e{};
        if (words.size() != 4 || !ParseFloat(words[1], e.position.x) || !ParseFloat(words[2], e.position.y) ||
            !ParseFloat(words[3], e.scale))
            return "touch layout line " + std::to_string(lineNumber) +
                   ": expected NAME X Y SCALE: " + std::string(line);
        e.control = FindMutable(words[0]);
        // An unknown name is skipped without an error. If a name comes twice, the later line wins.
        if (e.control) entries.push_back(e);
    }
    // Controls that the text does not mention go back to their defaults instead of keeping earlier
    // changes.
    ResetMarkers();
    for (const Entry& e : entries) {
        e.control->moved = e.position;
        e.control->scale = e.scale;
    }
    return std::nullopt;
}

// ---- sampling -----------------------------------------------------------------------------------

void TouchControls::Sample(const InputContext& context, InputFrame& frame) {
    // Set even while disabled, so that marker positions are still worked out from the current
    // screen.
    screen_ = context.screenSize;
    if (!enabled_) return;
    const std::vector<Touch> pointers = Pointers(frame);
    // Releasing comes before capturing, so a control let go in this frame can be taken by another
    // finger that lands in the same frame. Emit runs last because it reads the finished state.
    ReleaseLifted(pointers);
    for (const Touch& t : pointers)
        if (t.phase == TouchPhase::Began) Capture(t);
    for (auto& c : controls_) {
        if (c.kind != TouchControlKind::Joystick || !c.held()) continue;
        if (const Touch* t = FindTouch(pointers, c.finger)) UpdateJoystick(c, t->position);
    }
    Emit(pointers, frame);
    // A mouse press that landed on a control belongs to it, not to Fire1.
    const bool mouseOnControl = std::any_of(controls_.begin(), controls_.end(),
                                            [](const TouchControl& c) { return c.finger == kMouseFinger; });
    if (mouseOnControl) frame.ClaimKey(Key::Mouse0);
}

// The device touches, plus the mouse as one more finger when it stands in for one.
std::vector<Touch> TouchControls::Pointers(const InputFrame& frame) {
    std::vector<Touch> pointers = frame.touches;
    if (!mouseActsAsFinger_ || !frame.mousePosition) return pointers;
    // A click that began and ended between two frames shows up only in keyTaps. It gives Began now
    // and Ended at the next sample, so the control under it is held for one frame.
    const bool pressed = frame.KeyHeld(Key::Mouse0) || frame.keyTaps.test(Index(Key::Mouse0));
    Touch mouse;
    mouse.fingerId = kMouseFinger;
    mouse.position = *frame.mousePosition;
    if (pressed && !mouseFingerDown_)
        mouse.phase = TouchPhase::Began;
    else if (pressed)
        mouse.phase = TouchPhase::Moved;
    else if (mouseFingerDown_)
        mouse.phase = TouchPhase::Ended;
    else
        return pointers;
    // Updated only after the phase was chosen, since that choice compares this frame with the
    // previous one.
    mouseFingerDown_ = pressed;
    pointers.push_back(mouse);
    return pointers;
}

// Fingers that lifted, or that the devices stopped reporting, let go of what they held.
void TouchControls::ReleaseLifted(const std::vector<Touch>& pointers) {
    // A finger missing from the list counts as lifted, so a control cannot stay held if its Ended
    // never arrives.
    auto gone = [&](int finger) {
        const Touch* t = FindTouch(pointers, finger);
        return !t || Lifted(t->phase);
    };
    for (auto& c : controls_) {
        if (!c.held() || !gone(c.finger)) continue;
        c.finger = TouchControl::kNoFinger;
        c.stick = Vec2(0.f);
    }
    if (lookFinger_ != TouchControl::kNoFinger && gone(lookFinger_)) lookFinger_ = TouchControl::kNoFinger;
}

// Buttons first (the last added on top), then the joystick's wider grab circle, then the look area.
void TouchControls::Capture(const Touch& touch) {
    auto taken = [&](const TouchControl& c) { return c.finger == touch.fingerId; };
    if (std::any_of(controls_.begin(), controls_.end(), taken) || lookFinger_ == touch.fingerId) return;
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        // A held button is passed over, so a second finger on overlapping buttons reaches the one
        // underneath.
        if (it->kind != TouchControlKind::InputButton || it->held()) continue;
        // A radius of 70 at scale 1.5 reaches 105 pixels. The scale may be negative, which fabs
        // treats as the same size.
        if (glm::length(touch.position - Centre(*it)) <= it->radius * std::fabs(it->scale)) {
            it->finger = touch.fingerId;
            return;
        }
    }
    for (auto& c : controls_) {
        if (c.kind != TouchControlKind::Joystick || c.held()) continue;
        if (glm::length(touch.position - Centre(c)) <=
            c.radius * std::fabs(c.scale) * settings_.joystickGrab) {
            c.finger = touch.fingerId;
            UpdateJoystick(c, touch.position);
            return;
        }
    }
    // The mouse already looks by moving; only fingers drag the view.
    if (touch.fingerId != kMouseFinger && lookFinger_ == TouchControl::kNoFinger &&
        InLookArea(touch.position))
        lookFinger_ = touch.fingerId;
}

bool TouchControls::InLookArea(Vec2 p) const {
    const Vec2 lo = settings_.lookAreaMin * screen_, hi = settings_.lookAreaMax * screen_;
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

void TouchControls::UpdateJoystick(TouchControl& c, Vec2 fingerAt) const {
    // At least one pixel, so a scale of 0 does not divide by zero.
    const float travel = std::max(1.f, c.radius * std::fabs(c.scale));
    Vec2 v = (fingerAt - Centre(c)) / travel;
    v.y = -v.y;  // screen y is down, forward is up
    const float length = glm::length(v);
    // With a travel of 110 and a dead zone of 0.2, a finger 55 pixels above the centre gives
    // length 0.5 and a stick of (0.5 - 0.2) / 0.8 = 0.375 upwards.
    const float dz = settings_.joystickDeadZone;
    if (length <= dz) {
        c.stick = Vec2(0.f);
        return;
    }
    // Past the rim the stick stays at full deflection; inside, the dead zone is cut out.
    c.stick = v * (std::min(1.f, (length - dz) / (1.f - dz)) / length);
}

void TouchControls::Emit(const std::vector<Touch>& pointers, InputFrame& frame) const {
    for (const auto& c : controls_) {
        if (!c.held()) continue;
        if (c.kind == TouchControlKind::InputButton) {
            for (Key k : c.keys) frame.HoldKey(k);
            for (InputButton b : c.buttons) frame.HoldButton(b);
            continue;
        }
        frame.AddMove(c.stick);
        if (!settings_.joystickDirectionKeys || glm::length(c.stick) < settings_.directionKeyThreshold)
            continue;
        // The longer component picks a single key, and a tie goes to the vertical one: (0.5, 0.8)
        // holds Space, (-0.9, 0.2) holds Q.
        if (std::fabs(c.stick.y) >= std::fabs(c.stick.x))
            frame.HoldKey(c.stick.y > 0.f ? Key::Space : Key::X);
        else
            frame.HoldKey(c.stick.x > 0.f ? Key::E : Key::Q);
    }
    if (lookFinger_ == TouchControl::kNoFinger) return;
    if (const Touch* t = FindTouch(pointers, lookFinger_)) {
        // The mouse finger carries no delta, but Capture never makes it the look finger, so only
        // device touches get here.
        const Vec2 d = t->deltaPosition * settings_.lookUnitsPerPixel;
        frame.AddLook(Vec2(d.x, -d.y));  // dragging up looks up, as the mouse does
    }
}

}  // namespace hw
