#pragma once
// A character's side. Stored in a 32-bit networked word, so the values are fixed.
#include <cstdint>

#include "platform/ui/Color.h"

namespace hw {

enum class Team : std::int32_t { None = 0, Red = 1, Blue = 2 };

// "None", "Red", "Blue"; "Unknown" for a value off the list (a hostile or stale network word).
const char* ToString(Team team);

// The one colour of each side: jerseys, the HUD's score boxes, keeper-box markers, paint,
// banners, stand seats. An off-list value takes the no-team white.
Color TeamColor(Team team);

}  // namespace hw
