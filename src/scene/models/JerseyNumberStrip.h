#pragma once
// The jersey number texture: the numbers 0 to 20 stacked in one vertical strip, 20 at the
// bottom. A jersey shows number n by tiling the strip to one cell (scale y = kCellHeight) and
// offsetting it to that cell (offset y = OffsetY(n)), as the profile's jersey preview does.
#include <memory>


#include "platform/render/Geometry.h"
#include "platform/render/Image.h"
#include "platform/render/Texture.h"

namespace hw::render {

class JerseyNumberStrip {
public:
    static constexpr int kMaxNumber = 20;
    static constexpr float kCellHeight = 0.047f;  // texture v per number
    static constexpr float kMargin = 0.01f;       // v below the cell of 20
    static constexpr int kWidth = 128;
    static constexpr int kHeight = 2048;

    // The v offset that shows `number` (clamped to 0..20): (20 - n) * 0.047 + 0.01.
    static float OffsetY(int number);
    // Texture scale (xy) and offset (zw) for a jersey showing `number`.
    static glm::vec4 TextureST(int number);
    // The image rows (top row first, half-open) of the cell for `number`.
    static void CellRows(int number, int& firstRow, int& endRow);
    static Image BuildImage();
    static std::shared_ptr<Texture> Build();
};

}  // namespace hw::render
