#pragma once
// Draws a RenderList with OpenGL 3.3 core into the current context's window. Draw() leaves the
// finished scene in the back buffer, so the app can draw its UI over it before swapping.
#include <cstddef>
#include <future>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "platform/render/Image.h"
#include "platform/render/RenderQuality.h"
#include "platform/render/RenderList.h"

namespace hw {
class Log;
}

namespace hw::render {

struct RendererOptions {
    // Multisampling: clamped to what the driver offers, 0 for none; -1 picks 4 on a GPU and none
    // on a software rasteriser (llvmpipe shades every sample, which costs seconds a frame).
    int msaaSamples = -1;
    bool smoothEdges = true;  // a post-process edge blur where there is no multisampling
    bool shadows = false;     // real shadow mapping for the sun (blob shadows are always drawn)
    int shadowMapSize = 2048;
    float vignette = 0.35f;  // darkening of the corners, 0 for none
    Log* log = nullptr;      // diagnostics (bad meshes); stderr when null
};

struct FrameStats {
    int drawCalls = 0;
    std::size_t triangles = 0;
    int culled = 0;   // items outside the view
    int skipped = 0;  // items without a valid mesh or material
    int shadowCasters = 0;
    int blobShadows = 0;
};

class Renderer {
public:
    // Needs a current OpenGL 3.3 core context (a Window). Null with the reason on failure.
    static std::unique_ptr<Renderer> Create(const RendererOptions& options, std::string* error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // What the quality level draws, and the scale it starts at.
    void SetQuality(const QualitySettings& quality);
    const QualitySettings& Quality() const;
    // Scene pixels per window pixel each way (0.25 to 1); the final pass stretches the scene
    // over the window, and what is drawn after Draw() (the HUD) stays at full size.
    void SetRenderScale(float scale);
    float RenderScale() const;
    void SetShadows(bool on);
    bool Shadows() const;
    int MsaaSamples() const;  // what the driver gave
    bool SoftwareRasteriser() const;

    // Renders the list to the default framebuffer at `framebufferSize` pixels.
    void Draw(const RenderList& list, glm::ivec2 framebufferSize);
    // The default framebuffer in one colour: a frame drawn before the scene is ready, which
    // builds no program.
    void DrawBlank(const glm::vec3& color, glm::ivec2 framebufferSize);
    // The back buffer as drawn so far this frame (call before the swap).
    Image ReadBackBuffer() const;
    // Writes the back buffer as a PNG; false with the reason on failure.
    bool Screenshot(const std::string& path, std::string* error = nullptr) const;
    // Reads the back buffer now and encodes and writes the PNG on a thread of its own; the
    // future gives an empty string once written, else the reason.
    std::future<std::string> ScreenshotAsync(const std::string& path) const;
    const FrameStats& Stats() const;

private:
    struct Impl;
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace hw::render
