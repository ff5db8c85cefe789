#pragma once
#include <cstdint>
namespace hw {
// A character's side (32-bit on the wire).
enum class Team : std::int32_t { None = 0, Red = 1, Blue = 2 };
}  // namespace hw
