// How soon the game window shows and how fast it draws, at 1280x720 by default:
//  - time to first frame: launches of `hoopwire --frames 1 --time-first-frame` (start menu at
//    1280x720, no screenshot), timed from the launch to the first presented frame (the game says
//    when) and to the process's exit, with an empty cache (textures and driver programs) and
//    with the cache a first run left, beside the launch of a bare window that clears and presents;
//    and in this process the window, renderer and first drawn match frame;
//  - frame time at each quality level (auto after its scale has settled) from the match camera
//    and the menu's overview, beside a bare full-screen clear-and-present of the same size, and
//    the CPU time a frame takes on this thread and on the rasteriser's threads.
// Run it on the software rasteriser as players without a GPU would:
//   LP_NUM_THREADS=4 xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/bench_window_speed
// Usage: bench_window_speed [--frames N] [--launches N] [--width W] [--height H] [--game PATH]
//                           [--only QUALITY/VIEW] (e.g. auto/match: one row, to profile it)
// (it runs itself with --bare-first-frame for the launch of a bare window, the reference)
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <epoxy/gl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchArgs.h"
#include "WindowScene.h"
#include "platform/render/QualityControl.h"

extern char** environ;

namespace {

using namespace hw::render;
using Clock = std::chrono::steady_clock;

struct Args {
    int frames = 120;
    int launches = 5;
    int width = 1280, height = 720;
    std::string game;
    std::string only;  // "quality/view" as the table names them, lower case; empty for all
};

bool Parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = v != nullptr;
        if (ok && k == "--frames")
            ok = hw::bench::ParseInt(v, 10, 100000, a.frames);
        else if (ok && k == "--launches")
            ok = hw::bench::ParseInt(v, 0, 100, a.launches);
        else if (ok && k == "--width")
            ok = hw::bench::ParseInt(v, 16, 8192, a.width);
        else if (ok && k == "--height")
            ok = hw::bench::ParseInt(v, 16, 8192, a.height);
        else if (ok && k == "--game")
            a.game = v;
        else if (ok && k == "--only")
            a.only = v;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "bench_window_speed: bad or missing value for '%s'\n", k.c_str());
            return false;
        }
        ++i;
    }
    return true;
}

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---------------------------------------------------------------------------- first frame
struct LaunchTimes {
    double firstFrame = -1.0;  // launch to the first presented frame, as the game reports it
    double exit = -1.0;        // launch to the process's exit
};

double MonotonicMs() {
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// One run of `argvs` with the cache at `cache`; negative times when it failed. The program says
// on which monotonic millisecond its first frame was on the screen.
LaunchTimes Launch(std::vector<std::string> argvs, const std::string& cache) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_CACHE_HOME=", 0) != 0) env.emplace_back(*e);
    env.push_back("XDG_CACHE_HOME=" + cache);
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<char*> argvp;
    for (auto& s : argvs) argvp.push_back(s.data());
    argvp.push_back(nullptr);
    int err[2];
    if (pipe(err) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    posix_spawn_file_actions_addclose(&fa, err[0]);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argvp[0], &fa, nullptr, argvp.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(err[1]);
    if (rc != 0) {
        close(err[0]);
        return {};
    }
    std::string said;
    char buf[4096];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said.append(buf, std::size_t(n));
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    LaunchTimes t;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return t;
    t.exit = Ms(start);
    // steady_clock is the monotonic clock the game reads.
    const auto at = said.find("(monotonic ");
    if (at != std::string::npos) {
        t.firstFrame = std::strtod(said.c_str() + at + 11, nullptr) -
                       std::chrono::duration<double, std::milli>(start.time_since_epoch()).count();
    }
    return t;
}

// The reference: this program started again only to open a window of the game's size, clear it
// and present it.
int BareFirstFrame() {
    std::string error;
    WindowOptions wo;
    wo.vsync = false;
    auto window = Window::Open(wo, &error);
    if (!window) {
        std::fprintf(stderr, "bench_window_speed: %s\n", error.c_str());
        return 1;
    }
    const glm::ivec2 size = window->DrawableSize();
    glViewport(0, 0, size.x, size.y);
    glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window->Swap();
    glFinish();
    std::fprintf(stderr, "presented (monotonic %.3f ms)\n", MonotonicMs());
    return 0;
}

void FirstFrameLaunches(const Args& a, const std::string& game, const std::string& self) {
    if (a.launches == 0) return;
    if (!std::filesystem::exists(game)) {
        std::printf("first frame: no game at %s (--game PATH)\n", game.c_str());
        return;
    }
    char tmpl[] = "/tmp/hoopwire-bench-cacheXXXXXX";
    const char* root = mkdtemp(tmpl);
    if (!root) return;
    std::vector<double> coldFirst, coldExit, warmFirst, warmExit, bare;
    bool failed = false;
    // The game's window is 1280x720.
    const std::vector<std::string> run{game, "--frames", "1", "--time-first-frame", "--mute"};
    for (int i = 0; i < a.launches; ++i) {
        const std::string fresh = std::string(root) + "/cold" + std::to_string(i);
        const LaunchTimes cold = Launch(run, fresh);
        const LaunchTimes warm = Launch(run, fresh);  // the cache the cold run left
        const LaunchTimes reference = Launch({self, "--bare-first-frame"}, fresh);
        failed = failed || cold.firstFrame < 0.0 || warm.firstFrame < 0.0 || reference.firstFrame < 0.0;
        bare.push_back(reference.firstFrame);
        coldFirst.push_back(cold.firstFrame);
        coldExit.push_back(cold.exit);
        warmFirst.push_back(warm.firstFrame);
        warmExit.push_back(warm.exit);
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    if (failed) {
        std::printf("first frame: a launch of %s failed\n", game.c_str());
        return;
    }
    std::printf("launch of hoopwire --frames 1 (median of %d): to the first presented frame: empty cache %.0f ms, "
                "warm cache %.0f ms (a bare window's %.0f ms, x%.1f); to exit: %.0f ms, %.0f ms\n",
                a.launches, Median(coldFirst), Median(warmFirst), Median(bare), Median(warmFirst) / Median(bare),
                Median(coldExit), Median(warmExit));
}

// ---------------------------------------------------------------------------- frame time
struct Timing {
    double median = 0.0;
    float scale = 1.0f;
    FrameStats stats;  // of the last frame
    double mainCpu = 0.0, otherCpu = 0.0;  // CPU ms a frame: this thread, the rasteriser's threads
};

// CPU nanoseconds each thread of this process has run so far: this one's and the others' sum.
// On a busy machine the wall time of a frame swings with what else runs; its CPU time much less.
std::pair<double, double> ThreadCpuNs() {
    double self = 0.0, others = 0.0;
    const std::string me = std::to_string(gettid());
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::FILE* f = std::fopen((task.path() / "schedstat").c_str(), "r");
        if (!f) continue;
        double ns = 0.0;
        if (std::fscanf(f, "%lf", &ns) == 1) (task.path().filename() == me ? self : others) += ns;
        std::fclose(f);
    }
    return {self, others};
}

double BareClearPresent(Window& window, int frames) {
    std::vector<double> ms;
    for (int i = 0; i < frames + 2; ++i) {
        window.PumpEvents();
        const auto start = Clock::now();
        const glm::ivec2 size = window.DrawableSize();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, size.x, size.y);
        glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        window.Swap();
        if (i >= 2) ms.push_back(Ms(start));
    }
    return Median(ms);
}

// Frames as the game's loop runs them: each one's time, start to start, goes to the window's
// quality control, which adapts the scale at auto. Auto settles for `frames` frames first.
Timing RunQuality(Window& window, Renderer& renderer, hw::bench::MatchScene& scene, QualityLevel level,
                  bool overview, int frames) {
    QualityControl control;
    RenderList list;
    std::vector<double> ms;
    const int settle = SettingsFor(level).adaptive ? frames : 3;
    auto last = Clock::now();
    std::pair<double, double> cpuFrom{};
    for (int i = 0; i < settle + frames; ++i) {
        if (i == settle + 1) cpuFrom = ThreadCpuNs();
        window.PumpEvents();
        const auto now = Clock::now();
        const double frame = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        if (i > settle) ms.push_back(frame);
        control.Frame(renderer, level, float(frame));
        const glm::ivec2 size = window.DrawableSize();
        const float aspect = float(size.x) / float(std::max(size.y, 1));
        const Camera cam = overview ? hw::bench::Overview(aspect) : hw::bench::Behind(aspect, scene.Runner(), false);
        scene.Fill(list, cam, true, float(i) / 60.f);
        renderer.Draw(list, size);
        window.Swap();
    }
    glFinish();
    const std::pair<double, double> cpuTo = ThreadCpuNs();
    const double counted = std::max(1.0, double(frames - 1)) * 1e6;
    return {Median(ms), renderer.RenderScale(), renderer.Stats(), (cpuTo.first - cpuFrom.first) / counted,
            (cpuTo.second - cpuFrom.second) / counted};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--bare-first-frame") return BareFirstFrame();
    Args args;
    if (!Parse(argc, argv, args)) return 2;
    const std::string game =
        args.game.empty() ? (std::filesystem::path(argv[0]).parent_path().parent_path() / "hoopwire").string()
                          : args.game;
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("%dx%d, LP_NUM_THREADS=%s\n", args.width, args.height, threads ? threads : "(unset)");
    FirstFrameLaunches(args, game, std::filesystem::absolute(argv[0]).string());

    const auto opened = Clock::now();
    std::string error;
    WindowOptions wo;
    wo.width = args.width;
    wo.height = args.height;
    wo.hidden = true;
    wo.vsync = false;
    auto window = Window::Open(wo, &error);
    if (!window) {
        std::fprintf(stderr, "bench_window_speed: %s\n", error.c_str());
        return 1;
    }
    const double windowMs = Ms(opened);
    auto renderer = Renderer::Create(RendererOptions{}, &error);
    if (!renderer) {
        std::fprintf(stderr, "bench_window_speed: %s\n", error.c_str());
        return 1;
    }
    renderer->SetShadows(true);  // the options' default
    {
        const double rendererMs = Ms(opened);
        hw::bench::MatchScene scene;
        RenderList list;
        const glm::ivec2 size = window->DrawableSize();
        scene.Fill(list, hw::bench::Overview(float(size.x) / float(std::max(size.y, 1))), true, 0.0f);
        const double sceneMs = Ms(opened);
        renderer->SetQuality(SettingsFor(QualityLevel::Auto));
        renderer->Draw(list, size);
        window->Swap();
        glFinish();
        const double firstMs = Ms(opened);
        // The same frame again: what the first one cost beyond it was building programs and uploads.
        renderer->Draw(list, size);
        window->Swap();
        glFinish();
        std::printf("in process: window %.0f ms, renderer %.0f, arena and characters %.0f, first frame %.0f, "
                    "the same frame again %.0f; %.0f ms in all (%s)\n",
                    windowMs, rendererMs - windowMs, sceneMs - rendererMs, firstMs - sceneMs, Ms(opened) - firstMs,
                    firstMs, window->GlRendererName().c_str());
    }

    hw::bench::MatchScene scene;
    const double bare = BareClearPresent(*window, args.frames);
    std::printf("bare clear and present: %.2f ms (%.0f fps)\n", bare, 1000.0 / bare);
    std::printf("%-8s %-9s %9s %7s %6s %8s %6s %9s %9s %9s\n", "quality", "view", "median", "fps", "scale", "x bare",
                "draws", "triangles", "main cpu", "rast cpu");
    for (const QualityLevel level : {QualityLevel::Auto, QualityLevel::Low, QualityLevel::Medium, QualityLevel::High})
        for (const bool overview : {false, true}) {
            std::string row = std::string(QualityName(level)) + (overview ? "/overview" : "/match");
            std::transform(row.begin(), row.end(), row.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            if (!args.only.empty() && row != args.only) continue;
            const Timing t = RunQuality(*window, *renderer, scene, level, overview, args.frames);
            std::printf("%-8s %-9s %6.2f ms %7.1f %6.2f %8.1f %6d %9zu %6.2f ms %6.2f ms\n",
                        std::string(QualityName(level)).c_str(), overview ? "overview" : "match", t.median,
                        1000.0 / t.median, t.scale, t.median / bare, t.stats.drawCalls, t.stats.triangles, t.mainCpu,
                        t.otherCpu);
            std::fflush(stdout);
        }
    return 0;
}
