#include "app/WindowApp.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <time.h>
#include <unistd.h>
#include <optional>
#include <utility>
#include <random>

#include "app/Headless.h"
#include "app/Session.h"
#include "app/WorldView.h"
#include "frontend/Options.h"
#include "frontend/Settings.h"
#include "frontend/UIGameMenu.h"
#include "platform/Services.h"
#include "platform/audio/OpenAlOutput.h"
#include "platform/http/CurlHttpBackend.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInputSource.h"
#include "platform/render/ImageCache.h"
#include "platform/render/QualityControl.h"
#include "platform/render/Render.h"
#include "platform/render/SceneCamera.h"
#include "presentation/WorldLabels.h"
#include "scene/models/Models.h"

// Sections: [display] [devices] [touch overlay] [the loop]

namespace hw::app {

namespace {

// -----------------------------------------------------------------------------------[display]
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

// -----------------------------------------------------------------------------------[devices]
// The cursor is captured while the game looks with the mouse and free at the menus.
void ApplyCursor(const Screen& screen, bool& captured) {
    if (screen.cursorLocked == captured) return;
    captured = screen.cursorLocked;
    SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
}

// Pads plugged in before the start announce themselves once the subsystem is up.
void OpenGamepads(World& world) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        world.log().Warning(std::string("no game controllers: ") + SDL_GetError());
}

void WireApplication(World& world) {
    world.application().openURL = [&world](const std::string& url) {
        if (SDL_OpenURL(url.c_str()) != 0)
            world.log().Warning("could not open " + url + ": " + SDL_GetError());
    };
    world.application().setClipboard = [&world](const std::string& text) {
        if (SDL_SetClipboardText(text.c_str()) != 0)
            world.log().Warning(std::string("could not copy to the clipboard: ") + SDL_GetError());
    };
}

// The kernel's note of when this process started, in milliseconds of the boot clock (to its
// tick, 10 ms at most); negative when it cannot be read.
double LaunchedAtMs() {
    std::ifstream in("/proc/self/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The start time is the 22nd field; the second, the command's name, is in parentheses and may
    // hold spaces, so count from its end (the space there starts the third).
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::size_t at = close + 1;
    for (int field = 3; field < 22 && at != std::string::npos; ++field) at = stat.find(' ', at + 1);
    if (at == std::string::npos) return -1.0;
    const double ticks = std::strtod(stat.c_str() + at + 1, nullptr);
    const long hz = sysconf(_SC_CLK_TCK);
    return hz > 0 ? ticks * 1000.0 / double(hz) : -1.0;
}

double ClockMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Once a frame is on the screen (`what`: the first one, the first with the arena): how long
// after the launch, and when on the monotonic clock, so a launcher that noted the time it
// started us can take the difference exactly.
void ReportPresented(const char* what) {
    const double monotonic = ClockMs(CLOCK_MONOTONIC);
    const double launched = LaunchedAtMs();
    const double after = launched < 0.0 ? -1.0 : ClockMs(CLOCK_BOOTTIME) - launched;
    std::fprintf(stderr, "hoopwire: %s presented %.0f ms after launch (monotonic %.3f ms)\n", what, after,
                 monotonic);
}

// -----------------------------------------------------------------------------[touch overlay]
// The on-screen controls drawn where the touch rig has them: a ring per control, a filled disc
// while a finger holds it (the joystick's knob follows the stick). Shown once touch is in use.
class TouchOverlay {
public:
    void Update(UiModel& ui, const TouchControls& touch, bool shown, glm::vec2 screen) {
        if (!panel_ || !ui.Find("TouchHUD")) Build(ui, touch);
        panel_->SetActive(shown);
        if (!shown) return;
        const float scale = ui.Frame(ui.root(), screen).scale.x;
        if (scale <= 0.0f) return;
        std::size_t i = 0;
        for (const TouchControl& c : touch.controls()) {
            if (i >= rings_.size()) break;
            const std::optional<Vec2> at = touch.MarkerPosition(c.name);
            if (!at) continue;
            const glm::vec2 centre(at->x, screen.y - at->y);  // the rig counts y down
            const float size = 2.0f * c.radius * c.scale / scale;
            Image& ring = *rings_[i];
            ring.rect.sizeDelta = {size, size};
            ui.SetScreenPosition(ring, centre, screen);
            Image& knob = *knobs_[i];
            knob.SetActive(c.held());
            const glm::vec2 offset = c.kind == TouchControlKind::Joystick
                                         ? glm::vec2(c.stick.x, c.stick.y) * (c.radius * c.scale)
                                         : glm::vec2(0.0f);
            knob.rect.sizeDelta = {size * 0.45f, size * 0.45f};
            ui.SetScreenPosition(knob, centre + offset, screen);
            ++i;
        }
    }

private:
    void Build(UiModel& ui, const TouchControls& touch) {
        rings_.clear();
        knobs_.clear();
        Panel& panel = ui.Create<Panel>("TouchHUD");
        panel.rect = RectTransform::Stretch();
        panel_ = &panel;
        for (const TouchControl& c : touch.controls()) {
            Image& ring = ui.Create<Image>(c.name + "Ring", &panel);
            ring.sprite = "ring";
            ring.color = Color(1.0f, 1.0f, 1.0f, 0.45f);
            ring.raycastTarget = false;  // the rig reads the fingers itself
            Image& knob = ui.Create<Image>(c.name + "Knob", &panel);
            knob.sprite = "circle";
            knob.color = Color(1.0f, 1.0f, 1.0f, 0.35f);
            knob.raycastTarget = false;
            rings_.push_back(&ring);
            knobs_.push_back(&knob);
        }
    }

    Panel* panel_ = nullptr;
    std::vector<Image*> rings_, knobs_;
};

bool IsTouchEvent(const SDL_Event& e) {
    return e.type == SDL_FINGERDOWN || e.type == SDL_FINGERMOTION || e.type == SDL_FINGERUP;
}

// A match shows (the menu panel is hidden) on this client.
bool MatchShown(ClientSession& session) {
    const UIGameMenu* menu = session.menu();
    return menu && menu->PanelGroup && !menu->PanelGroup->activeSelf();
}

}  // namespace

// ----------------------------------------------------------------------------------[the loop]
int RunWindow(const Options& options) {
    // The models' built textures are read from here after the first run.
    render::ImageCache::Shared().SetFolder(render::ImageCache::DefaultFolder());
    // The arena's meshes and textures are built while the window and session start; the first
    // frame shows the menu without them.
    std::future<std::unique_ptr<WorldView>> viewBuilt =
        std::async(std::launch::async, [] { return std::make_unique<WorldView>(); });
    std::string why;
    Display display = OpenDisplay(&why);
    // Without a display the window could only draw off-screen, unseen, until killed; a run of a
    // set number of frames (a screenshot) is what the off-screen window is for.
    const bool offscreen = display.window && display.window->VideoDriver() == "offscreen";
    if (options.frames == 0 && (!display.window || offscreen)) {
        std::fprintf(stderr,
                     "hoopwire: no display to open a window on (%s); hoopwire --headless plays without one, "
                     "--frames N --screenshot FILE draws off-screen\n",
                     offscreen ? "only the off-screen video driver started" : why.c_str());
        return 1;
    }
    if (!display.window) {
        std::fprintf(stderr, "hoopwire: no window (%s); playing headless\n", why.c_str());
        Options headless = options;
        headless.headless = true;
        return RunHeadless(headless);
    }
    // A player's game draws differently every run (nicknames, room codes); a screenshot run and
    // an explicit --seed stay reproducible.
    Options played = options;
    if (!options.seedGiven && options.frames == 0) played.seed = std::random_device{}();
    std::string error;
    // The window plays its sound on the system's device unless muted.
    AudioDeviceOpener device;
    if (!options.mute) device = OpenOpenAlOutput;
    ClientSession session(played, &error, /*window=*/true, MakeCurlHttpBackend(), device);
    if (!session.ok()) {
        std::fprintf(stderr, "hoopwire: %s\n", error.c_str());
        return 2;
    }
    World& world = session.world();
    WireApplication(world);
    OpenGamepads(world);
    Controls& controls = Controls::Install(world);
    auto& sdl = controls.AddSource(std::make_unique<SdlInputSource>());
    auto& touch = controls.AddSource(std::make_unique<TouchControls>());
    const hw::Options* build = world.FindObjectOfType<hw::Options>(true);
    bool touchUsed = build && !build->IsPC;
    touch.SetEnabled(touchUsed);
    render::UiRenderer& ui = *display.ui;
    // The UI takes what lands on its controls; the rest drives the character. A finger turns the
    // on-screen controls on.
    display.window->SetEventHook([&sdl, &ui, &touch, &touchUsed](const void* e) {
        const auto& event = *static_cast<const SDL_Event*>(e);
        if (IsTouchEvent(event) && !touchUsed) {
            touchUsed = true;
            touch.SetEnabled(true);
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            sdl.ReleaseAll();
        if (!ui.ProcessEvent(event)) sdl.HandleEvent(event);
    });
    const glm::ivec2 initial = display.window->Size();
    world.screen().width = initial.x;
    world.screen().height = initial.y;
    session.Start();
    // As if its button on the start panel had been pressed.
    const char* opener = options.screen == "profile" ? "ProfileButton"
                         : options.screen == "ad"    ? "WatchAdButton"
                                                     : nullptr;
    if (opener)
        if (Button* open = Services::Of(world).ui().Find<Button>(opener)) open->onClick.Invoke();

    std::unique_ptr<WorldView> view;
    float unseen = 0.0f;  // frame time that passed before the view was there to animate
    bool arenaShown = false;
    TouchOverlay overlay;
    WorldLabels labels;
    render::RenderList list;
    bool captured = false;
    std::future<std::string> screenshot;
    // A screenshot run is reproducible: fixed frames of 1/60 s, whatever the machine's speed.
    const bool fixedFrames = options.frames > 0;
    render::QualityControl quality(!fixedFrames);
    std::optional<render::QualityLevel> qualityGiven;
    const std::pair<const char*, render::QualityLevel> kLevels[] = {{"auto", render::QualityLevel::Auto},
                                                                    {"low", render::QualityLevel::Low},
                                                                    {"medium", render::QualityLevel::Medium},
                                                                    {"high", render::QualityLevel::High}};
    for (const auto& [name, level] : kLevels)
        if (options.quality == name) qualityGiven = level;
    auto last = std::chrono::steady_clock::now();
    int frame = 0;
    int exitCode = 0;
    for (;;) {
        const render::WindowEvents ev = display.window->PumpEvents();
        if (ev.quit) break;
        const auto now = std::chrono::steady_clock::now();
        const float dt = fixedFrames ? 1.f / 60.f : std::chrono::duration<float>(now - last).count();
        const glm::ivec2 screen = display.window->Size();
        world.screen().width = screen.x;
        world.screen().height = screen.y;
        // The window has a mouse: the touch layout editor lets it drag like a finger (a new
        // editor comes with every scene).
        if (Settings* editor = world.FindObjectOfType<Settings>(true)) editor->mouseDrags = true;
        session.Frame(dt);
        ApplyCursor(world.screen(), captured);
        const glm::ivec2 size = display.window->DrawableSize();
        const hw::Options* o = world.FindObjectOfType<hw::Options>(true);
        if (o) display.renderer->SetShadows(o->shadowsOn);
        // The frame time the scale rule reads is the whole loop's, start to start.
        quality.Frame(*display.renderer, qualityGiven.value_or(o ? o->quality : render::QualityLevel::Auto),
                      std::chrono::duration<float, std::milli>(now - last).count());
        // A run of set frames waits for the arena at its second frame, so its pictures never
        // depend on how fast the arena was built.
        if (!view && frame > 0 &&
            (fixedFrames || viewBuilt.wait_for(std::chrono::seconds(0)) == std::future_status::ready))
            view = viewBuilt.get();
        last = now;
        if (view) {
            view->Update(world, unseen + dt);
            unseen = 0.0f;
            view->Fill(world, list, static_cast<float>(size.x) / static_cast<float>(std::max(size.y, 1)));
            display.renderer->Draw(list, size);
        } else {
            unseen += dt;
            display.renderer->DrawBlank(render::ArenaLighting().clearColor, size);
        }
        UiModel& model = Services::Of(world).ui();
        overlay.Update(model, touch, touchUsed && MatchShown(session), glm::vec2(screen));
        const GameObject* eye = WorldView::followsCharacter(world) ? world.Find("MainCamera") : nullptr;
        labels.Update(world, model, eye ? eye->GetComponent<SceneCamera>() : nullptr, MatchShown(session),
                      glm::vec2(screen));
        ui.Draw(model, glm::vec2(screen), dt);
        ++frame;
        const bool last = fixedFrames && frame >= options.frames;
        // Read before the swap leaves the back buffer undefined; written while the session winds down.
        if (last && !options.screenshot.empty()) screenshot = display.renderer->ScreenshotAsync(options.screenshot);
        display.window->Swap();
        if (options.timeFirstFrame && (frame == 1 || (view && !arenaShown))) {
            glFinish();  // what a driver still queues after the swap is on the screen too
            if (frame == 1) ReportPresented("first frame");
            if (view) ReportPresented("first frame with the arena");
        }
        arenaShown = view != nullptr;
        if (last || world.application().quitRequested) break;
    }
    session.Leave();
    if (screenshot.valid()) {
        if (const std::string failed = screenshot.get(); !failed.empty()) {
            std::fprintf(stderr, "hoopwire: %s\n", failed.c_str());
            exitCode = 1;
        }
    }
    return exitCode;
}

}  // namespace hw::app
