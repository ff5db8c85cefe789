/*
 * Drives the on-screen touch controls with SDL finger and mouse events and checks the axes, keys
 * and buttons that the game reads through Controls. TouchRig adds a TouchControls source to the
 * SDL source of its base. A test looks up a marker, sends a finger event near it and steps a frame
 * before reading, since the checks rely on the state that frame produces. Marker layout is tested
 * as well: moving, scaling, saving, loading and resetting.
 */
#include <gtest/gtest.h>

#include "InputRig.h"

namespace hw::test {
namespace {

// Controls fed by real SDL finger events, with the default touch rig on top.
struct TouchRig : InputRig {
    // The base is constructed first, so the SDL source is added before this one.
    TouchControls& touch = controls.AddSource(std::make_unique<TouchControls>());

    // The lookup is dereferenced unchecked, so name must be a marker that exists.
    Vec2 Marker(const char* name) const { return *touch.MarkerPosition(name); }
    void Down(SDL_FingerID f, Vec2 p) { Send(FingerEvent(SDL_FINGERDOWN, f, p.x, p.y)); }
    void Move(SDL_FingerID f, Vec2 p) { Send(FingerEvent(SDL_FINGERMOTION, f, p.x, p.y)); }
    void Up(SDL_FingerID f, Vec2 p) { Send(FingerEvent(SDL_FINGERUP, f, p.x, p.y)); }
};

TEST(TouchControls, JoystickMovesAndItsDirectionHoldsADirectionKey) {
    TouchRig r;
    const Vec2 centre = r.Marker("JoystickMove");
    r.Down(1, centre + Vec2(55, 0));  // half the 110 px travel
    r.Frame();
    // The first 0.1 of the travel is ignored and the rest is stretched back to 0..1, so half
    // travel reads (0.5 - 0.1) / 0.9, about 0.444.
    EXPECT_NEAR(r.controls.GetAxisRaw(Axis::Horizontal), (0.5f - 0.1f) / 0.9f, 1e-3f);
    EXPECT_NEAR(r.controls.GetAxisRaw(Axis::Vertical), 0.f, 1e-5f);
    EXPECT_FALSE(r.controls.GetKey(Key::E)) << "below the direction key threshold";

    r.Move(1, centre + Vec2(20, -300));  // far past the rim, up the screen
    r.Frame();
    const Vec2 stick(r.controls.GetAxisRaw(Axis::Horizontal), r.controls.GetAxisRaw(Axis::Vertical));
    EXPECT_NEAR(glm::length(stick), 1.f, 1e-4f) << "past the rim stays at full deflection";
    // Screen y grows downwards while Vertical grows forwards, so the sign flips. For the offset
    // (20, -300) the length is about 300.7, which gives 300 / 300.7, about 0.998.
    EXPECT_GT(stick.y, 0.99f) << "up the screen is forward";
    EXPECT_TRUE(r.controls.GetKey(Key::Space));
    EXPECT_TRUE(r.controls.GetButton(InputButton::Jump));

    // Two offsets lean 10 px off their axis, so the larger component has to decide the key. E
    // comes last because the release check after the loop expects the key-up of E.
    const std::pair<Vec2, Key> directions[] = {
        {Vec2(0, 100), Key::X}, {Vec2(-100, 10), Key::Q}, {Vec2(100, -10), Key::E}};
    for (const auto& [offset, key] : directions) {
        r.Move(1, centre + offset);
        r.Frame();
        EXPECT_TRUE(r.controls.GetKey(key)) << KeyName(key);
        EXPECT_EQ(r.controls.anyKey(), true);
    }

    r.Up(1, centre);
    r.Frame();
    EXPECT_EQ(r.controls.GetAxisRaw(Axis::Horizontal), 0.f);
    EXPECT_EQ(r.controls.GetAxisRaw(Axis::Vertical), 0.f);
    EXPECT_TRUE(r.controls.GetKeyUp(Key::E));

    // A finger that lands elsewhere does not take the stick when it slides over it.
    r.Down(2, Vec2(600, 100));
    r.Frame();
    r.Move(2, centre + Vec2(50, 0));
    r.Frame();
    EXPECT_EQ(r.controls.GetAxisRaw(Axis::Horizontal), 0.f);
}

TEST(TouchControls, ButtonsPressTheGamesActionsAndTheRestOfTheRightSideLooks) {
    const std::pair<const char*, std::variant<Key, InputButton>> table[] = {
        {"Shoot", InputButton::Fire1},   {"Shoot2", InputButton::Fire1}, {"Dribble", InputButton::Fire2},
        {"Tackle", Key::LeftShift}, {"Sprint", Key::Space},    {"Skill1", Key::X},
        {"Skill2", Key::E},
    };
    TouchRig r;
    // Some controls press a key and others a named button, and the variant lets one loop check
    // both kinds.
    auto held = [&](const std::variant<Key, InputButton>& v) {
        return std::holds_alternative<Key>(v) ? r.controls.GetKey(std::get<Key>(v))
                                              : r.controls.GetButton(std::get<InputButton>(v));
    };
    SDL_FingerID finger = 10;
    for (const auto& [name, output] : table) {
        SCOPED_TRACE(name);
        const Vec2 at = r.Marker(name) + Vec2(10, -10);
        r.Down(finger, at);
        r.Frame();
        EXPECT_TRUE(held(output));
        EXPECT_EQ(r.controls.GetAxis(Axis::MouseX), 0.f) << "a button press does not look";
        r.Move(finger, at + Vec2(200, 0));
        r.Frame();
        EXPECT_TRUE(held(output)) << "a held button stays held while the thumb slides off";
        r.Up(finger, at);
        r.Frame();
        EXPECT_FALSE(held(output));
        EXPECT_FALSE(r.controls.anyKey());
        ++finger;
    }

    // Dragging on the free right side is mouse look with the mouse's scale; stick and shot
    // work at the same time.
    r.Down(1, Vec2(1000, 150));
    // Straight up by the full 110 px travel, hence the Vertical of 1 expected below.
    r.Down(2, r.Marker("JoystickMove") + Vec2(0, -110));
    r.Down(3, r.Marker("Shoot"));
    r.Frame();
    EXPECT_EQ(r.controls.GetAxis("Mouse X"), 0.f);
    r.Move(1, Vec2(1030, 130));
    r.Frame();
    // The finger went 30 px right and 20 px up, so each pixel counts 0.1.
    EXPECT_NEAR(r.controls.GetAxis("Mouse X"), 3.f, 1e-3f);
    EXPECT_NEAR(r.controls.GetAxis("Mouse Y"), 2.f, 1e-3f) << "dragging up looks up";
    EXPECT_NEAR(r.controls.GetAxisRaw(Axis::Vertical), 1.f, 1e-4f);
    EXPECT_TRUE(r.controls.GetButton(InputButton::Fire1));
    r.Frame();
    EXPECT_EQ(r.controls.GetAxis("Mouse X"), 0.f) << "a resting finger does not look";

    // The left side off the stick is dead space.
    r.Down(4, Vec2(400, 100));
    // The first move shares a frame with the touchdown and the second gets its own, so the axis is
    // checked after ordinary movement and not just after landing.
    r.Move(4, Vec2(450, 100));
    r.Frame();
    r.Move(4, Vec2(500, 100));
    r.Frame();
    EXPECT_EQ(r.controls.GetAxis("Mouse X"), 0.f);
}

TEST(TouchControls, MovedMarkersCarryTheirControlsAndAreStored) {
    TouchRig r;
    const Vec2 original = r.Marker("Tackle");
    const Vec2 moved(640, 200);
    ASSERT_TRUE(r.touch.SetMarkerPosition("Tackle", moved));
    EXPECT_FALSE(r.touch.SetMarkerPosition("Teleport", moved)) << "no such marker";
    EXPECT_EQ(r.Marker("Tackle"), moved);

    // Lifts the finger and steps once more before returning, so the next call starts with the key
    // released.
    auto pressesTackle = [&](Vec2 at) {
        r.Down(1, at);
        r.Frame();
        const bool held = r.controls.GetKey(Key::LeftShift);
        r.Up(1, at);
        r.Frame();
        return held;
    };
    EXPECT_FALSE(pressesTackle(original));
    EXPECT_TRUE(pressesTackle(moved));
    EXPECT_FALSE(pressesTackle(moved + Vec2(90, 0))) << "outside the 55 px button";
    // Doubling the scale takes the 55 px reach to 110 px, so a point 90 px away changes from a
    // miss to a hit.
    ASSERT_TRUE(r.touch.SetMarkerScale("Tackle", 2.f));
    EXPECT_TRUE(pressesTackle(moved + Vec2(90, 0))) << "a larger button is hit further out";

    // Stored and loaded into a fresh rig; a bad layout is refused whole.
    const std::string saved = r.touch.SaveMarkers();
    TouchControls fresh;
    // LoadMarkers returns an error text when it refuses a layout and nothing when it accepts one,
    // so false means success. The streamed message is evaluated just on failure, so the empty
    // result is not dereferenced.
    EXPECT_FALSE(fresh.LoadMarkers(saved)) << *fresh.LoadMarkers(saved);
    EXPECT_EQ(*fresh.MarkerPosition("Tackle"), moved);
    EXPECT_EQ(fresh.Find("Tackle")->scale, 2.f);
    EXPECT_EQ(*fresh.MarkerPosition("Shoot"), *r.touch.MarkerPosition("Shoot")) << "untouched markers stay";

    const auto error = fresh.LoadMarkers("Shoot 10 20 1\nTackle 1 two 1\n");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("line 2"), std::string::npos) << *error;
    EXPECT_NE(error->find("Tackle 1 two 1"), std::string::npos) << *error;
    EXPECT_EQ(*fresh.MarkerPosition("Tackle"), moved) << "nothing changes on a bad layout";
    // The Shoot line was valid by itself, so this catches a loader that applies lines while it is
    // still reading.
    EXPECT_NE(*fresh.MarkerPosition("Shoot"), Vec2(10, 20));
    EXPECT_FALSE(fresh.LoadMarkers("OldButton 1 2 1\n\nShoot 10 20 1\n")) << "unknown names are skipped";
    EXPECT_EQ(*fresh.MarkerPosition("Shoot"), Vec2(10, 20));

    r.touch.ResetMarkers();
    EXPECT_EQ(r.Marker("Tackle"), original);
    EXPECT_EQ(r.touch.SaveMarkers(), "");
}

TEST(TouchControls, TheMouseCanStandInForAFingerWithoutAlsoFiring) {
    TouchRig r;
    r.touch.SetMouseActsAsFinger(true);
    const Vec2 tackle = r.Marker("Tackle");
    r.Send(MouseButton(SDL_BUTTON_LEFT, true, int(tackle.x), int(tackle.y)));
    r.Frame();
    EXPECT_TRUE(r.controls.GetKey(Key::LeftShift));
    // The left mouse button normally presses Fire1, as the click on no control further down shows,
    // so a click taken by a touch control has to be withheld from it.
    EXPECT_FALSE(r.controls.GetButton(InputButton::Fire1));
    EXPECT_FALSE(r.controls.GetButtonDown(InputButton::Fire1));
    r.Send(MouseButton(SDL_BUTTON_LEFT, false, int(tackle.x), int(tackle.y)));
    r.Frame();
    EXPECT_TRUE(r.controls.GetKeyUp(Key::LeftShift));
    // The release is withheld too, otherwise the game would see Fire1 go up without having gone
    // down.
    EXPECT_FALSE(r.controls.GetButtonUp(InputButton::Fire1));

    r.Send(MouseButton(SDL_BUTTON_LEFT, true, 640, 100));  // on no control
    r.Frame();
    EXPECT_TRUE(r.controls.GetButtonDown(InputButton::Fire1));
    r.Send(MouseButton(SDL_BUTTON_LEFT, false, 640, 100));
    r.Frame();

    // Hidden controls (desktop builds) take nothing.
    r.touch.SetEnabled(false);
    r.Down(1, tackle);
    r.Frame();
    EXPECT_FALSE(r.controls.GetKey(Key::LeftShift));
    EXPECT_EQ(r.controls.touchCount(), 1) << "the touch itself is still reported";
}

}  // namespace
}  // namespace hw::test
