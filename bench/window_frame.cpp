// Frame time of the game window's scene: the arena with its crowd, six characters and the ball,
// seen from the menu's overview and from behind a character as in a match. Renders each case
// for N frames in a hidden window and prints the median ms per frame by view and option.
// Usage:
//   bench_window_frame [--frames N] [--view overview|follow|low|all] [--shadows 0|1|both]
//                      [--crowd 0|1|both] [--width W] [--height H] [--shadow-size S]
//                      [--screenshot PREFIX]   (writes PREFIX-<case>.png of each case's last frame)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <glm/gtc/matrix_transform.hpp>

#include "BenchArgs.h"
#include "platform/render/Render.h"
#include "scene/models/ArenaSet.h"
#include "scene/models/CharacterModel.h"
#include "scene/models/Models.h"

namespace {

using namespace hw::render;

struct Args {
    int frames = 30;
    int width = 1280, height = 720;
    int shadowSize = 0;  // 0: the renderer's default
    std::vector<std::string> views{"overview", "follow", "low"};
    std::vector<int> shadows{1, 0};
    std::vector<int> crowd{1, 0};
    std::string screenshot;
};

using hw::bench::ParseInt;

bool ParseSwitch(const std::string& v, std::vector<int>& out) {
    if (v == "both")
        out = {1, 0};
    else if (v == "0" || v == "1")
        out = {v == "1" ? 1 : 0};
    else
        return false;
    return true;
}

bool Parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = v != nullptr;
        if (ok && k == "--frames")
            ok = ParseInt(v, 3, 100000, a.frames);
        else if (ok && k == "--width")
            ok = ParseInt(v, 16, 8192, a.width);
        else if (ok && k == "--height")
            ok = ParseInt(v, 16, 8192, a.height);
        else if (ok && k == "--shadow-size")
            ok = ParseInt(v, 256, 8192, a.shadowSize);
        else if (ok && k == "--shadows")
            ok = ParseSwitch(v, a.shadows);
        else if (ok && k == "--crowd")
            ok = ParseSwitch(v, a.crowd);
        else if (ok && k == "--screenshot")
            a.screenshot = v;
        else if (ok && k == "--view") {
            const std::string view = v;
            ok = view == "overview" || view == "follow" || view == "low" || view == "all";
            a.views =
                view == "all" ? std::vector<std::string>{"overview", "follow", "low"} : std::vector{view};
        } else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "bench_window_frame: bad or missing value for '%s'\n", k.c_str());
            return false;
        }
        ++i;
    }
    return true;
}

// The menu's camera: the whole court from above the south stands.
Camera Overview(float aspect) {
    Camera c;
    c.aspect = aspect;
    c.nearClip = 0.3f;
    c.farClip = 220.f;
    c.fieldOfView = 58.f;
    c.position = {0.f, 17.f, -27.5f};
    c.LookAt({0.f, 0.f, 1.5f});
    return c;
}

// A match's cameras behind the local character, who runs at Blue's hoop from the centre line:
// "follow" looks down at the court ahead as the game's rig does, "low" looks level at the far
// stands from the bot camera's holder (2.1 m up, 3.5 m back).
Camera Behind(float aspect, const glm::vec3& character, bool low) {
    Camera c;
    c.aspect = aspect;
    c.nearClip = 0.3f;
    c.farClip = 220.f;
    c.fieldOfView = 55.f;
    c.position = character + (low ? glm::vec3(-3.5f, 2.1f, 0.f) : glm::vec3(-4.5f, 4.5f, 0.f));
    c.LookAt(character + (low ? glm::vec3(6.f, 1.f, 0.f) : glm::vec3(5.f, -1.f, 0.f)));
    return c;
}

// Six characters in team colours spread over Blue's half, and the ball in the runner's hands.
class MatchScene {
public:
    MatchScene() : ball_(BuildBall()) {
        const glm::vec3 spots[] = {{2, 0, -1}, {9, 0, 4}, {12, 0, -6}, {16, 0, 1}, {20, 0, -3}, {23, 0, 5}};
        for (int i = 0; i < 6; ++i) {
            auto m = std::make_unique<CharacterModel>();
            CharacterLooks looks;
            looks.jerseyColor =
                i % 2 ? glm::vec4(0.85f, 0.15f, 0.15f, 1.f) : glm::vec4(0.15f, 0.35f, 0.9f, 1.f);
            looks.jerseyNumber = 3 + i;
            looks.hairStyle = i % 4;
            looks.skinColor =
                CharacterModel::SkinColors()[std::size_t(i) % CharacterModel::SkinColors().size()];
            m->SetLooks(looks);
            const float yaw = i == 0 ? 90.f : 270.f - float(i) * 20.f;
            places_.push_back(TRS(spots[i], glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0))));
            characters_.push_back(std::move(m));
        }
        arena_.SetScore(12, 9);
    }

    glm::vec3 Runner() const { return glm::vec3(places_[0][3]); }

    void Fill(RenderList& list, const Camera& camera, bool crowd, float time) {
        list.Clear();
        list.camera = camera;
        list.lighting = ArenaLighting();
        list.time = time;
        arena_.crowd().SetCheerAmount(0.5f + 0.5f * std::sin(time));
        arena_.Emit(list, crowd);
        for (std::size_t i = 0; i < characters_.size(); ++i) characters_[i]->Emit(list, places_[i]);
        ball_.Emit(list, glm::translate(glm::mat4(1.f), Runner() + glm::vec3(0.4f, 1.1f, 0.3f)));
    }

private:
    ArenaSet arena_;
    Model ball_;
    std::vector<std::unique_ptr<CharacterModel>> characters_;
    std::vector<glm::mat4> places_;
};

// Process CPU time (all threads) in ms: a software rasteriser's work, whatever else the shared
// machine runs at the same time.
double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct Result {
    double median = 0, p90 = 0, cpu = 0;
    FrameStats stats;
};

Result RunCase(Window& window, Renderer& renderer, MatchScene& scene, const std::string& view, bool crowd,
               int frames, const std::string& screenshot) {
    RenderList list;
    std::vector<double> ms;
    double cpuStart = 0;
    for (int i = 0; i < frames; ++i) {
        if (i == 2) cpuStart = CpuMs();
        window.PumpEvents();
        const glm::ivec2 size = window.DrawableSize();
        const float aspect = float(size.x) / float(std::max(size.y, 1));
        const auto start = std::chrono::steady_clock::now();
        const Camera cam =
            view == "overview" ? Overview(aspect) : Behind(aspect, scene.Runner(), view == "low");
        scene.Fill(list, cam, crowd, float(i) / 60.f);
        renderer.Draw(list, size);
        if (i + 1 == frames && !screenshot.empty()) {
            std::string error;
            if (!renderer.Screenshot(screenshot, &error))
                std::fprintf(stderr, "bench_window_frame: %s\n", error.c_str());
        }
        window.Swap();  // a software rasteriser finishes the frame before it presents it
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // The first frames upload meshes and textures.
    std::vector<double> sorted(ms.begin() + 2, ms.end());
    std::sort(sorted.begin(), sorted.end());
    const double cpu = (CpuMs() - cpuStart) / double(frames - 2);
    return {sorted[sorted.size() / 2], sorted[sorted.size() * 9 / 10], cpu, renderer.Stats()};
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!Parse(argc, argv, args)) return 2;
    std::string error;
    WindowOptions wo;
    wo.width = args.width;
    wo.height = args.height;
    wo.hidden = true;
    wo.vsync = false;
    auto window = Window::Open(wo, &error);
    if (!window) {
        std::fprintf(stderr, "bench_window_frame: %s\n", error.c_str());
        return 1;
    }
    RendererOptions ro;  // the game window's defaults
    if (args.shadowSize > 0) ro.shadowMapSize = args.shadowSize;
    auto renderer = Renderer::Create(ro, &error);
    if (!renderer) {
        std::fprintf(stderr, "bench_window_frame: %s\n", error.c_str());
        return 1;
    }
    MatchScene scene;
    std::printf("%s, msaa %d, %dx%d, %d frames a case\n", window->GlRendererName().c_str(),
                renderer->MsaaSamples(), args.width, args.height, args.frames);
    std::printf("%-9s %-7s %-5s %9s %9s %10s %6s %9s %7s %8s\n", "view", "shadows", "crowd", "median", "p90",
                "cpu/frame", "draws", "triangles", "culled", "casters");
    for (const std::string& view : args.views)
        for (int shadows : args.shadows)
            for (int crowd : args.crowd) {
                renderer->SetShadows(shadows == 1);
                const std::string shot = args.screenshot.empty()
                                             ? std::string()
                                             : args.screenshot + "-" + view + "-s" + std::to_string(shadows) +
                                                   "-c" + std::to_string(crowd) + ".png";
                const Result r = RunCase(*window, *renderer, scene, view, crowd == 1, args.frames, shot);
                std::printf("%-9s %-7s %-5s %6.1f ms %6.1f ms %7.0f ms %6d %9zu %7d %8d\n", view.c_str(),
                            shadows ? "on" : "off", crowd ? "on" : "off", r.median, r.p90, r.cpu,
                            r.stats.drawCalls, r.stats.triangles, r.stats.culled, r.stats.shadowCasters);
                std::fflush(stdout);
            }
    return 0;
}
