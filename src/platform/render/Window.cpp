/*
 * Creates an SDL window with an OpenGL context and runs the calls made on it. Window::Open is the
 * way in: it starts SDL video, asks for the context attributes, makes the window and then the
 * context, checks the GL version and sets the swap interval, in that order. A failure before the
 * last step gives null and a reason. The handles live in Impl, whose destructor undoes whatever
 * was reached. PumpEvents then boils the event queue down to two flags and hands the raw events to
 * the hook.
 */
#include "platform/render/Window.h"

#include <algorithm>
#include <cstdlib>

#include <SDL.h>
#include <epoxy/gl.h>

namespace hw::render {

// Create one only after InitVideo has succeeded, because the destructor gives back one reference
// to the video subsystem. CreateWindow's early returns rely on it to clean up a half-built window.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool fullscreen = false;
    std::function<void(const void*)> hook;

    ~Impl() {
        // The context goes before its window, and both before the video subsystem they depend on.
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The last SDL user also shuts SDL down, so its helpers (D-Bus) release what they hold.
        if (SDL_WasInit(0) == 0) SDL_Quit();
    }
};

namespace {

// SDL reads these values when it creates the window and the context, so they must be set before
// either exists.
void RequestCoreContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // The renderer draws into its own multisampled target; the window needs none.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
}

// Starts SDL video with the default driver, or the offscreen one (EGL, no display) when no
// display opens and the user named no driver.
bool InitVideo(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    why = SDL_GetError();
    // A driver named by the user is not overridden: the first error stands as the reason.
    if (std::getenv("SDL_VIDEODRIVER") != nullptr) return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!ok) why += std::string("; offscreen driver: ") + SDL_GetError();
    // Cleared on success and failure alike, so the override lasts for this one start only.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return ok;
}

std::unique_ptr<Window::Impl> CreateWindow(const WindowOptions& o, std::string& why) {
    auto impl = std::make_unique<Window::Impl>();
    RequestCoreContext();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Sizes below 64 are raised, so a request for 0 by 720 opens 64 by 720.
    impl->window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(o.width, 64), std::max(o.height, 64), flags);
    if (!impl->window) {
        why = std::string("cannot create window: ") + SDL_GetError();
        return nullptr;
    }
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context) {
        why = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    // epoxy packs the version as major times ten plus minor, so 3.3 reads 33 and 4.6 reads 46. It
    // needs a current context, which SDL_GL_CreateContext has just provided.
    if (epoxy_gl_version() < 33) {
        why = "OpenGL 3.3 or newer is needed, the driver gives " + std::to_string(epoxy_gl_version());
        return nullptr;
    }
    impl->fullscreen = o.fullscreen;
    return impl;
}

}  // namespace

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
    std::string why;
    if (!InitVideo(why)) {
        if (error) *error = "no display could be opened (" + why + ")";
        return nullptr;
    }
    auto impl = CreateWindow(options, why);
    if (!impl) {
        if (error) *error = why;
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window(std::move(impl)));
    // The result is dropped on purpose: a window without vsync is still usable.
    w->SetVsync(options.vsync);
    return w;
}

// Flags add up over the whole queue, so three size changes in one pump give a single resized.
WindowEvents Window::PumpEvents() {
    WindowEvents out;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The hook runs before the filtering below and sees events of other windows too. The
        // pointer refers to a local, so it must not be kept after the call.
        if (impl_->hook) impl_->hook(&e);
        if (e.type == SDL_QUIT) out.quit = true;
        if (e.type == SDL_WINDOWEVENT && SDL_GetWindowID(impl_->window) == e.window.windowID) {
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) out.resized = true;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) out.quit = true;
        }
    }
    return out;
}

void Window::SetEventHook(std::function<void(const void*)> hook) {
    impl_->hook = std::move(hook);
}

glm::ivec2 Window::Size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    return {w, h};
}

// Can exceed Size on a high-DPI display: 1280 by 720 at a scale of 2 gives 2560 by 1440.
glm::ivec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return {w, h};
}

void Window::SetSize(int width, int height) {
    SDL_SetWindowSize(impl_->window, std::max(width, 64), std::max(height, 64));
}

void Window::SetFullscreen(bool on) {
    // The flag follows SDL's answer, so after a refused switch ToggleFullscreen tries the same
    // direction again.
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
        impl_->fullscreen = on;
}

bool Window::IsFullscreen() const {
    return impl_->fullscreen;
}

bool Window::SetVsync(bool on) {
    return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

void Window::Swap() {
    SDL_GL_SwapWindow(impl_->window);
}

void* Window::NativeWindow() const {
    return impl_->window;
}
void* Window::GlContext() const {
    return impl_->context;
}

std::string Window::VideoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    // SDL returns null when no video driver is running, and a std::string must not be built from
    // null.
    return d ? d : "";
}

std::string Window::GlRendererName() const {
    const GLubyte* r = glGetString(GL_RENDERER);
    return r ? reinterpret_cast<const char*>(r) : "";
}

}  // namespace hw::render
