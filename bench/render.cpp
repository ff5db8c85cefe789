// Renders the showcase in a hidden window and prints frame times; optionally writes the last
// frame as a PNG. Usage:
//   bench_render [--frames N] [--view action|broadcast|lineup] [--shadows 0|1] [--msaa N]
//                [--width W] [--height H] [--screenshot FILE]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchArgs.h"
#include "platform/render/Renderer.h"
#include "scene/models/Showcase.h"
#include "platform/render/Window.h"

namespace {

// Defaults for a run without options; Parse overwrites just the fields whose options are given.
// The width, height, sample count and shadow switch inside show also configure the window and the
// renderer in main.
struct Args {
    int frames = 120;
    hw::render::ShowcaseOptions show;
    std::string screenshot;
};

using hw::bench::ParseInt;

// Reads the arguments as option and value pairs. An unknown option, a rejected value and an option
// with nothing after it all end in the same error: with "--frames 60 --width", the first pair is
// taken, then v is null for "--width" and the parse fails.
bool Parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        int shadows = 1;
        bool ok = v != nullptr;
        if (ok && k == "--frames")
            ok = ParseInt(v, 1, 100000, a.frames);
        else if (ok && k == "--width")
            ok = ParseInt(v, 64, 8192, a.show.width);
        else if (ok && k == "--height")
            ok = ParseInt(v, 64, 8192, a.show.height);
        else if (ok && k == "--msaa")
            ok = ParseInt(v, -1, 16, a.show.msaaSamples);
        else if (ok && k == "--shadows")
            ok = ParseInt(v, 0, 1, shadows), a.show.shadows = shadows == 1;
        else if (ok && k == "--screenshot")
            a.screenshot = v;
        else if (ok && k == "--view") {
            const std::string view = v;
            ok = view == "action" || view == "broadcast" || view == "lineup";
            // An unknown name falls through to Action here, but ok is already false, so Parse
            // fails before the view is used.
            a.show.view = view == "broadcast" ? hw::render::ShowcaseView::Broadcast
                          : view == "lineup"  ? hw::render::ShowcaseView::Lineup
                                              : hw::render::ShowcaseView::Action;
        } else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "bench_render: bad or missing value for '%s'\n", k.c_str());
            return false;
        }
        // Steps over the value; the loop's own increment then reaches the next option.
        ++i;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace hw::render;
    Args args;
    // Exit code 2 means bad arguments; 1 means that the window, the renderer or the PNG failed.
    if (!Parse(argc, argv, args)) return 2;
    std::string error;
    WindowOptions wo;
    wo.width = args.show.width;
    wo.height = args.show.height;
    wo.hidden = true;
    // With vsync on, Swap could wait for the display's refresh and the frame times would measure
    // that wait.
    wo.vsync = false;
    auto window = Window::Open(wo, &error);
    if (!window) {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        return 1;
    }
    RendererOptions ro;
    ro.msaaSamples = args.show.msaaSamples;
    ro.shadows = args.show.shadows;
    auto renderer = Renderer::Create(ro, &error);
    if (!renderer) {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    Showcase show;
    const double buildMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    RenderList list;
    std::vector<double> ms;
    for (int i = 0; i < args.frames; ++i) {
        window->PumpEvents();
        const glm::ivec2 size = window->DrawableSize();
        const auto start = std::chrono::steady_clock::now();
        // Scene time comes from the frame index, not the clock, so frame 60 is at 1.0 s however
        // slowly the machine renders.
        show.Update(float(i) / 60.0f);
        show.Fill(list, args.show.view, float(size.x) / float(size.y));
        renderer->Draw(list, size);
        // Must come before Swap, which leaves the back buffer's contents undefined. Other frames
        // get an empty Image and skip the read.
        const Image sync = i + 1 == args.frames ? renderer->ReadBackBuffer() : Image();  // waits for the GPU
        if (i + 1 == args.frames && !args.screenshot.empty() && !WritePng(sync, args.screenshot, &error)) {
            std::fprintf(stderr, "bench_render: %s\n", error.c_str());
            return 1;
        }
        window->Swap();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // Leaves out the first two frames but keeps at least one: 120 frames give 118 samples, 2 give
    // 1 and 1 gives 1. Parse requires at least one frame, so the subtraction can't wrap.
    std::vector<double> sorted(ms.begin() + std::min<std::size_t>(2, ms.size() - 1), ms.end());
    std::sort(sorted.begin(), sorted.end());
    const FrameStats& st = renderer->Stats();
    // Prints the sample count the renderer reports, since the requested one may be -1.
    std::printf("driver %s, %s, msaa %d, shadows %s, %dx%d\n", window->VideoDriver().c_str(),
                window->GlRendererName().c_str(), renderer->MsaaSamples(), args.show.shadows ? "on" : "off",
                args.show.width, args.show.height);
    // For 118 samples the median is index 59 and p90 is index 106; a single sample serves as both.
    std::printf("showcase build %.1f ms; per frame: median %.2f ms, p90 %.2f ms (%zu frames)\n", buildMs,
                sorted[sorted.size() / 2], sorted[sorted.size() * 9 / 10], sorted.size());
    std::printf("draws %d, triangles %zu, culled %d, shadow casters %d, blob shadows %d\n", st.drawCalls,
                st.triangles, st.culled, st.shadowCasters, st.blobShadows);
    return 0;
}
