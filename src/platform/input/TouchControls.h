#pragma once
// The on-screen controls of phone builds: a virtual joystick that moves, a look drag area, and
// buttons for the game's actions. Each control sits on a named initial-position marker
// ("JoystickMove", "Shoot", "Shoot2", "Tackle", "Dribble", "Skill1", "Skill2", "Sprint") that
// the touch HUD editor moves onto the player's rearranged HUD. Hit tests run in screen pixels
// (top-left origin, y down) on the touches the device sources reported this frame.
//
// Sections: controls - rig - markers - sampling.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputSource.h"

namespace hw {

enum class TouchControlKind : std::uint8_t { Joystick, InputButton };

struct TouchControl {
    static constexpr int kNoFinger = -1000;

    std::string name;  // the marker's name
    TouchControlKind kind = TouchControlKind::InputButton;
    Vec2 anchor{0.f};       // default centre as a fraction of the screen
    float radius = 60.f;    // pixels at scale 1: a button's hit circle, the joystick's travel
    std::vector<Key> keys;  // held while a button is held
    std::vector<InputButton> buttons;

    std::optional<Vec2> moved;  // centre in pixels once the marker was moved
    float scale = 1.f;
    int finger = kNoFinger;  // the finger holding it
    Vec2 stick{0.f};         // joystick: x right, y forward, length <= 1

    bool held() const { return finger != kNoFinger; }
};

struct TouchSettings {
    float lookUnitsPerPixel = 0.1f;  // "Mouse X" per pixel of drag, as for the mouse
    Vec2 lookAreaMin{0.45f, 0.f};    // the drag area, fractions of the screen
    Vec2 lookAreaMax{1.f, 1.f};
    float joystickDeadZone = 0.1f;
    float joystickGrab = 1.5f;  // a finger that lands within this many radii takes the joystick
    // The joystick's dominant direction past this deflection also holds a direction key
    // (forward Space, back X, left Q, right E), so Dribble or Tackle with the stick gives the
    // spins, dashes and side dashes that desktop players do with those keys.
    bool joystickDirectionKeys = true;
    float directionKeyThreshold = 0.5f;
};

class TouchControls : public InputSource {
public:
    static constexpr int kMouseFinger = -2;  // the mouse, when it stands in for a finger

    // Builds the game's default rig.
    TouchControls();

    SourceStage stage() const override { return SourceStage::Overlay; }
    void Sample(const InputContext& context, InputFrame& frame) override;

    TouchSettings& settings() { return settings_; }
    // Hidden controls hold nothing and let go of every finger (desktop builds).
    void SetEnabled(bool on);
    bool enabled() const { return enabled_; }
    // Lets the left mouse button press the on-screen buttons and joystick (trying the phone HUD
    // on a desktop). A press that lands on a control does not also read as Fire1.
    void SetMouseActsAsFinger(bool on) { mouseActsAsFinger_ = on; }

    // --- rig -------------------------------------------------------------------------------
    TouchControl& AddJoystick(std::string name, Vec2 anchor, float radius);
    TouchControl& AddButton(std::string name, Vec2 anchor, float radius, std::vector<Key> keys,
                            std::vector<InputButton> buttons = {});
    void ClearRig();
    const std::vector<TouchControl>& controls() const { return controls_; }
    const TouchControl* Find(std::string_view name) const;
    // The first joystick's vector (x right, y forward), zero when it is free.
    Vec2 joystick() const;

    // --- markers ------------------------------------------------------------------------------
    // Centre in pixels on the last sampled screen size; empty for an unknown name.
    std::optional<Vec2> MarkerPosition(std::string_view name) const;
    bool SetMarkerPosition(std::string_view name, Vec2 screenPosition);
    bool SetMarkerScale(std::string_view name, float scale);
    void ResetMarkers();
    // One line per moved or scaled marker: "NAME X Y SCALE".
    std::string SaveMarkers() const;
    // Empty on success; otherwise the first bad line, and nothing changes. Unknown names are
    // skipped, so a layout stored by an older rig still loads.
    std::optional<std::string> LoadMarkers(std::string_view text);

private:
    TouchControl* FindMutable(std::string_view name);
    Vec2 Centre(const TouchControl& c) const;
    void ReleaseAll();
    std::vector<Touch> Pointers(const InputFrame& frame);
    void ReleaseLifted(const std::vector<Touch>& pointers);
    void Capture(const Touch& touch);
    bool InLookArea(Vec2 p) const;
    void UpdateJoystick(TouchControl& c, Vec2 fingerAt) const;
    void Emit(const std::vector<Touch>& pointers, InputFrame& frame) const;

    TouchSettings settings_;
    std::vector<TouchControl> controls_;
    Vec2 screen_{1280.f, 720.f};
    int lookFinger_ = TouchControl::kNoFinger;
    bool enabled_ = true;
    bool mouseActsAsFinger_ = false;
    bool mouseFingerDown_ = false;
};

}  // namespace hw
