#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context. It can be hidden (screenshots,
// tests); with no display at all SDL's offscreen driver is tried before giving up.
#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

namespace hw::render {

struct WindowOptions {
    std::string title = "Hoopwire";
    int width = 1280;
    int height = 720;
    bool hidden = false;
    bool fullscreen = false;
    bool resizable = true;
    bool vsync = true;
};

struct WindowEvents {
    bool quit = false;     // the user closed the window
    bool resized = false;  // the drawable size changed
};

class Window {
public:
    // Null with the reason in `error` when no window or GL 3.3 core context can be made.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drains the event queue; every event also goes to the hook (the app's input and UI layers
    // get the SDL_Event* there).
    WindowEvents PumpEvents();
    void SetEventHook(std::function<void(const void* sdlEvent)> hook);

    glm::ivec2 Size() const;          // window size in screen units
    glm::ivec2 DrawableSize() const;  // framebuffer pixels
    void SetSize(int width, int height);
    void SetFullscreen(bool on);
    bool IsFullscreen() const;
    void ToggleFullscreen() { SetFullscreen(!IsFullscreen()); }
    // False when the driver refuses (no vsync under Xvfb); harmless.
    bool SetVsync(bool on);
    void Swap();

    void* NativeWindow() const;  // SDL_Window*
    void* GlContext() const;     // SDL_GLContext
    std::string VideoDriver() const;
    std::string GlRendererName() const;

    struct Impl;

private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace hw::render
