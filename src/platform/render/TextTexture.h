#pragma once
// Textures of text for name tags, the quick-chat bubble and signs: the built-in font with an
// outline, on an optional rounded panel, with an optional speech-bubble tail.
#include <memory>
#include <string_view>

#include <glm/vec4.hpp>

#include "platform/render/Image.h"
#include "platform/render/Texture.h"

namespace hw::render {

struct TextStyle {
    glm::vec4 textColor{1.0f};
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    int outline = 2;             // pixels; 0 for none
    glm::vec4 panelColor{0.0f};  // transparent: no panel
    int padding = 6;             // pixels around the text inside the panel
    int cornerRadius = 8;        // pixels
    int scale = 4;               // pixels per font unit
    bool bubbleTail = false;     // a tail under the panel pointing down at the speaker
};

class TextTexture {
public:
    static Image RenderImage(std::string_view text, const TextStyle& style);
    static std::shared_ptr<Texture> Make(std::string_view text, const TextStyle& style);
    // The styles the game uses.
    static TextStyle NameTagStyle(const glm::vec4& teamColor);
    static TextStyle BubbleStyle();
};

}  // namespace hw::render
