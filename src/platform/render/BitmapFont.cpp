/*
 * Turns text into a coverage mask. Render cleans the text with Sanitize, has stb_easy_font lay out
 * its strokes as rectangles, measures their common bounding box and fills the rectangles into a
 * bitmap of that size. Text without strokes, such as an empty string or spaces, gives a 0 by 0
 * mask.
 */
#include "platform/render/BitmapFont.h"

#include <algorithm>
#include <cstring>

#include <stb_easy_font.h>

namespace hw::render {

namespace {

struct UnitRect {
    float x0, y0, x1, y1;
};

// The font's strokes as rectangles in font units (y down).
std::vector<UnitRect> StrokeRects(std::string& text) {
    // stb_easy_font writes 64 bytes per quad, four vertices of 16 bytes, so this leaves room for
    // 32 quads a character.
    std::vector<char> buffer(text.size() * 64 * 32 + 64);
    const int quads = stb_easy_font_print(0, 0, text.data(), nullptr, buffer.data(), int(buffer.size()));
    std::vector<UnitRect> rects;
    rects.reserve(std::size_t(quads));
    for (int q = 0; q < quads; ++q) {
        float v[4][4];
        std::memcpy(v, buffer.data() + q * 64, sizeof v);
        // Corners 0 and 2 lie opposite each other, so they span the whole rectangle.
        rects.push_back({v[0][0], v[0][1], v[2][0], v[2][1]});
    }
    return rects;
}

}  // namespace

std::string BitmapFont::Sanitize(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, kMaxChars)) {
        const unsigned char u = static_cast<unsigned char>(c);
        out.push_back((u >= 32 && u <= 126) || c == '\n' ? c : '?');
    }
    return out;
}

GlyphMask BitmapFont::Render(std::string_view text, int scale) {
    scale = std::clamp(scale, 1, 64);
    std::string clean = Sanitize(text);
    const std::vector<UnitRect> rects = StrokeRects(clean);
    GlyphMask mask;
    if (rects.empty()) return mask;
    UnitRect box = rects.front();
    for (const auto& r : rects)
        box = {std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1),
               std::max(box.y1, r.y1)};
    mask.width = int((box.x1 - box.x0) * scale);
    mask.height = int((box.y1 - box.y0) * scale);
    mask.alpha.assign(std::size_t(mask.width) * mask.height, 0);
    for (const auto& r : rects) {
        // Subtracting the box corner moves the ink to the mask's origin: at scale 3, a stroke from
        // 2 to 5 in a box starting at 1 fills pixels 3 to 11.
        const int x0 = int((r.x0 - box.x0) * scale), x1 = int((r.x1 - box.x0) * scale);
        const int y0 = int((r.y0 - box.y0) * scale), y1 = int((r.y1 - box.y0) * scale);
        for (int y = y0; y < y1; ++y)
            std::fill_n(mask.alpha.begin() + std::size_t(y) * mask.width + x0, x1 - x0, std::uint8_t(255));
    }
    return mask;
}

}  // namespace hw::render
