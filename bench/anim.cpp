// Per-frame cost of a character's animator: the update every client runs for every character
// (events, windows, root motion), the pose a window build evaluates for drawing, and the hands'
// chains the ball holder's anchor poses where nothing draws.
#include <benchmark/benchmark.h>

#include "platform/anim/Anim.h"
#include "scene/ClipTable.h"

namespace {

// A character running with the ball and switching hands, as in a match.
void DriveLikeAHolder(hw::anim::Animator& anim, int frame) {
    anim.SetFloat("Speed", 1.0f, 0.15f, 1.0f / 60);
    anim.SetFloat("Transition", (frame / 90) % 2 ? -1.0f : 1.0f, 0.15f, 1.0f / 60);
    if (frame % 120 == 0) anim.CrossFadeInFixedTime("SpinR", 0.1f);
}

void BM_CharacterUpdate(benchmark::State& state) {
    hw::anim::Animator anim(hw::BuildCharacterController());
    int heard = 0, frame = 0;
    anim.AddEventListener([&](const hw::anim::AnimationEvent&) { ++heard; });
    for (auto _ : state) {
        DriveLikeAHolder(anim, frame++);
        anim.Update(1.0f / 60);
    }
    benchmark::DoNotOptimize(heard);
}
BENCHMARK(BM_CharacterUpdate);

void BM_CharacterUpdateAndPose(benchmark::State& state) {
    hw::anim::Animator anim(hw::BuildCharacterController());
    std::vector<hw::anim::JointTransform> joints;
    int frame = 0;
    for (auto _ : state) {
        DriveLikeAHolder(anim, frame++);
        anim.Update(1.0f / 60);
        anim.ModelSpace(joints);
        benchmark::DoNotOptimize(joints.data());
    }
}
BENCHMARK(BM_CharacterUpdateAndPose);

// What the ball holder's hand anchor poses where nothing draws: the chains from the hips to the hands.
void BM_CharacterUpdateAndHandChains(benchmark::State& state) {
    hw::anim::Animator anim(hw::BuildCharacterController());
    const std::vector<int> chain = anim.rig()->ChainsTo(
        {hw::anim::Index(hw::anim::Humanoid::HandL), hw::anim::Index(hw::anim::Humanoid::HandR)});
    std::vector<hw::anim::JointTransform> joints;
    int frame = 0;
    for (auto _ : state) {
        DriveLikeAHolder(anim, frame++);
        anim.Update(1.0f / 60);
        anim.ModelSpace(joints, chain);
        benchmark::DoNotOptimize(joints.data());
    }
}
BENCHMARK(BM_CharacterUpdateAndHandChains);

void BM_BuildCharacterController(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(hw::BuildCharacterController());
}
BENCHMARK(BM_BuildCharacterController);

}  // namespace

BENCHMARK_MAIN();
