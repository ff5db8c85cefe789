/*
 * Turns a touch HUD layout into one line of text and back. Reading parses the closed numbers first
 * and lays whole triples over the defaults only afterwards, so a bad value never leaves a
 * half-applied layout.
 */
#include "frontend/TouchLayout.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace hw {

namespace {

constexpr char kSeparator = 'I';

void AppendNumber(std::string& out, float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes the shortest text that reads back as the same float, whatever the locale.
    if (ec == std::errc()) out.append(buffer, end);
    else out += '0';
    out += kSeparator;
}

std::optional<float> Number(std::string_view item) {
    const char* begin = item.data();
    const char* end = item.data() + item.size();
    // from_chars takes a minus sign but no plus, so a leading plus is stepped over.
    if (begin != end && *begin == '+') ++begin;
    float value = 0.0f;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (begin == end || ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::string FormatTouchLayout(const std::vector<TouchPlacement>& layout) {
    std::string out;
    for (const TouchPlacement& p : layout) {
        AppendNumber(out, p.position.x);
        AppendNumber(out, p.position.y);
        AppendNumber(out, p.scale);
    }
    return out;
}

TouchLayoutRead ReadTouchLayout(std::string_view text, const std::vector<TouchPlacement>& defaults) {
    TouchLayoutRead read{defaults, std::nullopt};
    std::vector<float> values;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t cut = text.find(kSeparator, start);
        if (cut == std::string_view::npos) break;  // a last value without its "I" is cut short
        const std::string_view item = text.substr(start, cut - start);
        const std::optional<float> value = Number(item);
        if (!value) {
            read.layout = defaults;
            read.error = fmt::format("value {} (\"{}\") is not a number", values.size() + 1,
                                     item.substr(0, 24));
            return read;
        }
        values.push_back(*value);
        start = cut + 1;
    }
    // 3 * j + 2 is the last value of triple j: 7 values fill elements 0 and 1, and the seventh is
    // ignored.
    for (std::size_t j = 0; j < read.layout.size() && 3 * j + 2 < values.size(); ++j)
        read.layout[j] = TouchPlacement{Vec2(values[3 * j], values[3 * j + 1]), values[3 * j + 2]};
    return read;
}

}  // namespace hw
