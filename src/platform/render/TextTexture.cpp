/*
 * Turns a string and a style into an RGBA image on the CPU, then wraps that image in a texture.
 * The glyph mask sets the size: outline and padding widen it on all sides, and a tail adds rows
 * below the panel. Layers are then blended back to front, panel, outline and letters, so their
 * order decides what covers what.
 */
#include "platform/render/TextTexture.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include "platform/render/BitmapFont.h"

namespace hw::render {

namespace {

Rgba8 ToRgba8(const glm::vec4& c) {
    // Adding 0.5 before the truncating conversion rounds to nearest: 0.5 becomes 128, and 1.0
    // gives 255.5, which still fits as 255.
    return Rgba8(glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Coverage of a rounded rectangle at pixel centre (x, y), with one pixel of soft edge.
float RoundedRectCoverage(float x, float y, float w, float h, float r) {
    const float qx = std::max(std::abs(x - w * 0.5f) - (w * 0.5f - r), 0.0f);
    const float qy = std::max(std::abs(y - h * 0.5f) - (h * 0.5f - r), 0.0f);
    // Signed distance to the rounded edge, negative inside; an edge passing through the pixel
    // centre (d = 0) gives half coverage.
    const float d = std::sqrt(qx * qx + qy * qy) - r;
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

void DrawPanel(Image& img, int panelHeight, const TextStyle& s) {
    const Rgba8 c = ToRgba8(s.panelColor);
    const float w = float(img.Width()), h = float(panelHeight);
    // A radius above half the shorter side would make the straight parts negative, so it is capped
    // there.
    const float r = std::min(float(s.cornerRadius), std::min(w, h) * 0.5f);
    for (int y = 0; y < panelHeight; ++y)
        for (int x = 0; x < img.Width(); ++x) {
            const float a = RoundedRectCoverage(x + 0.5f, y + 0.5f, w, h, r);
            if (a > 0.0f) img.Blend(x, y, Rgba8(c.x, c.y, c.z, std::uint8_t(c.w * a)));
        }
    if (!s.bubbleTail) return;
    const int tail = img.Height() - panelHeight;
    for (int y = 0; y < tail; ++y) {  // a triangle narrowing to a point under the middle
        // With a tail of 20 rows, the half-width runs from 14 pixels at the panel down to 0.7 in
        // the last row.
        const float half = float(tail - y) * 0.7f;
        for (int x = 0; x < img.Width(); ++x) {
            const float a = std::clamp(half - std::abs(x + 0.5f - w * 0.5f), 0.0f, 1.0f);
            if (a > 0.0f) img.Blend(x, panelHeight + y, Rgba8(c.x, c.y, c.z, std::uint8_t(c.w * a)));
        }
    }
}

// Outline: every pixel within `radius` of ink.
void DrawOutline(Image& img, const GlyphMask& m, int ox, int oy, int radius, Rgba8 c) {
    for (int y = -radius; y < m.height + radius; ++y)
        for (int x = -radius; x < m.width + radius; ++x) {
            bool near = false;
            // The extra `radius` in the limit rounds the disc out: at radius 3 the limit is 12, so
            // offset (3, 1) counts and (3, 2) does not.
            for (int dy = -radius; dy <= radius && !near; ++dy)
                for (int dx = -radius; dx <= radius && !near; ++dx)
                    near = dx * dx + dy * dy <= radius * radius + radius && m.At(x + dx, y + dy);
            // Blending once per pixel, however much ink is near, keeps a translucent outline even.
            if (near) img.Blend(ox + x, oy + y, c);
        }
}

}  // namespace

Image TextTexture::RenderImage(std::string_view text, const TextStyle& s) {
    const GlyphMask m = BitmapFont::Render(text, s.scale);
    const int outline = std::clamp(s.outline, 0, 16), pad = std::clamp(s.padding, 0, 256);
    // Empty text still yields an image at least one pixel wide and high.
    const int w = std::max(m.width, 1) + 2 * (outline + pad);
    const int panelH = std::max(m.height, 1) + 2 * (outline + pad);
    const int tail = s.bubbleTail ? std::max(panelH / 2, 8) : 0;
    // Transparent pixels carry the text colour so that filtering and mipmaps do not darken the
    // letters' edges.
    Image img(w, panelH + tail,
              Rgba8(ToRgba8(s.textColor).x, ToRgba8(s.textColor).y, ToRgba8(s.textColor).z, 0));
    if (s.panelColor.w > 0.0f) DrawPanel(img, panelH, s);
    const int ox = outline + pad, oy = outline + pad;
    if (outline > 0 && s.outlineColor.w > 0.0f) DrawOutline(img, m, ox, oy, outline, ToRgba8(s.outlineColor));
    const Rgba8 tc = ToRgba8(s.textColor);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (m.At(x, y)) img.Blend(ox + x, oy + y, tc);
    return img;
}

std::shared_ptr<Texture> TextTexture::Make(std::string_view text, const TextStyle& style) {
    return std::make_shared<Texture>(RenderImage(text, style), TextureFilter::Mipmapped, TextureWrap::Clamp);
}

TextStyle TextTexture::NameTagStyle(const glm::vec4& teamColor) {
    TextStyle s;
    s.textColor = glm::vec4(1.0f);
    // Only the team colour's RGB is used, darkened to 35%; its alpha is ignored.
    s.outlineColor = glm::vec4(glm::vec3(teamColor) * 0.35f, 1.0f);
    s.outline = 3;
    s.panelColor = glm::vec4(0.05f, 0.06f, 0.09f, 0.55f);
    s.padding = 8;
    s.cornerRadius = 14;
    s.scale = 5;
    return s;
}

TextStyle TextTexture::BubbleStyle() {
    TextStyle s;
    s.textColor = glm::vec4(0.08f, 0.08f, 0.12f, 1.0f);
    s.outline = 0;
    s.panelColor = glm::vec4(1.0f, 1.0f, 1.0f, 0.95f);
    s.padding = 14;
    s.cornerRadius = 22;
    s.scale = 5;
    s.bubbleTail = true;
    return s;
}

}  // namespace hw::render
