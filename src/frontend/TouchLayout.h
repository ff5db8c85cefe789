#pragma once
// The stored touch HUD layout: for each element, in the editor's list order, its anchored x, its
// anchored y and its scale, each followed by "I" ("-300I150I1I250.5I120I1.2I"). Positions are in
// canvas units (1280 x 720), centre-anchored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace hw {

struct TouchPlacement {
    Vec2 position{0.0f};
    float scale = 1.0f;
};

// The text for a layout, starting from an empty text.
std::string FormatTouchLayout(const std::vector<TouchPlacement>& layout);

struct TouchLayoutRead {
    std::vector<TouchPlacement> layout;  // one per default, in the same order
    std::optional<std::string> error;    // set when the text was refused; layout is the default
};

// Reads a stored layout over `defaults`. An element whose triple is missing or cut short (a
// layout stored before the list grew) keeps its default; a value that is not a finite number
// refuses the whole text, so a damaged store gives the default layout and says why.
TouchLayoutRead ReadTouchLayout(std::string_view text, const std::vector<TouchPlacement>& defaults);

}  // namespace hw
