#pragma once
// UI colours are RGBA floats in 0..1, the same type the renderer and the widget models use.
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

namespace hw {

using Color = glm::vec4;

// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (any case), or an HTML colour name such as "red",
// "orange" or "grey". Anything else gives nothing.
std::optional<Color> ParseHtmlColor(std::string_view text);

// "#RRGGBB" (or "#RRGGBBAA"), upper case, each channel clamped to 0..1 and rounded.
std::string ToHtmlColor(const Color& color, bool withAlpha = false);

}  // namespace hw
