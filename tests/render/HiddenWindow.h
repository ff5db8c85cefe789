#pragma once
// The window the drawing tests render into: hidden, no vsync, a fixed size.
#include <memory>
#include <string>

#include "platform/render/Render.h"

namespace hw::render {

inline std::unique_ptr<Window> OpenHiddenWindow(glm::ivec2 size, std::string* error) {
    WindowOptions o;
    o.width = size.x;
    o.height = size.y;
    o.hidden = true;
    o.vsync = false;
    return Window::Open(o, error);
}

}  // namespace hw::render
