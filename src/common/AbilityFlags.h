#pragma once
// The passive abilities a character carries, as a 32-bit flag set (up to three chosen in the
// profile). Only some change play; the others are kept and stored all the same.
#include <cstdint>

namespace hw {

enum class AbilityFlags : std::uint32_t {
    None = 0,
    Finisher = 1,
    Finnese = 2,
    Stealer = 4,
    Nimble = 8,
    Control = 16,
    Playmaker = 32,
    Defender = 64,
    Sprinter = 128,
    Hardhead = 256,
    Dribbler = 512,
    Passer = 1024,
    Fakeout = 2048,
    Awareness = 4096,
    Destruction = 8192,
    Quickshot = 16384,
    FastFooted = 32768,
    Speedster = 65536,
    Monster = 131072,
    AntiAir = 262144,
    Wall = 524288,
    Genius = 1048576,
};

constexpr AbilityFlags operator|(AbilityFlags a, AbilityFlags b) {
    return static_cast<AbilityFlags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasAbility(AbilityFlags set, AbilityFlags flag) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) != 0;
}

}  // namespace hw
