/*
 * Holds a CPU image with its sampling settings, and counts image replacements so that a stale
 * upload can be noticed.
 */
#include "platform/render/Texture.h"

#include <cstring>

namespace hw::render {

Texture::Texture(Image image, TextureFilter filter, TextureWrap wrap)
    : image_(std::move(image)), filter_(filter), wrap_(wrap) {}

std::shared_ptr<Texture> Texture::FromRgba(int width, int height, const std::uint8_t* rgba,
                                           std::string* error, TextureFilter filter, TextureWrap wrap) {
    if (width <= 0 || height <= 0 || rgba == nullptr) {
        if (error) *error = "texture needs a positive size and pixel data";
        return nullptr;
    }
    Image img(width, height);
    // The byte count comes from the new image, so `rgba` must hold at least that many; the caller
    // keeps its buffer.
    std::memcpy(img.Bytes().data(), rgba, img.Bytes().size());
    return std::make_shared<Texture>(std::move(img), filter, wrap);
}

void Texture::SetImage(Image image) {
    image_ = std::move(image);
    ++revision_;
}

}  // namespace hw::render
