// Simulated seconds per wall second of a headless 3v3 bot match on one core (two bots and the
// autopilot against three bots, medium), beside a bare physics step of the same court and bodies
// taken from that match in the same run: the ratio of the two is the game's own cost.
#include <benchmark/benchmark.h>

#include <chrono>

#include "BotMatch.h"

namespace {

using namespace hw;
using namespace hw::bench;

// One iteration: one simulated second of the whole game (60 frames).
void BM_BotMatch3v3(benchmark::State& state) {
    BotMatch match(1, 1, 7);
    match.Step(300);  // past the kick-off
    double simulated = 0;
    for (auto _ : state) {
        if (match.Ended()) {
            state.PauseTiming();
            match = BotMatch(1, 1, 7);
            match.Step(300);
            state.ResumeTiming();
        }
        match.Step(60);
        simulated += 1.0;
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BotMatch3v3)->Unit(benchmark::kMillisecond)->MinTime(5.0);

// One iteration: 60 physics steps of that match's world alone (court, six characters, the ball).
void BM_BareCourtPhysics(benchmark::State& state) {
    BotMatch match(1, 1, 7);
    match.Step(600);
    PhysicsSystem& physics = PhysicsSystem::Of(*match.world);
    double simulated = 0;
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) physics.OnPhysicsStep(BotMatch::kFrame);
        simulated += 1.0;
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareCourtPhysics)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
