/*
 * Checks that a jersey number, its cell in the shared strip image and the texture offset of the
 * material agree. OffsetY turns a number into an offset, CellRows gives the image rows of its
 * cell, and InkRows scans the built strip to see where the digits really are. The last test goes
 * through a CharacterModel and reads the offset and scale back from its material.
 */
#include <gtest/gtest.h>

#include "scene/models/CharacterModel.h"
#include "scene/models/JerseyNumberStrip.h"

namespace hw::render {
namespace {

TEST(JerseyNumberStrip, OffsetsFollowTheProfilePreview) {
    struct Case {
        int number;
        float offset;
    };
    // The offset is (20 - n) * 0.047 + 0.01: 7 gives 13 * 0.047 + 0.01 = 0.621 and 0 gives 0.95.
    // Numbers outside 0..20 take the nearest end, so 25 acts as 20 and -3 as 0.
    const Case cases[] = {{0, 0.95f}, {20, 0.01f}, {7, 13 * 0.047f + 0.01f}, {25, 0.01f}, {-3, 0.95f}};
    for (const Case& c : cases)
        EXPECT_NEAR(JerseyNumberStrip::OffsetY(c.number), c.offset, 1e-5f) << c.number;
}

// Bounding rows of the ink (alpha > 0) between two image rows.
bool InkRows(const Image& img, int from, int to, int& first, int& last) {
    // Both stay at -1 when the rows hold no ink.
    first = -1;
    last = -1;
    for (int y = std::max(from, 0); y < std::min(to, img.Height()); ++y)
        for (int x = 0; x < img.Width(); ++x)
            if (img.At(x, y).w > 0) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return first >= 0;
}

TEST(JerseyNumberStrip, EveryNumberSitsInsideItsOwnCell) {
    const Image strip = JerseyNumberStrip::BuildImage();
    ASSERT_EQ(strip.Width(), JerseyNumberStrip::kWidth);
    ASSERT_EQ(strip.Height(), JerseyNumberStrip::kHeight);
    std::vector<std::vector<std::uint8_t>> cells;
    for (int n = 0; n <= JerseyNumberStrip::kMaxNumber; ++n) {
        int top = 0, end = 0;
        JerseyNumberStrip::CellRows(n, top, end);
        int first = 0, last = 0;
        ASSERT_TRUE(InkRows(strip, top, end, first, last)) << "no ink for " << n;
        // A margin inside the cell keeps neighbours from bleeding in when filtered.
        EXPECT_GE(first - top, 4) << n;
        // The cell's end is exclusive while the last ink row is inclusive, hence the extra 1.
        EXPECT_GE(end - 1 - last, 4) << n;
        std::vector<std::uint8_t> alpha;
        // The same 90 rows from each top give lists of equal length, so a difference between cells
        // lies in the pixels.
        for (int y = top; y < top + 90; ++y)
            for (int x = 0; x < strip.Width(); ++x) alpha.push_back(strip.At(x, y).w);
        cells.push_back(alpha);
    }
    // Above the cell of 0 and below the cell of 20 there is nothing.
    int first = 0, last = 0, top0 = 0, end0 = 0, top20 = 0, end20 = 0;
    JerseyNumberStrip::CellRows(0, top0, end0);
    JerseyNumberStrip::CellRows(20, top20, end20);
    EXPECT_FALSE(InkRows(strip, 0, top0, first, last));
    EXPECT_FALSE(InkRows(strip, end20, strip.Height(), first, last));
    for (std::size_t a = 0; a < cells.size(); ++a)
        for (std::size_t b = a + 1; b < cells.size(); ++b)
            EXPECT_NE(cells[a], cells[b]) << a << " and " << b << " look alike";
}

TEST(JerseyNumberStrip, CharacterJerseyShowsItsNumber) {
    CharacterModel player;
    for (int n : {0, 9, 20, 33}) {
        player.SetJerseyNumber(n);
        const glm::vec4 st = JerseyNumberStrip::TextureST(n);
        const Material& m = *player.NumberMaterial();
        EXPECT_NEAR(m.GetTextureOffset("_MainTex").y, JerseyNumberStrip::OffsetY(n), 1e-6f);
        EXPECT_NEAR(m.GetTextureScale("_MainTex").y, st.y, 1e-6f);
        EXPECT_EQ(player.Looks().jerseyNumber, std::min(n, 20));
    }
}

}  // namespace
}  // namespace hw::render
