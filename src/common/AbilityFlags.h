#pragma once
// The passive abilities a character carries, as a 32-bit flag set (up to three chosen in the
// profile). Only some change play; the others are kept and stored all the same. Also the
// awakenings, a flag set of the profile's vocabulary that nothing in play reads yet.
#include <array>
#include <cstdint>
#include <string_view>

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

enum class AwakeningFlags : std::uint32_t {
    None = 0,
    FieldVision = 1,
    DefensiveStance = 2,
    ShotPower = 4,
    SpeedDemon = 8,
    StreetDribbler = 16,
    WeaponMaster = 32,
};

constexpr AbilityFlags operator|(AbilityFlags a, AbilityFlags b) {
    return static_cast<AbilityFlags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasAbility(AbilityFlags set, AbilityFlags flag) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) != 0;
}
// Every bit of `flag` is in `set` (None is in every set).
constexpr bool HasAllOf(AbilityFlags set, AbilityFlags flag) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) ==
           static_cast<std::uint32_t>(flag);
}

struct AbilityName {
    AbilityFlags ability;
    std::string_view name;
};

// Every ability but None, lowest bit first.
inline constexpr std::array<AbilityName, 21> kAbilities{{
    {AbilityFlags::Finisher, "Finisher"},   {AbilityFlags::Finnese, "Finnese"},
    {AbilityFlags::Stealer, "Stealer"},     {AbilityFlags::Nimble, "Nimble"},
    {AbilityFlags::Control, "Control"},     {AbilityFlags::Playmaker, "Playmaker"},
    {AbilityFlags::Defender, "Defender"},   {AbilityFlags::Sprinter, "Sprinter"},
    {AbilityFlags::Hardhead, "Hardhead"},   {AbilityFlags::Dribbler, "Dribbler"},
    {AbilityFlags::Passer, "Passer"},       {AbilityFlags::Fakeout, "Fakeout"},
    {AbilityFlags::Awareness, "Awareness"}, {AbilityFlags::Destruction, "Destruction"},
    {AbilityFlags::Quickshot, "Quickshot"}, {AbilityFlags::FastFooted, "FastFooted"},
    {AbilityFlags::Speedster, "Speedster"}, {AbilityFlags::Monster, "Monster"},
    {AbilityFlags::AntiAir, "AntiAir"},     {AbilityFlags::Wall, "Wall"},
    {AbilityFlags::Genius, "Genius"},
}};

namespace detail {
constexpr bool OneBitEachInOrder() {
    for (std::size_t i = 0; i < kAbilities.size(); ++i)
        if (static_cast<std::uint32_t>(kAbilities[i].ability) != (1u << i)) return false;
    return true;
}
}  // namespace detail
static_assert(detail::OneBitEachInOrder(), "the ability list names each bit once, lowest first");

}  // namespace hw
