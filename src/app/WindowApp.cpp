#include "app/WindowApp.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>

#include "app/Headless.h"
#include "app/Session.h"
#include "app/WorldView.h"
#include "platform/Services.h"
#include "platform/input/Input.h"
#include "platform/render/Render.h"

namespace hw::app {

namespace {

struct Display {
    std::unique_ptr<render::Window> window;
    std::unique_ptr<render::Renderer> renderer;
    std::unique_ptr<render::UiRenderer> ui;
};

Display OpenDisplay(std::string* error) {
    Display d;
    render::WindowOptions wo;
    wo.title = "Hoopwire";
    d.window = render::Window::Open(wo, error);
    if (!d.window) return d;
    d.renderer = render::Renderer::Create(render::RendererOptions{}, error);
    if (d.renderer) d.ui = render::UiRenderer::Create(*d.window, error);
    if (!d.renderer || !d.ui) {
        d.ui.reset();
        d.renderer.reset();
        d.window.reset();
    }
    return d;
}

}  // namespace

int RunWindow(const Options& options) {
    std::string why;
    Display display = OpenDisplay(&why);
    if (!display.window) {
        std::fprintf(stderr, "hoopwire: no window (%s); playing headless\n", why.c_str());
        Options headless = options;
        headless.headless = true;
        return RunHeadless(headless);
    }
    std::string error;
    ClientSession session(options, &error);
    if (!session.ok()) {
        std::fprintf(stderr, "hoopwire: %s\n", error.c_str());
        return 2;
    }
    World& world = session.world();
    auto& sdl = Controls::Install(world).AddSource(std::make_unique<SdlInputSource>());
    render::UiRenderer& ui = *display.ui;
    // The UI takes what lands on its controls; the rest drives the character.
    display.window->SetEventHook([&sdl, &ui](const void* e) {
        const auto& event = *static_cast<const SDL_Event*>(e);
        if (!ui.ProcessEvent(event)) sdl.HandleEvent(event);
    });
    session.Start();

    WorldView view;
    render::RenderList list;
    // A screenshot run is reproducible: fixed frames of 1/60 s, whatever the machine's speed.
    const bool fixedFrames = options.frames > 0;
    auto last = std::chrono::steady_clock::now();
    int frame = 0;
    int exitCode = 0;
    for (;;) {
        const render::WindowEvents ev = display.window->PumpEvents();
        if (ev.quit) break;
        const auto now = std::chrono::steady_clock::now();
        const float dt = fixedFrames ? 1.f / 60.f : std::chrono::duration<float>(now - last).count();
        last = now;
        if (!session.Frame(dt)) {
            exitCode = session.exitCode();
            if (!fixedFrames) break;
        }
        const glm::ivec2 size = display.window->DrawableSize();
        view.Update(world, dt);
        view.Fill(world, list, static_cast<float>(size.x) / static_cast<float>(std::max(size.y, 1)));
        display.renderer->Draw(list, size);
        const glm::ivec2 screen = display.window->Size();
        world.screen().width = screen.x;
        world.screen().height = screen.y;
        ui.Draw(Services::Of(world).ui(), glm::vec2(screen), dt);
        ++frame;
        if (fixedFrames && frame >= options.frames) {
            if (!options.screenshot.empty() && !display.renderer->Screenshot(options.screenshot, &error)) {
                std::fprintf(stderr, "hoopwire: %s\n", error.c_str());
                exitCode = 1;
            }
            break;
        }
        display.window->Swap();
        if (world.application().quitRequested) break;
    }
    session.Leave();
    return exitCode;
}

}  // namespace hw::app
