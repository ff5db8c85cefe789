/*
 * Turns keys into names and names into keys. A name is sought first among the canonical names,
 * where its position in the table is the key's value, and then in a short list of aliases. Both
 * searches ignore case, and nullopt means neither list has the name.
 */
#include "platform/input/Key.h"

#include <array>
#include <utility>

#include "platform/input/InputTypes.h"

namespace hw {
namespace {

// Indexed by Key; the order must follow the enum.
constexpr std::array<std::string_view, kKeyCount> kNames = {
    // clang-format off
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Space", "Return", "Escape", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp",
    "PageDown",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt", "CapsLock",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Minus", "Equals", "LeftBracket", "RightBracket", "Backslash", "Semicolon", "Quote", "BackQuote",
    "Comma", "Period", "Slash",
    "Mouse0", "Mouse1", "Mouse2",
    // clang-format on
};

// The digit keys are canonically "0".."9", so the enum's own spelling "Alpha1" has to be listed
// here. Aliases work one way: "Esc" finds Key::Escape, whose KeyName is "Escape".
constexpr std::pair<std::string_view, Key> kAliases[] = {
    {"Alpha0", Key::Alpha0},      {"Alpha1", Key::Alpha1},        {"Alpha2", Key::Alpha2},
    {"Alpha3", Key::Alpha3},      {"Alpha4", Key::Alpha4},        {"Alpha5", Key::Alpha5},
    {"Alpha6", Key::Alpha6},      {"Alpha7", Key::Alpha7},        {"Alpha8", Key::Alpha8},
    {"Alpha9", Key::Alpha9},      {"Enter", Key::Return},         {"Esc", Key::Escape},
    {"Up", Key::UpArrow},         {"Down", Key::DownArrow},       {"Left", Key::LeftArrow},
    {"Right", Key::RightArrow},   {"LeftCtrl", Key::LeftControl}, {"RightCtrl", Key::RightControl},
    {"BackTick", Key::BackQuote},
};

}  // namespace

std::string_view KeyName(Key key) {
    // Key::Count or a larger value gives "None", a name that KeyFromName does not accept.
    const std::size_t i = Index(key);
    return i < kKeyCount ? kNames[i] : std::string_view("None");
}

std::optional<Key> KeyFromName(std::string_view name) {
    for (std::size_t i = 0; i < kKeyCount; ++i)
        if (InputNameEquals(kNames[i], name)) return static_cast<Key>(i);
    for (const auto& [alias, key] : kAliases)
        if (InputNameEquals(alias, name)) return key;
    return std::nullopt;
}

}  // namespace hw
