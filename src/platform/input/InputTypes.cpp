/*
 * Maps axes and buttons to their names and back through two tables indexed by enum value, so the
 * order of each table must follow its enum. Look-ups from text scan a table with one case-blind
 * comparison and give nullopt for a name they do not find.
 */
#include "platform/input/InputTypes.h"

#include <array>

namespace hw {
namespace {

constexpr std::array<std::string_view, kAxisCount> kAxisNames = {"Horizontal", "Vertical", "Mouse X",
                                                                 "Mouse Y"};
constexpr std::array<std::string_view, kButtonCount> kButtonNames = {"Jump", "Fire1", "Fire2", "Fire3"};

// Folds only A..Z and ignores the locale, so names compare alike on every machine.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool InputNameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::string_view AxisName(Axis axis) {
    // Axis::Count and values beyond it would index past the table, so they read "None".
    return Index(axis) < kAxisCount ? kAxisNames[Index(axis)] : std::string_view("None");
}

std::string_view ButtonName(InputButton button) {
    return Index(button) < kButtonCount ? kButtonNames[Index(button)] : std::string_view("None");
}

std::optional<Axis> AxisFromName(std::string_view name) {
    for (std::size_t i = 0; i < kAxisCount; ++i)
        if (InputNameEquals(kAxisNames[i], name)) return static_cast<Axis>(i);
    // The table holds only the spaced spelling.
    if (InputNameEquals(name, "MouseX")) return Axis::MouseX;
    if (InputNameEquals(name, "MouseY")) return Axis::MouseY;
    return std::nullopt;
}

std::optional<InputButton> ButtonFromName(std::string_view name) {
    for (std::size_t i = 0; i < kButtonCount; ++i)
        if (InputNameEquals(kButtonNames[i], name)) return static_cast<InputButton>(i);
    return std::nullopt;
}

}  // namespace hw
