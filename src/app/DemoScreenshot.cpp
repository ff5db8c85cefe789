/*
 * Draws a Showcase scene into a hidden window at a fixed time step and saves the final frame, with
 * the short overload passing default options to the long one and printing its error.
 */
#include "app/DemoScreenshot.h"

#include <algorithm>
#include <cstdio>

#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

namespace hw::render {

bool RunDemoScreenshot(int frames, const std::string& png, const ShowcaseOptions& options,
                       std::string* error) {
    std::string why;
    WindowOptions wo;
    wo.title = "Hoopwire showcase";
    wo.width = std::clamp(options.width, 64, 8192);
    wo.height = std::clamp(options.height, 64, 8192);
    wo.hidden = true;
    wo.vsync = false;
    auto window = Window::Open(wo, &why);
    if (!window) {
        if (error) *error = why;
        return false;
    }
    RendererOptions ro;
    ro.msaaSamples = options.msaaSamples;
    ro.shadows = options.shadows;
    auto renderer = Renderer::Create(ro, &why);
    if (!renderer) {
        if (error) *error = why;
        return false;
    }
    Showcase show;
    RenderList list;
    // Zero or a negative count becomes 1, so the loop always reaches a frame to save.
    frames = std::max(frames, 1);
    for (int i = 0; i < frames; ++i) {
        window->PumpEvents();
        const glm::ivec2 size = window->DrawableSize();
        // Time comes from the frame index, not a clock: frame 30 shows 0.5 s however fast the
        // machine draws.
        show.Update(float(i) / 60.0f);
        show.Fill(list, options.view, float(size.x) / float(std::max(size.y, 1)));
        renderer->Draw(list, size);
        // Must precede the swap, which leaves the back buffer undefined; with 3 frames it runs at
        // i = 2.
        if (i + 1 == frames && !renderer->Screenshot(png, error)) return false;
        window->Swap();
    }
    return true;
}

bool RunDemoScreenshot(int frames, const std::string& png) {
    std::string error;
    if (RunDemoScreenshot(frames, png, ShowcaseOptions{}, &error)) return true;
    std::fprintf(stderr, "showcase: %s\n", error.c_str());
    return false;
}

}  // namespace hw::render
