// The mip levels textures are uploaded with: built on the CPU, and on a software rasteriser the
// same to the bit as the levels its own mipmap blit builds, so the arena looks as it did.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <random>
#include <string>
#include <vector>

#include "platform/render/Render.h"
#include "render/HiddenWindow.h"

namespace hw::render {
namespace {

Image Row(std::vector<std::uint8_t> reds, int width, int height) {
    Image img(width, height);
    for (int i = 0; i < width * height; ++i) img.Set(i % width, i / width, Rgba8(reds[std::size_t(i)], 0, 0, 255));
    return img;
}

TEST(NextMipLevel, HalvesEachSideAndBlendsWhatEachTexelCovers) {
    struct Case {
        const char* name;
        Image from;
        int width, height;
        std::vector<std::uint8_t> reds;  // of the result, row by row
    } cases[] = {
        // Rounded pair by pair, across then down: 0 and 1 give 1, then 1 and 0 give 1; the
        // mean, 0.25, would round to 0.
        {"pairs round up", Row({0, 1, 0, 0}, 2, 2), 1, 1, {1}},
        {"a 2x2 block's rows", Row({10, 20, 30, 40}, 2, 2), 1, 1, {25}},
        {"even sides, block by block", Row({0, 2, 100, 102, 4, 6, 104, 106}, 4, 2), 2, 1, {3, 103}},
        // A side of one stays one; the other still halves.
        {"one row", Row({10, 30, 50, 70}, 4, 1), 2, 1, {20, 60}},
        {"one column", Row({10, 30, 50, 70}, 1, 4), 1, 2, {20, 60}},
        // An odd side samples where the smaller texel's centre falls: here the middle texel.
        {"odd side", Row({0, 90, 255}, 3, 1), 1, 1, {90}},
        {"one texel", Row({77}, 1, 1), 1, 1, {77}},
    };
    for (const Case& c : cases) {
        const Image out = NextMipLevel(c.from);
        ASSERT_EQ(out.Width(), c.width) << c.name;
        ASSERT_EQ(out.Height(), c.height) << c.name;
        for (int i = 0; i < c.width * c.height; ++i)
            EXPECT_EQ(int(out.At(i % c.width, i / c.width).x), int(c.reds[std::size_t(i)])) << c.name << " texel " << i;
    }
    EXPECT_TRUE(NextMipLevel(Image()).Empty());
}

TEST(NextMipLevel, MatchesTheSoftwareRasterisersOwnLevelsOnEvenSides) {
    std::string error;
    auto window = OpenHiddenWindow({64, 64}, &error);
    if (!window) GTEST_SKIP() << "no window could be opened: " << error;
    const std::string renderer = window->GlRendererName();
    if (renderer.find("llvmpipe") == std::string::npos) GTEST_SKIP() << "not llvmpipe: " << renderer;
    std::mt19937 random(7);
    for (const glm::ivec2 size : {glm::ivec2(64, 64), glm::ivec2(128, 8), glm::ivec2(1, 32)}) {
        Image level(size.x, size.y);
        for (std::uint8_t& b : level.Bytes()) b = std::uint8_t(random());
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.Bytes().data());
        glGenerateMipmap(GL_TEXTURE_2D);
        for (int i = 1; level.Width() > 1 || level.Height() > 1; ++i) {
            level = NextMipLevel(level);
            std::vector<std::uint8_t> driver(level.Bytes().size());
            glGetTexImage(GL_TEXTURE_2D, i, GL_RGBA, GL_UNSIGNED_BYTE, driver.data());
            EXPECT_EQ(driver, level.Bytes()) << size.x << "x" << size.y << " level " << i;
        }
        glDeleteTextures(1, &texture);
    }
}

}  // namespace
}  // namespace hw::render
