/*
 * Feeds made-up SDL events to an input rig, steps whole frames, and reads the result back through
 * Controls, by enum or by name. An event sent between frames shows in the readings only after the
 * next Frame, so the checks come in the order send, step, read. Down and up edges and mouse deltas
 * belong to one frame, so an extra or dropped Frame changes what the following lines mean. Within
 * a test the rig carries its state along, and later steps often start from keys, sticks or fingers
 * that earlier ones left held. The name lookups are checked first and need no rig.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "InputRig.h"

namespace hw::test {
namespace {

// Walks the enum from 0 to kKeyCount, so a key added without a name fails here. The set drops
// duplicates, so its final size equals kKeyCount only when no two keys share a name.
TEST(KeyNames, NamesAreCompleteUniqueAndAliasesResolve) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const Key k = static_cast<Key>(i);
        const std::string_view name = KeyName(k);
        ASSERT_FALSE(name.empty()) << "key " << i << " has no name";
        names.emplace(name);
        EXPECT_EQ(KeyFromName(name), k) << name;
    }
    EXPECT_EQ(names.size(), kKeyCount);

    // The lookup ignores case ("z", "LEFTSHIFT") and takes several spellings for one key:
    // "LeftCtrl" and "LeftControl", or "9" and the longer "Alpha1" form for digits.
    const std::pair<const char*, Key> table[] = {
        {"A", Key::A},
        {"z", Key::Z},
        {"0", Key::Alpha0},
        {"9", Key::Alpha9},
        {"Alpha1", Key::Alpha1},
        {"space", Key::Space},
        {"LEFTSHIFT", Key::LeftShift},
        {"RightShift", Key::RightShift},
        {"LeftControl", Key::LeftControl},
        {"LeftCtrl", Key::LeftControl},
        {"Escape", Key::Escape},
        {"Esc", Key::Escape},
        {"Return", Key::Return},
        {"Enter", Key::Return},
        {"Tab", Key::Tab},
        {"UpArrow", Key::UpArrow},
        {"Left", Key::LeftArrow},
        {"F1", Key::F1},
        {"F12", Key::F12},
        {"Mouse0", Key::Mouse0},
        {"Mouse2", Key::Mouse2},
        {"Slash", Key::Slash},
    };
    for (const auto& [name, key] : table) {
        EXPECT_EQ(KeyFromName(name), key) << name;
    }
    // Canonical spellings, which the scripted files and the key table in the README use.
    EXPECT_EQ(KeyName(Key::Alpha3), "3");
    EXPECT_EQ(KeyName(Key::Space), "Space");
    EXPECT_EQ(KeyName(Key::F12), "F12");
    EXPECT_EQ(KeyName(Key::Mouse2), "Mouse2");
    // Near misses must fail rather than fall back to a close match: numbers just past the last key
    // of a family, "Shift" without a side, and a trailing space, which is not trimmed.
    for (const char* bad : {"", "F13", "Mouse3", "Shift", "Q ", "AA"}) EXPECT_FALSE(KeyFromName(bad)) << bad;

    EXPECT_EQ(AxisFromName("Mouse X"), Axis::MouseX);
    EXPECT_EQ(AxisFromName("MouseY"), Axis::MouseY);
    EXPECT_EQ(AxisFromName("Horizontal"), Axis::Horizontal);
    EXPECT_FALSE(AxisFromName("Mouse Z"));
    EXPECT_EQ(ButtonFromName("Fire3"), InputButton::Fire3);
    EXPECT_FALSE(ButtonFromName("Fire4"));
}

// An edge is true for one frame and the held state lasts until release. The checks switch between
// enum and string overloads so that both ways in are held to the same timing.
TEST(Controls, DownAndUpLastExactlyTheFrameTheyWereSampled) {
    InputRig r;
    r.Send(KeyEvent(SDL_SCANCODE_SPACE, true));
    r.Frame();
    EXPECT_TRUE(r.controls.GetKeyDown(Key::Space));
    EXPECT_TRUE(r.controls.GetKey("Space"));
    EXPECT_TRUE(r.controls.GetButtonDown("Jump"));
    EXPECT_TRUE(r.controls.GetButton(InputButton::Jump));
    EXPECT_TRUE(r.controls.anyKeyDown());

    r.Frame();  // still held: no new edge
    EXPECT_FALSE(r.controls.GetKeyDown(Key::Space));
    EXPECT_FALSE(r.controls.GetButtonDown(InputButton::Jump));
    EXPECT_TRUE(r.controls.GetButton("Jump"));
    EXPECT_TRUE(r.controls.anyKey());

    r.Send(KeyEvent(SDL_SCANCODE_SPACE, false));
    r.Frame();
    EXPECT_TRUE(r.controls.GetKeyUp("Space"));
    EXPECT_TRUE(r.controls.GetButtonUp(InputButton::Jump));
    EXPECT_FALSE(r.controls.GetButton(InputButton::Jump));
    r.Frame();
    EXPECT_FALSE(r.controls.GetKeyUp(Key::Space));
    EXPECT_FALSE(r.controls.GetButtonUp("Jump"));
    EXPECT_FALSE(r.controls.anyKey());

    // Pressed and released between two frames: one frame with both edges, never held.
    r.Send(KeyEvent(SDL_SCANCODE_Q, true));
    // The source has to keep edges as well as the final state. Comparing only the state at each
    // frame would find Q up both times and lose the tap.
    r.Send(KeyEvent(SDL_SCANCODE_Q, false));
    r.Frame();
    EXPECT_TRUE(r.controls.GetKeyDown(Key::Q));
    EXPECT_TRUE(r.controls.GetKeyUp(Key::Q));
    EXPECT_FALSE(r.controls.GetKey(Key::Q));
    r.Frame();
    EXPECT_FALSE(r.controls.GetKeyDown(Key::Q));
    EXPECT_FALSE(r.controls.GetKeyUp(Key::Q));

    // Auto-repeat of a held key is not a new press.
    SDL_Event e = KeyEvent(SDL_SCANCODE_E, true);
    r.Send(e);
    r.Frame();
    // SDL reports auto-repeat as further key-down events that differ by this flag, so taking them
    // at face value would fire GetKeyDown again and again while E is held.
    e.key.repeat = 1;
    r.Send(e);
    r.Frame();
    EXPECT_TRUE(r.controls.GetKey(Key::E));
    EXPECT_FALSE(r.controls.GetKeyDown(Key::E));
}

// Space is held throughout, so the false readings come from the names and not from an idle
// keyboard. "Sideways" is asked for twice, through both axis readers, and still logs one line.
TEST(Controls, UnknownNamesReadZeroAndAreReportedOnce) {
    InputRig r;
    r.Send(KeyEvent(SDL_SCANCODE_SPACE, true));
    r.Frame();
    EXPECT_EQ(r.controls.GetAxis("Sideways"), 0.f);
    EXPECT_EQ(r.controls.GetAxisRaw("Sideways"), 0.f);
    EXPECT_FALSE(r.controls.GetButton("Fire9"));
    EXPECT_FALSE(r.controls.GetKeyDown("Spacebar"));
    EXPECT_EQ(r.world.log().Count("unknown axis \"Sideways\""), 1u);
    EXPECT_EQ(r.world.log().Count("unknown button \"Fire9\""), 1u);
    EXPECT_EQ(r.world.log().Count("unknown key \"Spacebar\""), 1u);
}

TEST(Controls, KeyboardMoveAxesRampWhileRawAxesJump) {
    InputRig r;
    const float step = 3.f * kFrame;  // sensitivity and gravity 3 per second
    r.Send(KeyEvent(SDL_SCANCODE_D, true));
    r.Frame();
    EXPECT_EQ(r.controls.GetAxisRaw(Axis::Horizontal), 1.f);
    EXPECT_NEAR(r.controls.GetAxis("Horizontal"), step, 1e-5f);
    // With the frame before, this makes 20 steps of 3 * kFrame, which must add up to full. That
    // holds for frames of about 1/60 s or longer; a shorter kFrame would need more frames here.
    r.Frame(19);
    EXPECT_EQ(r.controls.GetAxis(Axis::Horizontal), 1.f);
    r.Frame(5);
    EXPECT_EQ(r.controls.GetAxis(Axis::Horizontal), 1.f) << "never past full";

    // A reversal snaps through zero instead of crawling back across it.
    r.Send(KeyEvent(SDL_SCANCODE_D, false));
    // The axis stands at 1 when the direction flips. Snapping to zero first gives -step after one
    // frame, where plain ramping would give 1 - step.
    r.Send(KeyEvent(SDL_SCANCODE_LEFT, true));
    r.Frame();
    EXPECT_EQ(r.controls.GetAxisRaw(Axis::Horizontal), -1.f);
    EXPECT_NEAR(r.controls.GetAxis(Axis::Horizontal), -step, 1e-5f);

    // Opposite keys cancel.
    r.Send(KeyEvent(SDL_SCANCODE_RIGHT, true));
    // Left is still held from the step above, so the raw sum is -1 + 1 = 0. The smoothed value was
    // a single step below zero, so one frame of gravity brings it exactly to 0; more frames of
    // Left beforehand would leave a remainder.
    r.Frame();
    EXPECT_EQ(r.controls.GetAxisRaw(Axis::Horizontal), 0.f);
    EXPECT_EQ(r.controls.GetAxis(Axis::Horizontal), 0.f);

    // Release falls back at the gravity rate.
    r.Send(KeyEvent(SDL_SCANCODE_W, true));
    // Ten steps must stay below full, or the clamp would hide the rate. The release then takes off
    // one step a frame, leaving nine.
    r.Frame(10);
    EXPECT_NEAR(r.controls.GetAxis(Axis::Vertical), 10 * step, 1e-5f);
    r.Send(KeyEvent(SDL_SCANCODE_W, false));
    r.Frame();
    EXPECT_EQ(r.controls.GetAxisRaw("Vertical"), 0.f);
    EXPECT_NEAR(r.controls.GetAxis(Axis::Vertical), 9 * step, 1e-5f);
    r.Send(KeyEvent(SDL_SCANCODE_DOWN, true));
    r.Frame();
    EXPECT_EQ(r.controls.GetAxisRaw(Axis::Vertical), -1.f) << "arrows move like WASD";
}

TEST(Controls, MouseMotionIsThisFramesLookAndButtonsAreFire123) {
    InputRig r;
    r.Send(MouseMotion(300, 200, 6, -2));
    r.Send(MouseMotion(304, 197, 4, -3));
    r.Frame();
    EXPECT_NEAR(r.controls.GetAxis("Mouse X"), 1.0f, 1e-6f);  // 10 px x 0.1
    // The two events add up, -2 and -3 to -5 px, and the sign flips because SDL's y grows
    // downward: -5 x -0.1 = 0.5. The position, in contrast, is simply that of the last event.
    EXPECT_NEAR(r.controls.GetAxisRaw("MouseY"), 0.5f, 1e-6f) << "moving up reads positive";
    EXPECT_EQ(r.controls.mousePosition(), Vec2(304, 197));
    r.Frame();
    EXPECT_EQ(r.controls.GetAxis(Axis::MouseX), 0.f) << "a delta lasts one frame";
    EXPECT_EQ(r.controls.mousePosition(), Vec2(304, 197)) << "the position stays";

    const std::pair<Uint8, InputButton> table[] = {{SDL_BUTTON_LEFT, InputButton::Fire1},
                                              {SDL_BUTTON_RIGHT, InputButton::Fire2},
                                              {SDL_BUTTON_MIDDLE, InputButton::Fire3}};
    for (const auto& [mouse, button] : table) {
        r.Send(MouseButton(mouse, true));
        r.Frame();
        // Goes through every button, not just the expected one, so a mouse button that also
        // pressed Jump or a second Fire would be caught.
        for (std::size_t b = 0; b < kButtonCount; ++b)
            EXPECT_EQ(r.controls.GetButton(static_cast<InputButton>(b)), b == Index(button))
                << "mouse " << int(mouse) << " -> " << ButtonName(static_cast<InputButton>(b));
        EXPECT_TRUE(r.controls.GetButtonDown(button));
        r.Send(MouseButton(mouse, false));
        r.Frame();
        EXPECT_TRUE(r.controls.GetButtonUp(button));
    }

    // Mouse events that SDL makes up from a finger are left to the touch path.
    SDL_Event fromFinger = MouseButton(SDL_BUTTON_LEFT, true);
    fromFinger.button.which = SDL_TOUCH_MOUSEID;
    // Handed straight to the source to see its answer: false means the event was not taken.
    // Accepting it would make one tap count twice, as a touch and as Fire1.
    EXPECT_FALSE(r.sdl.HandleEvent(fromFinger));
    r.Frame();
    EXPECT_FALSE(r.controls.GetButton(InputButton::Fire1));
}

// One row of the gamepad table. An empty key or button is a demand too: the pad button must then
// press none of that kind.
struct PadCase {
    SDL_GameControllerButton pad;
    std::optional<Key> key;
    std::optional<InputButton> button;
};

// Counts held keys over the whole enum, so a test can show that nothing besides the expected key
// went down.
int HeldKeyCount(const Controls& c) {
    int n = 0;
    for (std::size_t k = 0; k < kKeyCount; ++k) n += c.GetKey(static_cast<Key>(k)) ? 1 : 0;
    return n;
}

TEST(SdlInputSource, GamepadButtonsPressTheGamesKeysAndButtons) {
    const PadCase table[] = {
        {SDL_CONTROLLER_BUTTON_A, Key::Space, InputButton::Jump},
        {SDL_CONTROLLER_BUTTON_B, {}, InputButton::Fire3},
        {SDL_CONTROLLER_BUTTON_X, Key::Q, {}},
        {SDL_CONTROLLER_BUTTON_Y, Key::E, {}},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Key::LeftShift, {}},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Key::X, {}},
        {SDL_CONTROLLER_BUTTON_START, Key::P, {}},
        {SDL_CONTROLLER_BUTTON_BACK, Key::N, {}},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, Key::T, {}},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, Key::Y, {}},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::Alpha1, {}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Alpha2, {}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::Alpha3, {}},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::F, {}},
    };
    InputRig r;
    for (const PadCase& c : table) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.pad));
        r.Send(PadButton(3, c.pad, true));
        r.Frame();
        EXPECT_EQ(HeldKeyCount(r.controls), c.key ? 1 : 0);
        if (c.key) {
            EXPECT_TRUE(r.controls.GetKeyDown(*c.key));
        }
        for (std::size_t b = 0; b < kButtonCount; ++b)
            EXPECT_EQ(r.controls.GetButton(static_cast<InputButton>(b)), c.button && Index(*c.button) == b);
        // All rows share one rig, so each pad button is let go before the next row; a key left
        // held would spoil the next row's count.
        r.Send(PadButton(3, c.pad, false));
        r.Frame();
        if (c.key) {
            EXPECT_TRUE(r.controls.GetKeyUp(*c.key));
        }
        if (c.button) {
            EXPECT_TRUE(r.controls.GetButtonUp(*c.button));
        }
        EXPECT_FALSE(r.controls.anyKey());
    }
}

TEST(SdlInputSource, GamepadTriggersFireAndSticksMoveAndLook) {
    InputRig r;
    // Turns a deflection into SDL's 16-bit range, so 0.6 is sent as 19660.
    auto trigger = [&](SDL_GameControllerAxis axis, float v) {
        r.Send(PadAxis(0, axis, static_cast<Sint16>(v * 32767)));
    };
    trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.6f);
    r.Frame();
    EXPECT_TRUE(r.controls.GetButtonDown(InputButton::Fire1));
    // Pressing and releasing use different levels: 0.6 presses, 0.4 still holds, 0.2 lets go. With
    // a single level, a finger resting near it would make the fire button flicker.
    trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.4f);
    r.Frame();
    EXPECT_TRUE(r.controls.GetButton(InputButton::Fire1)) << "a trigger easing off a little keeps holding";
    trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.2f);
    r.Frame();
    EXPECT_TRUE(r.controls.GetButtonUp(InputButton::Fire1));
    trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.f);
    trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.f);
    r.Frame();
    EXPECT_TRUE(r.controls.GetButtonDown(InputButton::Fire2) && r.controls.GetButtonUp(InputButton::Fire2))
        << "a pull and release between frames still fires";
    EXPECT_FALSE(r.controls.GetButton(InputButton::Fire1));

    // Left stick: a radial dead zone of 0.2 with the rest rescaled; SDL's y is down.
    r.Send(PadAxis(0, SDL_CONTROLLER_AXIS_LEFTX, 16384));  // ~0.5
    r.Send(PadAxis(0, SDL_CONTROLLER_AXIS_LEFTY, 0));
    r.Frame();
    // Half deflection less the dead zone, stretched back to the full range: (0.5 - 0.2) / (1 -
    // 0.2) = 0.375.
    EXPECT_NEAR(r.controls.GetAxisRaw(Axis::Horizontal), 0.375f, 1e-3f);
    EXPECT_NEAR(r.controls.GetAxis(Axis::Horizontal), 0.375f, 1e-3f) << "sticks are not ramped";
    r.Send(PadAxis(0, SDL_CONTROLLER_AXIS_LEFTX, 3000));  // drift inside the dead zone
    r.Frame();
    EXPECT_EQ(r.controls.GetAxisRaw(Axis::Horizontal), 0.f);
    r.Send(PadAxis(0, SDL_CONTROLLER_AXIS_LEFTX, 0));
    // The negative side reaches one unit further than the positive, -32768 against 32767, and must
    // still read exactly 1, not a little over.
    r.Send(PadAxis(0, SDL_CONTROLLER_AXIS_LEFTY, -32768));
    r.Frame();
    EXPECT_EQ(r.controls.GetAxisRaw(Axis::Vertical), 1.f) << "stick up is forward";

    // Stick and keys together: each reading takes the stronger of the two.
    r.Send(PadAxis(0, SDL_CONTROLLER_AXIS_LEFTY, -16384));  // 0.375 forward
    r.Send(KeyEvent(SDL_SCANCODE_S, true));
    // Only this first frame with S shows both outcomes. The raw key is at once -1 and beats 0.375,
    // while the smoothed key has made one step of 3 * kFrame; after several more frames it would
    // overtake the stick.
    r.Frame();
    EXPECT_EQ(r.controls.GetAxisRaw(Axis::Vertical), -1.f) << "the raw key beats the half stick";
    EXPECT_NEAR(r.controls.GetAxis(Axis::Vertical), 0.375f, 1e-3f) << "the half stick beats the ramping key";
    r.Send(KeyEvent(SDL_SCANCODE_S, false));
    r.Send(PadAxis(0, SDL_CONTROLLER_AXIS_LEFTY, 0));

    // Right stick: full deflection looks 60 units a second, half (0.375 after the dead zone)
    // follows a squared curve.
    r.Send(PadAxis(0, SDL_CONTROLLER_AXIS_RIGHTX, 32767));
    r.Send(PadAxis(0, SDL_CONTROLLER_AXIS_RIGHTY, 0));
    r.Frame();
    EXPECT_NEAR(r.controls.GetAxis("Mouse X"), 60.f * kFrame, 1e-4f);
    EXPECT_EQ(r.controls.GetAxis("Mouse Y"), 0.f);
    r.Send(PadAxis(0, SDL_CONTROLLER_AXIS_RIGHTX, 0));
    r.Send(PadAxis(0, SDL_CONTROLLER_AXIS_RIGHTY, -16384));
    r.Frame();
    // 0.375 squared is about 0.141, so half a stick looks at about 8.4 units a second, where a
    // straight line would give 22.5. The curve leaves finer control near the centre.
    EXPECT_NEAR(r.controls.GetAxis("Mouse Y"), 0.375f * 0.375f * 60.f * kFrame, 1e-3f) << "stick up looks up";

    // Unplugging lets go of everything the pad held.
    r.Send(PadButton(0, SDL_CONTROLLER_BUTTON_A, true));
    r.Frame();
    EXPECT_TRUE(r.controls.GetButton(InputButton::Jump));
    // The right stick is still pushed up from the block above, so the zero MouseY below shows that
    // removal clears axes as well as buttons.
    r.Send(PadRemoved(0));
    r.Frame();
    EXPECT_TRUE(r.controls.GetButtonUp(InputButton::Jump));
    EXPECT_EQ(r.controls.GetAxis(Axis::MouseY), 0.f);
    EXPECT_EQ(r.sdl.gamepadCount(), 0);
}

TEST(SdlInputSource, FingersBecomeTouchesWithPhases) {
    InputRig r;
    r.Send(FingerEvent(SDL_FINGERDOWN, 77, 100, 200));
    // SDL's own finger id, 77, is replaced by the lowest free small id, here 0. The second finger,
    // 78, gets 1.
    r.Frame();
    ASSERT_EQ(r.controls.touchCount(), 1);
    Touch t = r.controls.GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_NEAR(t.position.x, 100.f, 1e-3f);
    EXPECT_NEAR(t.position.y, 200.f, 1e-3f);

    r.Send(FingerEvent(SDL_FINGERMOTION, 77, 110, 190));
    r.Send(FingerEvent(SDL_FINGERDOWN, 78, 900, 300));
    r.Frame();
    ASSERT_EQ(r.controls.touchCount(), 2);
    t = r.controls.GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_NEAR(t.deltaPosition.x, 10.f, 1e-3f);
    EXPECT_NEAR(t.deltaPosition.y, -10.f, 1e-3f);
    EXPECT_EQ(r.controls.GetTouch(1).fingerId, 1);
    EXPECT_EQ(r.controls.GetTouch(1).phase, TouchPhase::Began);

    r.Send(FingerEvent(SDL_FINGERUP, 77, 110, 190));
    // A lifted finger stays in the list for one frame as Ended, so readers can see it go, and is
    // dropped on the next.
    r.Frame();
    EXPECT_EQ(r.controls.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(r.controls.GetTouch(1).phase, TouchPhase::Stationary);
    r.Frame();
    // Finger 78 has now moved up to index 0 but keeps fingerId 1. Index and id are different
    // things: code that follows a finger across frames must match on fingerId.
    ASSERT_EQ(r.controls.touchCount(), 1);

    // A tap between two frames: Began, then Ended on the next frame; the freed id is reused.
    r.Send(FingerEvent(SDL_FINGERDOWN, 79, 500, 500));
    r.Send(FingerEvent(SDL_FINGERUP, 79, 500, 500));
    // A touch carries one phase per frame, so unlike a key tap this one cannot show both edges at
    // once and is spread over two frames.
    r.Frame();
    ASSERT_EQ(r.controls.touchCount(), 2);
    EXPECT_EQ(r.controls.GetTouch(1).fingerId, 0);
    EXPECT_EQ(r.controls.GetTouch(1).phase, TouchPhase::Began);
    r.Frame();
    EXPECT_EQ(r.controls.GetTouch(1).phase, TouchPhase::Ended);
    r.Frame();
    EXPECT_EQ(r.controls.touchCount(), 1);
    EXPECT_EQ(r.controls.GetTouch(5).phase, TouchPhase::Canceled) << "out of range reads a dead touch";
    EXPECT_EQ(r.controls.GetTouch(-1).fingerId, -1);
}

TEST(SdlInputSource, LosingFocusReleasesKeysAndCancelsFingers) {
    InputRig r;
    r.Send(KeyEvent(SDL_SCANCODE_W, true));
    r.Send(MouseButton(SDL_BUTTON_LEFT, true));
    r.Send(FingerEvent(SDL_FINGERDOWN, 5, 100, 100));
    r.Frame();
    // Once focus is gone, the key-up and finger-up events may never arrive, so the source must let
    // go by itself or W would stay held. The finger ends as Canceled, not Ended, so it need not be
    // taken for a finished tap.
    r.Send(FocusLost());
    r.Frame();
    EXPECT_TRUE(r.controls.GetKeyUp(Key::W));
    EXPECT_TRUE(r.controls.GetButtonUp(InputButton::Fire1));
    ASSERT_EQ(r.controls.touchCount(), 1);
    EXPECT_EQ(r.controls.GetTouch(0).phase, TouchPhase::Canceled);
    r.Frame();
    EXPECT_FALSE(r.controls.anyKey());
    EXPECT_EQ(r.controls.touchCount(), 0);
}

TEST(Controls, EachWorldHasItsOwnControls) {
    InputRig a, b;
    EXPECT_EQ(&Controls::Install(a.world), &a.controls) << "installing twice returns the same system";
    a.Send(KeyEvent(SDL_SCANCODE_SPACE, true));
    a.Frame();
    // The second world is stepped too, so its false reading comes from separate state and not from
    // a frame that was never sampled.
    b.Frame();
    EXPECT_TRUE(a.controls.GetKey(Key::Space));
    EXPECT_FALSE(b.controls.GetKey(Key::Space));
}

}  // namespace
}  // namespace hw::test
