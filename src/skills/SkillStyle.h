#pragma once
// A character's skill style: which dash, trick shots and special moves it has. Stored by name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hw {

enum class SkillStyle : std::int32_t {
    None = 0,
    Breakthrough,
    Clutch,
    Wall,
    Sleight,
    Marksman,
    Playmaker,
    Trickster,
    Dunker,
    Phantom,
    AngkleBreaker,
    Fakeout,
    Anchor,
    DoubleTime,
    Zone,
};

std::string_view SkillStyleName(SkillStyle style);
std::optional<SkillStyle> ParseSkillStyle(std::string_view name);
// What the profile keeps: a style's name, or the decimal number of one (older profiles).
std::optional<SkillStyle> ParseStoredStyle(std::string_view text);
// Every name, in order, comma-separated (for messages that list the choices).
std::string SkillStyleNames();

}  // namespace hw
