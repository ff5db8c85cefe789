// Simulated seconds per wall second of a headless 3v3 bot match on one core (two bots and the
// autopilot against three bots, medium), beside a bare physics step of the same court and bodies
// taken from that match in the same run: the ratio of the two is the game's own cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BotMatch.h"
#include "platform/kcc/CharacterController.h"
#include "platform/kcc/KCC.h"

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

// One iteration: 60 physics steps of that match's world alone (court, six characters, the ball),
// the characters' capsules carried along the paths they ran in ten seconds of the match, as the
// match's steps move them; the ball is left to the physics.
void BM_BareCourtPhysics(benchmark::State& state) {
    BotMatch match(1, 1, 7);
    match.Step(600);
    std::vector<BodyId> capsules;
    for (Player* p : match.world->FindObjectsOfType<Player>(true))
        if (p->kcc && p->kcc->controller()) capsules.push_back(p->kcc->controller()->CapsuleBody());
    PhysicsSystem& physics = PhysicsSystem::Of(*match.world);
    std::vector<Vec3> path;  // frame by frame, one position per capsule
    constexpr int kFrames = 600;
    for (int f = 0; f < kFrames; ++f) {
        match.Step(1);
        for (BodyId c : capsules) path.push_back(physics.physics().Position(c));
    }
    double simulated = 0;
    std::size_t at = 0;
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            for (BodyId c : capsules) physics.physics().MoveKinematic(c, path[at++], math::Identity());
            if (at == path.size()) at = 0;
            physics.OnPhysicsStep(BotMatch::kFrame);
        }
        simulated += 1.0;
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareCourtPhysics)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints the usual table, then the ratio of the two rates: how many bare physics steps one whole
// game frame costs (with --benchmark_repetitions, of the medians).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const bool aggregate = r.run_type == Run::RT_Aggregate;
            if (aggregate && r.aggregate_name != "median") continue;
            auto it = r.counters.find("sim_s_per_wall_s");
            if (it == r.counters.end()) continue;
            const std::string name = r.run_name.function_name;
            if (aggregate || !medians_.count(name)) rates_[name].push_back(it->second.value);
            if (aggregate) medians_[name] = it->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double match = Rate("BM_BotMatch3v3"), bare = Rate("BM_BareCourtPhysics");
        if (match > 0 && bare > 0)
            std::printf("bot match %.1f sim s/wall s, bare court physics %.1f: the tick costs %.2f bare steps\n",
                        match, bare, bare / match);
    }

private:
    double Rate(const std::string& name) const {
        if (auto m = medians_.find(name); m != medians_.end()) return m->second;
        auto r = rates_.find(name);
        return r == rates_.end() || r->second.empty() ? 0.0 : r->second.back();
    }
    std::map<std::string, std::vector<double>> rates_;
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
