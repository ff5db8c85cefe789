#pragma once
// Reads of profile values that a hand-edited or older store may hold in a bad shape: a value of
// another type, or outside the range the game can use, falls back to the reader's default with a
// warning naming the key, so one bad entry never spoils the rest of the profile.
#include <string>
#include <string_view>

namespace hw {

class Log;
class Store;

int ReadStoredInt(const Store& store, Log& log, std::string_view key, int fallback, int lo, int hi);
float ReadStoredFloat(const Store& store, Log& log, std::string_view key, float fallback, float lo, float hi);
std::string ReadStoredString(const Store& store, Log& log, std::string_view key, std::string_view fallback);

}  // namespace hw
