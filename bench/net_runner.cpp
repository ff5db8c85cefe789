// The network runner's own cost per tick with a full room's objects (8 characters, the ball and
// the match object): one network step (a 60 Hz tick: every FixedUpdateNetwork, the state upload)
// and one render pass (proxy interpolation, every Render), measured at the runner alone.
//   1. single-player: one world holding all ten objects;
//   2. through the in-process relay: eight worlds each owning a character, the figure is the sum
//      of the eight runners' steps (the relay's own work is not counted).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "BenchScene.h"
#include "relay/InProcessHost.h"

namespace {

using namespace hw;
using namespace hw::bench;

constexpr int kCharacters = 8;
constexpr float kDt = 1.0f / 60.0f;

std::unique_ptr<World> MakeWorld(const std::shared_ptr<const NetSchema>& schema, NetworkRunner*& runner,
                                 int index) {
    WorldConfig wc;
    wc.name = "client" + std::to_string(index);
    wc.echoLevel = LogLevel::Error;
    auto w = std::make_unique<World>(wc);
    runner = &w->AddSystem(std::make_unique<NetworkRunner>(*w, schema));
    w->SetSceneBuilder(BuildBenchScene);
    w->LoadScene();
    return w;
}

void Step(NetworkRunner& runner) {
    runner.OnNetwork(kDt);
    runner.OnRender();
}

void BM_RunnerTickSinglePlayer(benchmark::State& state) {
    const auto schema = BenchSchema();
    NetworkRunner* runner = nullptr;
    auto world = MakeWorld(schema, runner, 0);
    StartGameArgs args;
    args.gameMode = GameMode::Single;
    runner->StartGame(args);
    for (int i = 0; i < 3 && !runner->IsRunning(); ++i) world->Frame(kDt);
    if (!runner->IsRunning()) return state.SkipWithError("the single-player session did not start");
    for (int i = 1; i <= kCharacters; ++i)
        runner->Spawn("Player", Vec3(0), Quat(1, 0, 0, 0), PlayerRef{static_cast<std::uint32_t>(i)});
    for (int i = 0; i < 60; ++i) world->Frame(kDt);
    for (auto _ : state) Step(*runner);
    state.counters["objects"] = static_cast<double>(runner->Objects().size());
}
BENCHMARK(BM_RunnerTickSinglePlayer);

void BM_RunnerTickRelayRoom(benchmark::State& state) {
    const auto schema = BenchSchema();
    InProcessHost host(schema, {}, 7);
    host.Server().GetLog().SetEchoLevel(LogLevel::Off);
    std::vector<std::unique_ptr<World>> worlds;
    std::vector<NetworkRunner*> runners(kCharacters);
    for (int i = 0; i < kCharacters; ++i) {
        worlds.push_back(MakeWorld(schema, runners[i], i));
        runners[i]->SetTransport([&host] { return host.CreateTransport(LinkSettings::Symmetric({0.020, 0, 0})); });
        StartGameArgs a;
        a.sessionName = "bench";
        a.appVersion = "bench";
        runners[i]->StartGame(a);
    }
    double t = 0;
    std::vector<bool> spawned(kCharacters, false);
    auto frame = [&](bool timed) {
        double spent = 0;
        for (int i = 0; i < kCharacters; ++i) {
            if (runners[i]->IsRunning() && !spawned[i]) {
                SpawnCharacter(*runners[i]);
                spawned[i] = true;
            }
            if (runners[i]->IsRunning()) HandOverBall(*runners[i], i, kCharacters, t);
            if (!timed) {
                worlds[i]->Frame(kDt);
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            Step(*runners[i]);
            spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        t += kDt;
        host.Update(t);
        return spent;
    };
    for (int i = 0; i < 5 * 60; ++i) frame(false);
    for (NetworkRunner* r : runners)
        if (r->Objects().size() != kCharacters + 2) return state.SkipWithError("the room did not fill");
    for (auto _ : state) state.SetIterationTime(frame(true));
    state.counters["clients"] = kCharacters;
}
BENCHMARK(BM_RunnerTickRelayRoom)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
