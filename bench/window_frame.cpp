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

#include "BenchArgs.h"
#include "WindowScene.h"
#include "platform/render/Render.h"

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
using hw::bench::Behind;
using hw::bench::MatchScene;
using hw::bench::Overview;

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
