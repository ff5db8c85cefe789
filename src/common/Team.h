#pragma once
// A character's side. Stored in a 32-bit networked word, so the values are fixed.
#include <cstdint>

namespace hw {

enum class Team : std::int32_t { None = 0, Red = 1, Blue = 2 };

// "None", "Red", "Blue"; "Unknown" for a value off the list (a hostile or stale network word).
const char* ToString(Team team);

}  // namespace hw
