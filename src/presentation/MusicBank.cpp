#include "presentation/MusicBank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <thread>

#include "presentation/Synth.h"

namespace hw {

namespace {

using namespace synth;
using Samples = std::vector<float>;
constexpr double kR = kMusicRate;

// One piece: tempo, key, its chords (scale degrees, one a bar, cycling) and a seed for its tune.
struct Score {
    const char* name;
    int bpm;
    int bars;  // 4/4; bars * 4 beats lands on a whole number of samples at these tempi
    int root;  // MIDI note of the key
    bool minor;
    std::array<int, 4> progression;
    std::uint64_t seed;
};

constexpr std::array<Score, 3> kScores{{
    {"Fast Break", 120, 30, 45, true, {0, 5, 2, 6}, 101},      // A minor: i VI III VII, 60 s
    {"Full Court", 100, 25, 43, false, {0, 4, 5, 3}, 202},     // G major: I V vi IV, 60 s
    {"Night Game", 90, 24, 38, true, {0, 3, 6, 4}, 303},       // D minor: i iv VII v, 64 s
}};

double Hz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

int ScaleNote(const Score& s, int degree) {
    static constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    const int step = degree - octave * 7;
    return s.root + 12 * octave + (s.minor ? kMinor : kMajor)[step];
}

// The chord of a bar as three scale degrees (root, third, fifth).
std::array<int, 3> Chord(const Score& s, int bar) {
    const int d = s.progression[static_cast<std::size_t>(bar % 4)];
    return {d, d + 2, d + 4};
}

enum class Voice { Pad, Soft, Pluck, Lead, Bass, FatBass };

// One note added into the buffer.
void Note(Samples& out, Voice voice, double start, double length, int midi, double gain) {
    const double f = Hz(midi);
    const auto from = static_cast<std::size_t>(start * kR);
    const double tail = voice == Voice::Pad ? 0.4 : 0.08;
    const auto to = std::min(out.size(), static_cast<std::size_t>((start + length + tail) * kR));
    Biquad tone = LowPass(kR, voice == Voice::FatBass ? 900 : voice == Voice::Lead ? 3200 : 1800, 1.2);
    double phase = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double t = static_cast<double>(i - from) / kR;
        const double release = t > length ? std::exp(-(t - length) / (tail * 0.3)) : 1.0;
        phase += f / kR;
        phase -= std::floor(phase);
        const double sine = std::sin(kTwoPi * phase);
        double v = 0, env = 1;
        switch (voice) {
            case Voice::Pad:  // warm triangle with a slow swell and a gentle chorus
                v = 2 * std::abs(2 * phase - 1) - 1 + 0.3 * std::sin(kTwoPi * phase * 1.003 * 2);
                env = std::min(1.0, t / 0.35);
                break;
            case Voice::Soft:  // a bell-like sine
                v = sine + 0.2 * std::sin(2 * kTwoPi * phase);
                env = Strike(t, 0.01, 0.5);
                break;
            case Voice::Pluck:
                v = tone(static_cast<float>(2 * phase - 1));
                env = Strike(t, 0.003, 0.18);
                break;
            case Voice::Lead:  // square-ish with vibrato-free bite
                v = tone(static_cast<float>((phase < 0.5 ? 1 : -1) * 0.7 + (2 * phase - 1) * 0.3));
                env = Strike(t, 0.005, 0.35) * 0.6 + 0.4;
                break;
            case Voice::Bass:
                v = sine + 0.25 * (phase < 0.5 ? 1 : -1);
                env = Strike(t, 0.005, 0.4) * 0.7 + 0.3;
                break;
            case Voice::FatBass:
                v = tone(static_cast<float>(2 * phase - 1 + 0.5 * (std::fmod(phase * 2, 1.0) * 2 - 1)));
                env = Strike(t, 0.004, 0.25) * 0.6 + 0.4;
                break;
        }
        out[i] += static_cast<float>(v * env * release * gain);
    }
}

enum class Drum { Kick, Snare, Hat, Shaker };

void Hit(Samples& out, Drum drum, double start, double gain, Noise& n) {
    const double seconds = drum == Drum::Kick ? 0.35 : drum == Drum::Snare ? 0.25 : 0.06;
    const auto from = static_cast<std::size_t>(start * kR);
    const auto to = std::min(out.size(), from + static_cast<std::size_t>(seconds * kR));
    Biquad hp = HighPass(kR, drum == Drum::Shaker ? 5000 : 7000, 0.7);
    Biquad bp = BandPass(kR, 1800, 0.8);
    double phase = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double t = static_cast<double>(i - from) / kR;
        double v = 0;
        switch (drum) {
            case Drum::Kick:
                phase += (45 + 120 * std::exp(-t * 30)) / kR;
                v = std::sin(kTwoPi * phase) * Strike(t, 0.002, 0.12);
                break;
            case Drum::Snare:
                v = bp(n.White()) * 1.6 * Strike(t, 0.001, 0.07) + 0.4 * std::sin(kTwoPi * 190 * t) * Strike(t, 0.001, 0.04);
                break;
            case Drum::Hat:
                v = hp(n.White()) * Strike(t, 0.0005, 0.015);
                break;
            case Drum::Shaker:
                v = hp(n.White()) * Strike(t, 0.01, 0.02);
                break;
        }
        out[i] += static_cast<float>(v * gain);
    }
}

// The tune: a two-bar motif in eighth notes (scale degrees, -100 a rest), varied per phrase.
std::vector<int> Melody(const Score& s) {
    Noise n(s.seed);
    std::vector<int> motif(16);
    int degree = 4;
    for (int i = 0; i < 16; ++i) {
        if (i % 4 == 3 && n.Unit() < 0.5) {
            motif[static_cast<std::size_t>(i)] = -100;
            continue;
        }
        degree = std::clamp(degree + static_cast<int>(n.Next() % 5) - 2, 0, 9);
        motif[static_cast<std::size_t>(i)] = degree;
    }
    std::vector<int> tune;
    for (int bar = 0; bar < s.bars; bar += 2) {
        const int phrase = bar / 2;
        for (int i = 0; i < 16; ++i) {
            int d = motif[static_cast<std::size_t>(i)];
            // Every other phrase answers a step higher; every fourth ends on the tonic.
            if (d != -100 && phrase % 2 == 1) d += (i >= 8 ? 2 : 0);
            if (d != -100 && phrase % 4 == 3 && i >= 12) d = i == 12 ? 7 : -100;
            tune.push_back(d);
        }
    }
    return tune;
}

// Energy 0 calm, 1 medium, 2 intense: the same chords and tune, more parts and drive each step.
Samples Render(const Score& s, int energy) {
    const double beat = 60.0 / s.bpm;
    const double bar = 4 * beat;
    Samples out(static_cast<std::size_t>(std::lround(s.bars * bar * kR)));
    Noise n(s.seed * 7 + static_cast<std::uint64_t>(energy));
    const std::vector<int> tune = Melody(s);
    for (int b = 0; b < s.bars; ++b) {
        const double at = b * bar;
        const auto chord = Chord(s, b);
        // Harmony: the pad in every version; brighter plucked chords on the off-beats above calm.
        for (int d : chord) Note(out, Voice::Pad, at, bar, ScaleNote(s, d) + 12, energy == 0 ? 0.07 : 0.05);
        if (energy >= 1)
            for (int k = 0; k < 4; ++k)
                for (int d : chord) Note(out, Voice::Pluck, at + (k + 0.5) * beat, beat * 0.4, ScaleNote(s, d) + 12, 0.035);
        // Bass: long roots when calm, a walking eighth line, then a driving octave line.
        const int bassRoot = ScaleNote(s, chord[0]) - 12;
        if (energy == 0) {
            Note(out, Voice::Bass, at, bar * 0.95, bassRoot, 0.12);
        } else if (energy == 1) {
            const int steps[8] = {0, 0, 7, 0, 0, 7, 12, 7};
            for (int k = 0; k < 8; ++k) Note(out, Voice::Bass, at + k * beat / 2, beat * 0.45, bassRoot + steps[k], 0.13);
        } else {
            for (int k = 0; k < 8; ++k) Note(out, Voice::FatBass, at + k * beat / 2, beat * 0.4, bassRoot + (k % 2) * 12, 0.16);
        }
        // Arpeggio of the chord in sixteenths, intense only.
        if (energy == 2)
            for (int k = 0; k < 16; ++k)
                Note(out, Voice::Pluck, at + k * beat / 4, beat * 0.2, ScaleNote(s, chord[static_cast<std::size_t>(k % 3)]) + 24, 0.03);
        // Drums: a shaker when calm; kick, snare and hats; then four on the floor with sixteenths.
        for (int k = 0; k < 16; ++k) {
            const double t = at + k * beat / 4;
            if (energy == 0) {
                if (k % 4 == 2) Hit(out, Drum::Shaker, t, 0.05, n);
                continue;
            }
            if (energy == 1) {
                if (k == 0 || k == 10) Hit(out, Drum::Kick, t, 0.5, n);
                if (k == 4 || k == 12) Hit(out, Drum::Snare, t, 0.22, n);
                if (k % 2 == 0) Hit(out, Drum::Hat, t, 0.08, n);
            } else {
                if (k % 4 == 0 || k == 14) Hit(out, Drum::Kick, t, 0.6, n);
                if (k == 4 || k == 12 || (b % 4 == 3 && k >= 13)) Hit(out, Drum::Snare, t, 0.3, n);
                Hit(out, Drum::Hat, t, k % 2 == 0 ? 0.1 : 0.06, n);
            }
        }
        // The tune: a soft bell when calm, a plucked lead, then a lead doubled an octave up.
        for (int k = 0; k < 8; ++k) {
            const int d = tune[static_cast<std::size_t>(b * 8 + k)];
            if (d == -100) continue;
            const double t = at + k * beat / 2;
            const int midi = ScaleNote(s, d) + 12;
            if (energy == 0) {
                if (k % 2 == 0) Note(out, Voice::Soft, t, beat * 0.9, midi, 0.08);
            } else if (energy == 1) {
                Note(out, Voice::Pluck, t, beat * 0.45, midi, 0.1);
            } else {
                Note(out, Voice::Lead, t, beat * 0.45, midi, 0.07);
                Note(out, Voice::Lead, t, beat * 0.45, midi + 12, 0.04);
            }
        }
    }
    // Each energy at its own loudness, the peaks rounded off rather than clipped.
    double sum = 0;
    for (float v : out) sum += static_cast<double>(v) * v;
    const double rms = std::sqrt(sum / static_cast<double>(out.size()));
    const double target = energy == 0 ? 0.10 : energy == 1 ? 0.14 : 0.18;
    const auto k = static_cast<float>(rms > 0 ? target / rms : 1.0);
    for (float& v : out) v = std::tanh(v * k);
    return out;
}

std::vector<MusicTrack> Build(bool audible) {
    std::vector<MusicTrack> tracks(kScores.size());
    static constexpr const char* kVersions[3] = {"calm", "medium", "intense"};
    auto make = [&](std::size_t i) {
        const Score& s = kScores[i];
        std::shared_ptr<const AudioClip> v[3];
        const auto frames = static_cast<std::size_t>(std::lround(s.bars * 4 * 60.0 / s.bpm * kR));
        for (int e = 0; e < 3; ++e) {
            std::string name = std::string(s.name) + " (" + kVersions[e] + ")";
            v[e] = audible ? std::make_shared<AudioClip>(name, Render(s, e), kMusicRate)
                           : std::make_shared<AudioClip>(AudioClip::Silent(name, frames, kMusicRate));
        }
        tracks[i] = MusicTrack{v[0], v[1], v[2]};
    };
    if (!audible) {
        for (std::size_t i = 0; i < kScores.size(); ++i) make(i);
        return tracks;
    }
    // Composing takes a moment; the pieces are independent.
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < kScores.size(); ++i) workers.emplace_back(make, i);
    for (std::thread& w : workers) w.join();
    return tracks;
}

}  // namespace

const std::vector<MusicTrack>& MusicTracks(bool audible) {
    if (audible) {
        static const std::vector<MusicTrack> heard = Build(true);
        return heard;
    }
    static const std::vector<MusicTrack> silent = Build(false);
    return silent;
}

}  // namespace hw
