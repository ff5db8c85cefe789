#pragma once
// A texture: an RGBA image on the CPU plus how it is sampled. The renderer uploads it on first
// use and again whenever its revision changes.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/Image.h"

namespace hw::render {

enum class TextureFilter : std::uint8_t { Nearest, Linear, Mipmapped };
enum class TextureWrap : std::uint8_t { Repeat, Clamp };

class Texture {
public:
    Texture(Image image, TextureFilter filter = TextureFilter::Mipmapped,
            TextureWrap wrap = TextureWrap::Repeat);

    // Copies `width * height * 4` bytes of RGBA (top row first). Null (with the reason) when the
    // size is not positive or no data is given.
    static std::shared_ptr<Texture> FromRgba(int width, int height, const std::uint8_t* rgba,
                                             std::string* error = nullptr,
                                             TextureFilter filter = TextureFilter::Mipmapped,
                                             TextureWrap wrap = TextureWrap::Repeat);

    const Image& GetImage() const { return image_; }
    void SetImage(Image image);
    TextureFilter Filter() const { return filter_; }
    TextureWrap Wrap() const { return wrap_; }
    std::uint64_t Revision() const { return revision_; }

private:
    Image image_;
    TextureFilter filter_;
    TextureWrap wrap_;
    std::uint64_t revision_ = 1;
};

}  // namespace hw::render
