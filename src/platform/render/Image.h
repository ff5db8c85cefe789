#pragma once
// CPU-side RGBA8 image: the pixels of textures built in code and of screenshots.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace hw::render {

using Rgba8 = glm::u8vec4;

// Rows are stored top row first, four bytes per pixel.
class Image {
public:
    Image() = default;
    Image(int width, int height, Rgba8 fill = Rgba8(0, 0, 0, 0));

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Out-of-range reads give transparent black; out-of-range writes are ignored.
    Rgba8 At(int x, int y) const;
    void Set(int x, int y, Rgba8 c);
    // Source-over blend of `c` onto the pixel, using c's alpha.
    void Blend(int x, int y, Rgba8 c);
    void FillRect(int x0, int y0, int x1, int y1, Rgba8 c);
    void FlipVertically();

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> bytes_;
};

// The next mip level down: each side halved (at least 1), each texel the source blended
// bilinearly at its centre with weights in 1/256 steps. On even sides that is the mean of each
// 2x2 block, rounded pair by pair (across, then down) - what llvmpipe's mipmap blit gives, to the
// bit; other sides match it within one step.
Image NextMipLevel(const Image& image);

// Writes a PNG; on failure returns false with the reason in `error`.
bool WritePng(const Image& image, const std::string& path, std::string* error);
// Reads a PNG (or any format stb reads) as RGBA; an empty image and the reason on failure.
Image ReadImageFile(const std::string& path, std::string* error);

}  // namespace hw::render
