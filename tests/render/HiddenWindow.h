#pragma once
// The window the drawing tests render into: hidden, no vsync, a fixed size.
#include <memory>
#include <string>

#include "platform/render/Render.h"
#include "scene/models/Showcase.h"
#include "scene/models/ArenaSet.h"
#include "scene/models/CharacterModel.h"
#include "scene/models/CrowdModel.h"
#include "scene/models/Models.h"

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
