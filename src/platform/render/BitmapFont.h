#pragma once
// Coverage masks of text in a small built-in stroke font (stb_easy_font), scaled up in whole
// pixels. Only printable ASCII is drawn: anything else (names arrive from the network) becomes '?'.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hw::render {

struct GlyphMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;  // 0 or 255, top row first
    std::uint8_t At(int x, int y) const {
        return (x < 0 || y < 0 || x >= width || y >= height) ? 0 : alpha[std::size_t(y) * width + x];
    }
};

class BitmapFont {
public:
    static constexpr std::size_t kMaxChars = 256;  // longer text is cut

    static std::string Sanitize(std::string_view text);
    // Tight mask around the ink of `text`; `scale` pixels per font unit (clamped to 1..64).
    static GlyphMask Render(std::string_view text, int scale);
};

}  // namespace hw::render
