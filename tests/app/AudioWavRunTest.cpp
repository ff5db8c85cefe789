// `hoopwire --headless --audio-wav FILE`: a scripted match's sound, mixed with the game's own
// timing, lands in a WAV that can be measured: the whistle at kick-off, the goal and the cheer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "presentation/Synth.h"
#include "support/Program.h"

namespace hw::test {
namespace {

struct Wav {
    int rate = 0;
    std::vector<float> samples;
};

Wav ReadWav(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), {});
    Wav w;
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF") return w;
    auto u32 = [&](std::size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24; };
    w.rate = static_cast<int>(u32(24));
    const std::uint32_t bytes = u32(40);
    for (std::size_t at = 44; at + 1 < b.size() && at < 44 + bytes; at += 2)
        w.samples.push_back(static_cast<float>(static_cast<std::int16_t>(b[at] | b[at + 1] << 8)) / 32768.0f);
    return w;
}

double Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(AudioWavRun, AScriptedGoalIsHeardLouderThanTheWaitBeforeKickOffAndTheWhistleIsShrill) {
    const std::string wav = OwnTempPath("hoopwire-match.wav");
    // The demo's first goal: kick-off at about 4 s, the three-pointer drops at about 10.4 s.
    auto r = RunProgram(ProgramPath("hoopwire"),
                        {"--headless", "--mode", "single", "--bots", "0:0", "--seconds", "12", "--profile", ":memory:", "--input",
                         std::string(HOOPWIRE_SOURCE_DIR) + "/scripts/demo-match.txt", "--audio-wav", wav},
                        90.0);
    ASSERT_EQ(r.status, 0) << r.err;
    const Wav w = ReadWav(wav);
    std::remove(wav.c_str());
    ASSERT_EQ(w.rate, 44100);
    ASSERT_NEAR(static_cast<double>(w.samples.size()) / w.rate, 12.0, 0.05) << "the game's clock, not the wall's";
    const auto second = [&](int s) { return Rms(w.samples, static_cast<std::size_t>(s * w.rate), static_cast<std::size_t>((s + 1) * w.rate)); };
    const double waiting = second(1), goal = second(10);
    EXPECT_GT(waiting, 0.005) << "the music plays before kick-off";
    EXPECT_GT(goal, waiting * 1.4) << "horn, net and cheer over the music";
    // The whistle's band (2-4 kHz) carries most of the kick-off's second and little of the wait.
    auto band = [&](int s) {
        synth::Biquad bp = synth::BandPass(w.rate, 2900, 1.0);
        std::vector<float> out;
        for (std::size_t i = static_cast<std::size_t>(s * w.rate); i < static_cast<std::size_t>((s + 1) * w.rate); ++i)
            out.push_back(bp(w.samples[i]));
        const double b = Rms(out, 0, out.size());
        return b * b / (second(s) * second(s));
    };
    EXPECT_GT(band(4), 0.5) << "whistle";
    EXPECT_LT(band(1), 0.1);
}

TEST(AudioWavRun, AFileThatCannotBeWrittenStopsTheRunWithAMessage) {
    auto r = RunProgram(ProgramPath("hoopwire"),
                        {"--headless", "--mode", "single", "--seconds", "1", "--audio-wav", "/nonexistent-dir/x.wav"}, 30.0);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--audio-wav: cannot write /nonexistent-dir/x.wav"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace hw::test
