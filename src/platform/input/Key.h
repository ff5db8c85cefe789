#pragma once
// Keys by name, as the game and scripted input files spell them. Mouse buttons are keys too
// (Mouse0 left, Mouse1 right, Mouse2 middle), so "Fire1" can be bound to Mouse0 like any key.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace hw {

enum class Key : std::uint8_t {
    // clang-format off
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt, CapsLock,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, Quote, BackQuote,
    Comma, Period, Slash,
    Mouse0, Mouse1, Mouse2,
    // clang-format on
    Count
};

inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Count);

constexpr std::size_t Index(Key k) {
    return static_cast<std::size_t>(k);
}

// The canonical name: "A".."Z", "0".."9", "Space", "LeftShift", "UpArrow", "F1", "Mouse0"...
std::string_view KeyName(Key key);
// Canonical names and a few aliases ("Alpha1", "Enter", "Esc", "Up", "LeftCtrl"), any case.
std::optional<Key> KeyFromName(std::string_view name);

}  // namespace hw
