#pragma once
// Rich text of labels: <color=#RRGGBB>, <color=#RRGGBBAA>, <color=name>, <b>, <i> and <size=N>,
// nested. A tag counts only when it is well formed and closed in order; anything else, unknown
// tags included, stays in the text as typed, so a nickname with "<" in it shows as written.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"

namespace hw {

// A stretch of text drawn in one style; no colour or size means the label's own.
struct TextRun {
    std::string text;
    std::optional<Color> color;
    bool bold = false;
    bool italic = false;
    std::optional<float> size;

    bool operator==(const TextRun&) const = default;
};

// Runs in reading order; neighbours always differ in style and none is empty.
std::vector<TextRun> ParseRichText(std::string_view text);

// The text a player reads, tags removed.
std::string StripRichText(std::string_view text);

}  // namespace hw
