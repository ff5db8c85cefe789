#pragma once
// The window the drawing tests render into: hidden, no vsync, a fixed size.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/Log.h"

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

// A hidden window with a renderer drawing into it, for fixtures that draw a list and read it back.
class HiddenRendererTest : public ::testing::Test {
protected:
    // Skips the test where no window opens and fails it where no renderer can be made; either way
    // renderer_ is left empty, so a SetUp returns when it is.
    void OpenRenderer(glm::ivec2 size, RendererOptions ro) {
        std::string error;
        window_ = OpenHiddenWindow(size, &error);
        if (!window_) GTEST_SKIP() << "no window could be opened: " << error;
        ro.log = &log_;
        renderer_ = Renderer::Create(ro, &error);
        ASSERT_TRUE(renderer_) << error;
    }

    Image DrawAndRead(const RenderList& list, glm::ivec2 size) {
        window_->PumpEvents();
        renderer_->Draw(list, size);
        Image img = renderer_->ReadBackBuffer();
        window_->Swap();
        return img;
    }

    Log log_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace hw::render
