#pragma once
// The names the game reads: axes, buttons, touches and the scripted look override.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/engine/Math.h"

namespace hw {

// "Horizontal" and "Vertical" move (-1..1, smoothed, with a raw variant); "Mouse X" and
// "Mouse Y" are this frame's look change (mouse pixels x 0.1, right stick, touch look area).
enum class Axis : std::uint8_t { Horizontal, Vertical, MouseX, MouseY, Count };
enum class InputButton : std::uint8_t { Jump, Fire1, Fire2, Fire3, Count };

inline constexpr std::size_t kAxisCount = static_cast<std::size_t>(Axis::Count);
inline constexpr std::size_t kButtonCount = static_cast<std::size_t>(InputButton::Count);

constexpr std::size_t Index(Axis a) {
    return static_cast<std::size_t>(a);
}
constexpr std::size_t Index(InputButton b) {
    return static_cast<std::size_t>(b);
}

std::string_view AxisName(Axis axis);        // "Horizontal", "Vertical", "Mouse X", "Mouse Y"
std::string_view ButtonName(InputButton button);  // "Jump", "Fire1", "Fire2", "Fire3"
// Any case; "MouseX" and "Mouse X" both name the look axis.
std::optional<Axis> AxisFromName(std::string_view name);
std::optional<InputButton> ButtonFromName(std::string_view name);

// ASCII case-insensitive comparison used by every name look-up of the controls layer.
bool InputNameEquals(std::string_view a, std::string_view b);

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen this frame. Screen positions are pixels from the top-left corner,
// y down (as the window and the UI draw them).
struct Touch {
    int fingerId = 0;  // small, reused once the finger has ended
    Vec2 position{0.f};
    Vec2 deltaPosition{0.f};  // since the previous frame; zero when it began
    TouchPhase phase = TouchPhase::Began;
};

// Look angles set by a script ("3.0 look 0 90"): the game's input code uses them in place of
// its accumulated look while one is present. `serial` grows with every new setting.
struct LookOverride {
    float pitch = 0.f;  // degrees
    float yaw = 0.f;    // degrees
    std::uint32_t serial = 0;
};

}  // namespace hw
