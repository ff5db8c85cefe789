/*
 * Converts between colours and HTML colour text. Parsing takes either hex digits after '#' or a
 * name from a fixed table, and gives nothing for other text, the empty string included. Writing
 * produces uppercase hex with two digits a channel, so channels are clamped and rounded to bytes
 * on the way out.
 */
#include "platform/ui/Color.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace hw {

namespace {

struct NamedColor {
    std::string_view name;
    std::uint32_t rgb;
};

// The HTML names a text tag or a colour field may use.
constexpr NamedColor kNamed[] = {
    {"aqua", 0x00ffff},    {"black", 0x000000},    {"blue", 0x0000ff},      {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},    {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff},   {"green", 0x008000},
    {"grey", 0x808080},    {"gray", 0x808080},     {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000},   {"navy", 0x000080},      {"olive", 0x808000},
    {"orange", 0xffa500},  {"purple", 0x800080},   {"red", 0xff0000},       {"silver", 0xc0c0c0},
    {"teal", 0x008080},    {"white", 0xffffff},    {"yellow", 0xffff00},
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Sizes are compared first because std::equal reads as many characters from b as a has. The casts
// matter since std::tolower is undefined for negative char values.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<Color> ParseHex(std::string_view digits) {
    const std::size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    const bool shortForm = n <= 4;
    const std::size_t per = shortForm ? 1 : 2;
    // Alpha starts opaque and stays so for 3 or 6 digits, which fill just the first three
    // channels.
    Color c(0.0f, 0.0f, 0.0f, 1.0f);
    for (std::size_t ch = 0; ch < n / per; ++ch) {
        int value = 0;
        for (std::size_t k = 0; k < per; ++k) {
            int d = HexDigit(digits[ch * per + k]);
            if (d < 0) return std::nullopt;
            value = value * 16 + d;
        }
        // A short digit stands for itself doubled: 'a' is 10, and 10 * 17 = 170 = 0xaa.
        c[static_cast<int>(ch)] = static_cast<float>(shortForm ? value * 17 : value) / 255.0f;
    }
    return c;
}

int ToByte(float v) {
    // NaN is handled first because std::clamp would let it through to lround.
    float x = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    return static_cast<int>(std::lround(x * 255.0f));
}

}  // namespace

std::optional<Color> ParseHtmlColor(std::string_view text) {
    if (!text.empty() && text.front() == '#') return ParseHex(text.substr(1));
    for (const NamedColor& named : kNamed) {
        if (!EqualsIgnoreCase(named.name, text)) continue;
        // For orange, 0xffa500, a shift of 8 leaves 0xa5, so green is 165 / 255.
        auto channel = [&](int shift) { return static_cast<float>((named.rgb >> shift) & 0xff) / 255.0f; };
        return Color(channel(16), channel(8), channel(0), 1.0f);
    }
    return std::nullopt;
}

std::string ToHtmlColor(const Color& color, bool withAlpha) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "#";
    for (int ch = 0; ch < (withAlpha ? 4 : 3); ++ch) {
        // A channel of 0.5 becomes 127.5, rounds to 128 and is written as "80".
        int b = ToByte(color[ch]);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

}  // namespace hw
