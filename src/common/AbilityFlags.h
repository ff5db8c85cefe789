#pragma once
// The passive abilities a character carries, as a 32-bit flag set. The profile names the flags;
// match code only passes the set around.
#include <cstdint>

namespace hw {

enum class AbilityFlags : std::uint32_t { None = 0 };

constexpr AbilityFlags operator|(AbilityFlags a, AbilityFlags b) {
    return static_cast<AbilityFlags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasAbility(AbilityFlags set, AbilityFlags flag) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) != 0;
}

}  // namespace hw
