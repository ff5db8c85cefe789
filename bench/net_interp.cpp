// How far behind the newest state a proxy is drawn, and how evenly it moves, at 144 frames a
// second: two clients on the in-process relay (30 ms each way), one running its character round
// the bench circle at 7 m/s, the other drawing it, with 10 ms of jitter on the runner's upload
// or on the viewer's download. Each case is run with the fixed 70 ms delay behind the newest
// bundle (the reference) and with the adaptive delay on the senders' timeline.
// A frame moves unevenly when the proxy's step differs from the character's by more than 10 %.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchScene.h"
#include "relay/InProcessHost.h"

using namespace hw;
using namespace hw::bench;

namespace {

constexpr double kFps = 144.0;
constexpr double kSpeed = 7.0;  // metres per second, the bench circle's
constexpr double kTargetP50Ms = 16.7, kTargetP95Ms = 33.0, kTargetUneven = 0.01;

struct Figures {
    double p50 = 0, p95 = 0, uneven = 0;
    std::size_t frames = 0;
};

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

Figures Run(bool adaptive, LinkSettings up, LinkSettings down, std::uint64_t seed) {
    const auto schema = BenchSchema();
    InProcessHost host(schema, {}, seed);
    host.Server().GetLog().SetEchoLevel(LogLevel::Off);
    NetworkRunnerConfig cfg;
    cfg.adaptiveDelay = adaptive;
    std::vector<std::unique_ptr<World>> worlds;
    std::vector<NetworkRunner*> runners;
    for (int i = 0; i < 2; ++i) {
        WorldConfig wc;
        wc.name = i == 0 ? "runner" : "viewer";
        wc.echoLevel = LogLevel::Error;
        auto w = std::make_unique<World>(wc);
        runners.push_back(&w->AddSystem(std::make_unique<NetworkRunner>(*w, schema, cfg)));
        w->SetSceneBuilder(BuildBenchScene);
        w->LoadScene();
        worlds.push_back(std::move(w));
    }
    runners[0]->SetTransport([&host, up] { return host.CreateTransport(up); });
    runners[1]->SetTransport([&host, down] { return host.CreateTransport(down); });
    for (auto* r : runners) {
        StartGameArgs a;
        a.sessionName = "interp";
        a.appVersion = "bench";
        r->StartGame(a);
    }
    constexpr double kWarmUp = 5.0, kMeasure = 30.0;
    const float dt = static_cast<float>(1.0 / kFps);
    bool spawned = false;
    std::vector<double> delays;
    std::size_t frames = 0, uneven = 0;
    Vec3 last(0);
    bool hasLast = false;
    for (double t = 0; t < kWarmUp + kMeasure; t += dt) {
        if (runners[0]->IsRunning() && !spawned) {
            SpawnCharacter(*runners[0]);
            spawned = true;
        }
        for (auto& w : worlds) w->Frame(dt);
        host.Update(t + dt);
        NetworkObject* mine = nullptr;
        if (!spawned || !runners[0]->TryGetPlayerObject(runners[0]->LocalPlayer(), mine) || !mine) continue;
        NetworkObject* seen = runners[1]->FindObject(mine->Id());
        if (!seen) continue;
        const Vec3 at = seen->transform().position();
        if (t >= kWarmUp && hasLast) {
            const auto p = runners[1]->GetPlayback();
            delays.push_back((p.newestTick - p.shownTick) / NetworkRunner::kTickRate * 1000.0);
            const double step = glm::length(at - last), expected = kSpeed * dt;
            ++frames;
            if (std::abs(step - expected) > 0.1 * expected) ++uneven;
        }
        last = at;
        hasLast = true;
    }
    return {Quantile(delays, 0.5), Quantile(delays, 0.95),
            frames ? static_cast<double>(uneven) / static_cast<double>(frames) : 1.0, frames};
}

void Print(const char* what, const Figures& f, bool judged) {
    std::printf("  %-34s delay p50 %5.1f ms  p95 %5.1f ms  uneven %5.1f %%  (%zu frames)", what, f.p50, f.p95,
                f.uneven * 100.0, f.frames);
    if (judged)
        std::printf("  %s", f.p50 <= kTargetP50Ms && f.p95 <= kTargetP95Ms && f.uneven < kTargetUneven
                                ? "within the target"
                                : "OUTSIDE the target");
    std::printf("\n");
}

}  // namespace

int main() {
    std::printf("Targets: delay at most %.1f ms p50 and %.0f ms p95, under %.0f %% of frames uneven at %.0f fps.\n",
                kTargetP50Ms, kTargetP95Ms, kTargetUneven * 100, kFps);
    const LinkConditions calm{0.030, 0.0, 0.0}, jittery{0.030, 0.010, 0.0};
    const struct {
        const char* name;
        LinkSettings up, down;
        bool judged;  // the target is for jitter on one direction at a time; the rest are shown
    } cases[] = {
        {"10 ms jitter on the runner's upload", {jittery, calm, false}, LinkSettings::Symmetric(calm), true},
        {"10 ms jitter on the viewer's download", LinkSettings::Symmetric(calm), {calm, jittery, false}, true},
        {"10 ms jitter on both (shown)", LinkSettings::Symmetric(jittery), LinkSettings::Symmetric(jittery), false},
        {"1% loss both ways, no jitter (shown)", LinkSettings::Symmetric({0.030, 0.0, 0.01}),
         LinkSettings::Symmetric({0.030, 0.0, 0.01}), false},
    };
    for (const auto& c : cases) {
        std::printf("%s:\n", c.name);
        Print("fixed 70 ms, relay timeline (ref)", Run(false, c.up, c.down, 11), false);
        Print("adaptive, senders' timeline", Run(true, c.up, c.down, 11), c.judged);
    }
}
