/*
 * Draws the jersey numbers into one strip and gives the scale and offset that show one of them.
 * OffsetY fixes where a cell lies in v; CellRows turns the same cell into image rows, so
 * BuildImage draws where TextureST later looks. Change the layout in OffsetY, and both follow.
 */
#include "scene/models/JerseyNumberStrip.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/render/TextTexture.h"

namespace hw::render {

float JerseyNumberStrip::OffsetY(int number) {
    return float(kMaxNumber - std::clamp(number, 0, kMaxNumber)) * kCellHeight + kMargin;
}

glm::vec4 JerseyNumberStrip::TextureST(int number) {
    return glm::vec4(1.0f, kCellHeight, 0.0f, OffsetY(number));
}

void JerseyNumberStrip::CellRows(int number, int& firstRow, int& endRow) {
    // v = 1 is the top row of the image.
    const float vTop = OffsetY(number) + kCellHeight;
    // Rounding inwards keeps the rows wholly inside the cell: 20 spans v 0.01 to 0.057, so rows
    // 1932 up to but not including 2027.
    firstRow = int(std::ceil((1.0f - vTop) * kHeight));
    endRow = int(std::floor((1.0f - OffsetY(number)) * kHeight));
}

Image JerseyNumberStrip::BuildImage() {
    Image strip(kWidth, kHeight, Rgba8(255, 255, 255, 0));
    TextStyle style;
    style.textColor = glm::vec4(1.0f);
    style.outlineColor = glm::vec4(0.08f, 0.08f, 0.12f, 1.0f);
    style.outline = 5;
    style.padding = 0;
    style.scale = 8;
    for (int n = 0; n <= kMaxNumber; ++n) {
        const Image digits = TextTexture::RenderImage(std::to_string(n), style);
        int first = 0, end = 0;
        CellRows(n, first, end);
        // Centred in the cell; the strip's margins keep neighbours apart under filtering.
        const int ox = (kWidth - digits.Width()) / 2;
        const int oy = first + (end - first - digits.Height()) / 2;
        for (int y = 0; y < digits.Height(); ++y)
            for (int x = 0; x < digits.Width(); ++x) {
                const Rgba8 c = digits.At(x, y);
                // Skipped pixels keep the transparent white, so filtering adds no dark fringe.
                if (c.w > 0) strip.Set(ox + x, oy + y, c);
            }
    }
    return strip;
}

std::shared_ptr<Texture> JerseyNumberStrip::Build() {
    return std::make_shared<Texture>(BuildImage(), TextureFilter::Mipmapped, TextureWrap::Clamp);
}

}  // namespace hw::render
