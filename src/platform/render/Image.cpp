/*
 * Holds the pixel operations on RGBA8 images, the filter that makes mip levels, and reading and
 * writing image files through stb. Pixel access goes through Contains, so drawing may run over the
 * edges, while the mip filter and the file functions work on the raw bytes and rely on the buffer
 * being exactly width * height * 4 long. Failures to read or write come back as an empty image or
 * false, with an optional message.
 */
#include "platform/render/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <stb_image.h>
#include <stb_image_write.h>

namespace hw::render {

Image::Image(int width, int height, Rgba8 fill) : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    // Widening before the multiplication keeps the byte count of a large image from overflowing
    // int.
    bytes_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
    for (std::size_t i = 0; i < bytes_.size(); i += 4) {
        bytes_[i] = fill.x;
        bytes_[i + 1] = fill.y;
        bytes_[i + 2] = fill.z;
        bytes_[i + 3] = fill.w;
    }
}

Rgba8 Image::At(int x, int y) const {
    if (!Contains(x, y)) return Rgba8(0, 0, 0, 0);
    const std::uint8_t* p = &bytes_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return Rgba8(p[0], p[1], p[2], p[3]);
}

void Image::Set(int x, int y, Rgba8 c) {
    if (!Contains(x, y)) return;
    std::uint8_t* p = &bytes_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = c.x;
    p[1] = c.y;
    p[2] = c.z;
    p[3] = c.w;
}

// Colours are stored without alpha multiplied in, so the weighted sum is divided by the resulting
// alpha. A channel of 200 at alpha 128 over an opaque 100 gives outA 255 and (25600 + 12700) / 255
// = 150.
void Image::Blend(int x, int y, Rgba8 c) {
    if (!Contains(x, y)) return;
    const Rgba8 d = At(x, y);
    const int a = c.w;
    const int outA = a + d.w * (255 - a) / 255;
    // Zero here means both source and pixel are fully transparent; mixing would divide by zero.
    if (outA == 0) return;
    auto mix = [&](int s, int t) { return (s * a + t * d.w * (255 - a) / 255) / outA; };
    Set(x, y, Rgba8(mix(c.x, d.x), mix(c.y, d.y), mix(c.z, d.z), outA));
}

void Image::FillRect(int x0, int y0, int x1, int y1, Rgba8 c) {
    // Clipping first keeps the loops within the image. x1 and y1 are exclusive, and a rectangle
    // that is inverted or wholly outside draws nothing.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_);
    y1 = std::min(y1, height_);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) Set(x, y, c);
}

void Image::FlipVertically() {
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> tmp(row);
    // Stopping at half the height swaps each pair once; going on would swap them back. With an odd
    // height the middle row stays in place.
    for (int y = 0; y < height_ / 2; ++y) {
        std::uint8_t* a = &bytes_[y * row];
        std::uint8_t* b = &bytes_[(height_ - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

namespace {

// Where texel `i` of a side `to` long samples a side `from` long: the first texel and the
// weight of the next one, in 1/256.
struct Tap {
    int first, second, weight;
};

Tap TapFor(int i, int from, int to) {
    // Texel centres sit at half steps, hence the 0.5 added and taken away. Going from 8 to 4,
    // texel 1 lands at 1.5 * 2 - 0.5 = 2.5, so it takes texels 2 and 3 with weight 128. A side of
    // 1 takes texel 0 twice, thanks to the clamps.
    const double u = (double(i) + 0.5) * double(from) / double(to) - 0.5;
    const double whole = std::floor(u);
    const int first = int(whole);
    return {std::clamp(first, 0, from - 1), std::clamp(first + 1, 0, from - 1),
            int(std::lround((u - whole) * 256.0))};
}

int Lerp(int a, int b, int weight) {
    // Adding 128 rounds to nearest. The result stays within a byte, since 255 * 256 + 128 shifted
    // down by 8 is still 255.
    return (a * (256 - weight) + b * weight + 128) >> 8;
}

}  // namespace

Image NextMipLevel(const Image& image) {
    if (image.Empty()) return {};
    const int w = std::max(image.Width() / 2, 1), h = std::max(image.Height() / 2, 1);
    Image out(w, h);
    // The horizontal taps are the same for every row, so they are worked out once.
    std::vector<Tap> across(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) across[std::size_t(x)] = TapFor(x, image.Width(), w);
    const std::uint8_t* src = image.Bytes().data();
    std::uint8_t* dst = out.Bytes().data();
    const std::size_t row = static_cast<std::size_t>(image.Width()) * 4;
    for (int y = 0; y < h; ++y) {
        const Tap down = TapFor(y, image.Height(), h);
        const std::uint8_t* top = src + static_cast<std::size_t>(down.first) * row;
        const std::uint8_t* bottom = src + static_cast<std::size_t>(down.second) * row;
        // The rounding after each step is part of the result: a block of 0, 1 over 0, 0 gives 1
        // and 0 across, then 1 down, where its plain mean of 0.25 would round to 0.
        for (const Tap& t : across) {
            for (int c = 0; c < 4; ++c) {
                const std::size_t a = static_cast<std::size_t>(t.first) * 4 + std::size_t(c);
                const std::size_t b = static_cast<std::size_t>(t.second) * 4 + std::size_t(c);
                *dst++ = static_cast<std::uint8_t>(
                    Lerp(Lerp(top[a], top[b], t.weight), Lerp(bottom[a], bottom[b], t.weight), down.weight));
            }
        }
    }
    return out;
}

bool WritePng(const Image& image, const std::string& path, std::string* error) {
    if (image.Empty()) {
        if (error) *error = "cannot write an empty image to " + path;
        return false;
    }
    if (stbi_write_png(path.c_str(), image.Width(), image.Height(), 4, image.Bytes().data(),
                       image.Width() * 4) == 0) {
        if (error) *error = "cannot write PNG " + path;
        return false;
    }
    return true;
}

Image ReadImageFile(const std::string& path, std::string* error) {
    int w = 0, h = 0, n = 0;
    // The final 4 makes stb expand any file to RGBA, whatever channel count it reports in n; the
    // copy below depends on that.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        if (error) *error = "cannot read image " + path + ": " + stbi_failure_reason();
        return {};
    }
    Image img(w, h);
    std::memcpy(img.Bytes().data(), data, img.Bytes().size());
    stbi_image_free(data);
    return img;
}

}  // namespace hw::render
