/*
 * Synthesises the game's sound effects from sines, sawtooths and filtered noise. Each recipe fills
 * a buffer sample by sample under an envelope and ends in Normalise, and its noise starts from a
 * fixed seed. Entries pairs names with recipes, and Build makes the clips and deals them out to
 * the SoundBank's fields purely by position, so the two orders have to change together. Sounds
 * keeps one heard and one silent bank, each built on first request.
 */
#include "presentation/SoundBank.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "presentation/Synth.h"

namespace hw {

namespace {

using namespace synth;
using Samples = std::vector<float>;

constexpr int kRate = 44100;
constexpr double kR = kRate;

// Truncates to whole samples, so 0.25 s gives 11025. They start at zero, which Cheer needs because
// it adds its voices in place.
Samples Buffer(double seconds) {
    return Samples(static_cast<std::size_t>(seconds * kR));
}
double T(std::size_t i) {
    return static_cast<double>(i) / kR;
}

// --- the court ---------------------------------------------------------------------------------

// A sneaker on a sprung hardwood floor: a soft heel thud, the boards' few hollow modes ringing
// briefly, and the click of the sole.
Samples Footstep(std::uint64_t seed, double weight) {
    // One generator supplies both the step's parameters and its per-sample noise, so adding or
    // moving a draw changes every later one and alters the sound of each seed.
    Noise n(seed);
    Samples s = Buffer(0.22);
    const double body = n.Range(85, 120);
    const double modes[3] = {n.Range(190, 240), n.Range(380, 450), n.Range(640, 760)};
    Biquad click = BandPass(kR, n.Range(1800, 2600), 1.2);
    Biquad thud = LowPass(kR, 400);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        // The factor on t bends the pitch down as the step rings: a 100 Hz body has fallen to 88
        // Hz after 0.1 s.
        double v = weight * std::sin(kTwoPi * body * t * (1.0 - 0.6 * t)) * Strike(t, 0.003, 0.035);
        // Higher modes are quieter and die sooner: levels 0.25, 0.125 and 0.083, with decay
        // settings of 0.04, 0.032 and 0.024.
        for (int m = 0; m < 3; ++m) v += 0.25 / (m + 1) * std::sin(kTwoPi * modes[m] * t) * Strike(t, 0.002, 0.04 - 0.008 * m);
        // Weight scales the body tone and this thud but not the modes or the click, so it shifts
        // the balance of the step towards the low end.
        v += thud(n.White()) * 0.6 * weight * Strike(t, 0.002, 0.02);
        v += click(n.White()) * 1.3 * Strike(t, 0.0005, 0.006);
        s[i] = static_cast<float>(v);
    }
    Normalise(s, 0.8f);
    return s;
}

// Rubber chirping on varnished wood: a bright stick-slip tone that wobbles fast and bends.
Samples Squeak(std::uint64_t seed, double seconds) {
    Noise n(seed);
    Samples s = Buffer(seconds);
    const double base = n.Range(2300, 2900);
    const double bend = n.Range(-600, 500);
    const double wobble = n.Range(45, 70);
    double phase = 0;
    Biquad air = BandPass(kR, base, 3.0);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        const double u = t / seconds;
        const double f = base + bend * u + 180 * std::sin(kTwoPi * wobble * t) + 60 * n.White();
        // The frequency changes at every sample, so the phase is accumulated; computing it as
        // frequency times time would make the wave jump with each change.
        phase += kTwoPi * f / kR;
        const double tone = std::sin(phase) + 0.35 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase);
        const double grit = 0.6 + 0.4 * std::abs(std::sin(kTwoPi * wobble * 0.5 * t));
        const double env = Swell(t, 0, seconds, seconds * 0.3);
        s[i] = static_cast<float>((tone * grit + 0.8 * air(n.White())) * env);
    }
    Normalise(s, 0.55f);
    return s;
}

// A leather ball on the boards: a deep boom falling in pitch, the ball's hollow ring and the
// floor answering.
Samples BallBounce() {
    Noise n(7);
    Samples s = Buffer(0.4);
    double phase = 0, ring = 0;
    Biquad slap = BandPass(kR, 900, 0.8);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        // Starts at 180 Hz and sinks towards 70 Hz, passing about 110 Hz after 25 ms. That quick
        // drop is what makes the boom.
        phase += kTwoPi * (70 + 110 * std::exp(-t * 40)) / kR;
        ring += kTwoPi * (420 - 40 * t) / kR;
        double v = std::sin(phase) * Strike(t, 0.002, 0.07);
        v += 0.35 * std::sin(ring) * Strike(t, 0.002, 0.09) * (1 + 0.3 * std::sin(kTwoPi * 9 * t));
        v += 0.25 * std::sin(kTwoPi * 215 * t) * Strike(t, 0.002, 0.05);
        v += slap(n.White()) * 1.2 * Strike(t, 0.0005, 0.008);
        s[i] = static_cast<float>(v);
    }
    Normalise(s, 0.9f);
    return s;
}

// --- air ---------------------------------------------------------------------------------------

struct Whoosh {
    double seconds;
    double low, high;  // the band's centre sweeps low -> high -> low
    double q;
    double peakAt;  // where in the sound (0..1) the air is fastest
};

// Air torn by an arm or the ball: noise through a band that rises to the fastest moment and falls.
Samples Air(const Whoosh& w, std::uint64_t seed) {
    Noise n(seed);
    Samples s = Buffer(w.seconds);
    Biquad band(Biquad::Kind::BandPass, kR);
    Biquad band2(Biquad::Kind::BandPass, kR);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double u = T(i) / w.seconds;
        // A ramp from 0 up to 1 at peakAt and back down to 0. With peakAt at 0.6, both u = 0.3 and
        // u = 0.8 give 0.5.
        const double shape = u < w.peakAt ? u / w.peakAt : 1.0 - (u - w.peakAt) / (1.0 - w.peakAt);
        // Squaring holds the band low until close to the peak: a 500 to 2600 Hz sweep is only at
        // 1025 Hz when shape is 0.5.
        const double centre = w.low + (w.high - w.low) * shape * shape;
        // Retuning every 32 samples, about 0.7 ms, avoids recomputing the filters each time while
        // the sweep stays smooth. Sample 0 is included because neither band has a centre before
        // its first Set.
        if (i % 32 == 0) {
            band.Set(centre, w.q);
            band2.Set(centre * 1.6, w.q * 1.5);
        }
        const float x = n.White();
        // Rounding near the end could leave shape just below zero, and a negative base with a
        // fractional power gives NaN.
        const double env = std::pow(std::max(0.0, shape), 1.6);
        s[i] = static_cast<float>((band(x) + 0.5 * band2(x)) * env);
    }
    Normalise(s, 0.8f);
    return s;
}

// Lays b over a, starting `at` seconds in, and levels the result again. The sum lasts as long as
// the later ending of the two: a 0.5 s whoosh with a 0.4 s bounce at 0.25 gives 0.65 s. Since a is
// a copy, the caller's samples stay as they were.
Samples Add(Samples a, const Samples& b, double at, float gain) {
    if (a.size() < static_cast<std::size_t>(at * kR) + b.size()) a.resize(static_cast<std::size_t>(at * kR) + b.size());
    MixInto(a, b, static_cast<std::size_t>(at * kR), gain);
    Normalise(a, 0.85f);
    return a;
}

// A hand slapping the ball away: a sharp skin-on-leather crack.
Samples Slap() {
    Noise n(31);
    Samples s = Buffer(0.12);
    Biquad band = BandPass(kR, 1300, 0.9);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        s[i] = static_cast<float>(band(n.White()) * Strike(t, 0.0008, 0.018) + 0.4 * std::sin(kTwoPi * 260 * t) * Strike(t, 0.001, 0.025));
    }
    Normalise(s, 0.9f);
    return s;
}

// A bright shimmer of high partials that drift apart: the magic skills' colour.
Samples Shimmer(double seconds, double from, double to, std::uint64_t seed) {
    Noise n(seed);
    Samples s = Buffer(seconds);
    const double ratios[5] = {1.0, 1.5, 2.0, 2.52, 3.0};
    double phases[5] = {};
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        const double u = t / seconds;
        // Glides by equal ratios rather than equal steps, so 600 to 2400 Hz passes 1200 at the
        // halfway point. Both ends must be above zero.
        const double f = from * std::pow(to / from, u);
        double v = 0;
        for (int k = 0; k < 5; ++k) {
            // Each partial keeps its own phase. The lowest is steady and the wobble grows with k,
            // up to 1.2 percent for the fifth, which makes them drift against each other.
            phases[k] += kTwoPi * f * ratios[k] * (1 + 0.003 * k * std::sin(kTwoPi * 5 * t)) / kR;
            v += std::sin(phases[k]) / (k + 1);
        }
        v *= 0.6 + 0.4 * std::sin(kTwoPi * 11 * t);
        v += 0.15 * n.White() * (n.Unit() < 0.02 ? 1 : 0);  // sparkles
        s[i] = static_cast<float>(v * Swell(t, 0, seconds, seconds * 0.25));
    }
    Normalise(s, 0.6f);
    return s;
}

// A low, uneasy swell: detuned growls a tritone apart under dark noise.
Samples Dread(double seconds) {
    Noise n(41);
    Samples s = Buffer(seconds);
    Biquad dark = LowPass(kR, 300, 1.5);
    double p1 = 0, p2 = 0, p3 = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        // The first two tones differ by 0.7 Hz and so beat slowly; the third is a factor of about
        // 1.414 above the first, the tritone.
        p1 += kTwoPi * 55 / kR, p2 += kTwoPi * 55.7 / kR, p3 += kTwoPi * 77.8 / kR;
        // Each sawtooth runs from 0 to 1, so their weighted averages add up to 0.5 + 0.5 + 0.35;
        // taking off 1.35 centres the sum on zero.
        const double saw = std::fmod(p1 / kTwoPi, 1.0) + std::fmod(p2 / kTwoPi, 1.0) + 0.7 * std::fmod(p3 / kTwoPi, 1.0) - 1.35;
        const double v = 0.5 * saw + 1.8 * dark(n.White());
        s[i] = static_cast<float>(v * Swell(t, 0, seconds, seconds * 0.4));
    }
    Normalise(s, 0.7f);
    return s;
}

// --- the scene's sounds ------------------------------------------------------------------------

// A referee's pea whistle: a shrill tone near 3 kHz warbling as the pea spins, over breath.
Samples Whistle() {
    Noise n(51);
    Samples s = Buffer(1.0);
    Biquad breath = BandPass(kR, 3000, 2.0);
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        // One 32 Hz swing drives both pitch, 170 Hz either way, and loudness. The loudness uses
        // its absolute value and therefore pulses 64 times a second.
        const double trill = std::sin(kTwoPi * 32 * t);
        phase += kTwoPi * (2950 + 170 * trill + 25 * n.White()) / kR;
        const double tone = std::sin(phase) + 0.12 * std::sin(2 * phase);
        const double am = 0.7 + 0.3 * std::abs(trill);
        const double env = Swell(t, 0.0, 0.92, 0.03) + 0.0;
        s[i] = static_cast<float>((tone * am + 0.5 * breath(n.White())) * env);
    }
    Normalise(s, 0.9f);
    return s;
}

// The net taking the ball: a fast rustle of cords, a few quick bursts of high noise.
Samples Swish(std::uint64_t seed) {
    Noise n(seed);
    Samples s = Buffer(0.55);
    Biquad cords = HighPass(kR, 3500, 0.8);
    Biquad body = BandPass(kR, 6000, 0.7);
    const double bursts[4] = {0.0, n.Range(0.05, 0.08), n.Range(0.12, 0.17), n.Range(0.2, 0.28)};
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        double env = 0;
        // The four bursts overlap and add up, each weaker than the last: divided by 1, 1.6, 2.2
        // and 2.8. Until a later burst begins, its time here is negative.
        for (int b = 0; b < 4; ++b) env += Strike(t - bursts[b], 0.012, 0.05) / (1 + 0.6 * b);
        const float x = n.White();
        s[i] = static_cast<float>((cords(x) + 0.6 * body(x)) * env);
    }
    Normalise(s, 0.8f);
    return s;
}

// The arena's horn: a brassy, slightly detuned chord.
Samples Horn(double seconds) {
    Samples s = Buffer(seconds);
    // A B flat major chord whose root is doubled 0.8 Hz apart, so the horn beats slowly instead of
    // sounding like a plain tone.
    const double freqs[4] = {233.1, 233.9, 293.7, 349.2};
    double phases[4] = {};
    Biquad tone = LowPass(kR, 1800, 0.9);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        double v = 0;
        for (int k = 0; k < 4; ++k) {
            phases[k] += kTwoPi * freqs[k] / kR;
            // Subtracting 0.5 centres each sawtooth on zero, so the chord carries no constant
            // offset into the filter.
            v += std::fmod(phases[k] / kTwoPi, 1.0) - 0.5;
        }
        s[i] = static_cast<float>(tone(static_cast<float>(v)) * Swell(t, 0, seconds, 0.04));
    }
    Normalise(s, 0.7f);
    return s;
}

// A crowd on its feet: many voices shouting vowels at their own pitch, a roar of breath, and
// claps that thicken and thin out.
Samples Cheer(double seconds) {
    constexpr double kCrowdRate = kR;
    Noise n(61);
    Samples s = Buffer(seconds);
    struct Vowel {
        double f1, f2;
    };
    const Vowel vowels[4] = {{800, 1200}, {500, 1800}, {350, 2200}, {600, 1000}};
    // Every voice draws its timing, pitch, vowel and level from the one generator, so changing the
    // number of voices also changes the roar and claps that follow.
    for (int voice = 0; voice < 36; ++voice) {
        const double start = n.Range(0.0, 0.5);
        // Voices stop between 1.6 and 3.7 s in, so the end of a 4 s cheer is left to the roar and
        // the claps.
        const double end = std::min(seconds, start + n.Range(1.6, 3.2));
        const double pitch = n.Unit() < 0.5 ? n.Range(110, 180) : n.Range(200, 320);
        const double rise = n.Range(1.0, 1.25);
        const Vowel v = vowels[n.Next() % 4];
        Biquad f1 = BandPass(kCrowdRate, v.f1 * n.Range(0.9, 1.1), 5);
        Biquad f2 = BandPass(kCrowdRate, v.f2 * n.Range(0.9, 1.1), 7);
        const double gain = n.Range(0.5, 1.0);
        const double vibrato = n.Range(4, 7);
        double phase = n.Unit();
        const auto from = static_cast<std::size_t>(start * kCrowdRate);
        const auto to = static_cast<std::size_t>(end * kCrowdRate);
        for (std::size_t i = from; i < to && i < s.size(); ++i) {
            const double t = T(i) - start;
            // The pitch climbs over the first 0.4 s and then holds, under a 2 percent vibrato. A
            // 200 Hz voice with rise 1.25 reaches 225 Hz at 0.2 s and 250 Hz at 0.4 s.
            const double f = pitch * (1 + (rise - 1) * std::min(1.0, t / 0.4)) * (1 + 0.02 * std::sin(kTwoPi * vibrato * t));
            phase += f / kCrowdRate;
            // Keeps the phase within 0 to 1, which the sawtooth below needs to stay between -1 and
            // 1.
            phase -= std::floor(phase);
            const float src = static_cast<float>(2 * phase - 1) * 0.6f + 0.4f * n.White();
            const double env = Swell(T(i), start, end, 0.25);
            s[i] += static_cast<float>((f1(src) + 0.7 * f2(src)) * gain * env);
        }
    }
    Biquad roar = BandPass(kR, 900, 0.5);
    Biquad clapBand = BandPass(kR, 1700, 1.0);
    double clapEnv = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = T(i);
        const double body = Swell(t, 0, seconds, 0.5);
        const double claps = 120.0 * Swell(t, 0.3, seconds, 0.8);  // claps per second
        // A rate of 120 claps a second is a chance of about 0.0027 per sample. A new clap restarts
        // the envelope instead of adding to it, so dense clapping cannot pile up in level.
        if (n.Unit() < claps / kR) clapEnv = n.Range(0.5, 1.0);
        // Halves the clap about every 462 samples, roughly 10 ms.
        clapEnv *= 0.9985;
        s[i] += static_cast<float>(1.4 * roar(n.White()) * body + 1.6 * clapBand(n.White()) * clapEnv);
    }
    Normalise(s, 0.85f);
    return s;
}

// --- the table ---------------------------------------------------------------------------------

struct Entry {
    const char* name;
    double seconds;  // what a silent stand-in lasts; the synthesised clip decides in a heard world
    std::function<Samples()> make;
};

// Row order is a contract with Build: five footsteps first, then the single sounds, then two
// swishes and two squeaks. A new row needs a matching next() at the same place there.
std::vector<Entry> Entries() {
    // The recipes capture these by value because they run after this function has returned.
    const Whoosh kick{0.28, 500, 2600, 1.4, 0.6}, drag{0.4, 350, 1800, 1.2, 0.55}, direct{0.3, 800, 4200, 1.8, 0.5},
        slice{0.22, 1500, 6500, 3.0, 0.4}, longW{1.2, 300, 2500, 1.0, 0.6}, dark{0.6, 120, 700, 1.0, 0.5},
        heavy{0.5, 200, 1600, 0.9, 0.65};
    return {
        {"Footstep1", 0.22, [] { return Footstep(1, 1.0); }},
        {"Footstep2", 0.22, [] { return Footstep(2, 0.9); }},
        {"Footstep3", 0.22, [] { return Footstep(3, 1.1); }},
        {"Footstep4", 0.22, [] { return Footstep(4, 0.8); }},
        {"FootstepSqueak", 0.26, [] { return Add(Footstep(5, 1.0), Squeak(5, 0.16), 0.01, 0.7f); }},
        {"Landing", 0.3, [] { return Add(Footstep(6, 1.6), Footstep(7, 1.4), 0.035, 0.9f); }},
        {"BallBounce", 0.4, [] { return BallBounce(); }},
        {"Jump", 0.3, [] { return Add(Footstep(8, 1.2), Squeak(8, 0.12), 0.0, 0.8f); }},
        {"DragWoosh", 0.4, [drag] { return Air(drag, 11); }},
        {"DragDash", 0.4, [drag] { return Add(Air(drag, 12), Squeak(12, 0.2), 0.0, 0.7f); }},
        {"KickWoosh", 0.28, [kick] { return Air(kick, 13); }},
        {"Slide", 0.6, [] { return Squeak(14, 0.55); }},
        {"PowerShot", 0.65, [heavy] { return Add(Air(heavy, 15), BallBounce(), 0.25, 0.5f); }},
        {"Steal", 0.3, [kick] { return Add(Slap(), Air(kick, 16), 0.0, 0.6f); }},
        {"Direct", 0.3, [direct] { return Air(direct, 17); }},
        {"MysticWooshLong", 1.2, [longW] { return Add(Air(longW, 18), Shimmer(1.2, 700, 1400, 18), 0.0, 0.6f); }},
        {"AirSliceShort", 0.22, [slice] { return Air(slice, 19); }},
        {"Fear", 1.4, [] { return Dread(1.4); }},
        {"DarkWoosh", 0.6, [dark] { return Air(dark, 20); }},
        {"LightFlareCast", 0.8, [] { return Shimmer(0.8, 600, 2400, 21); }},
        {"Whistle", 1.0, [] { return Whistle(); }},
        {"Goal", 1.2, [] { return Add(Horn(1.2), Swish(22), 0.0, 0.8f); }},
        {"Cheer", 4.0, [] { return Cheer(4.0); }},
        {"Swish1", 0.55, [] { return Swish(23); }},
        {"Swish2", 0.55, [] { return Swish(24); }},
        {"Squeak1", 0.25, [] { return Squeak(25, 0.25); }},
        {"Squeak2", 0.18, [] { return Squeak(26, 0.18); }},
    };
}

SoundBank Build(bool audible) {
    std::vector<ClipRef> clips;
    for (const Entry& e : Entries()) {
        // Only a heard bank runs the recipes; a silent one needs just the name and the length.
        if (audible)
            clips.push_back(std::make_shared<AudioClip>(e.name, e.make(), kRate));
        else
            clips.push_back(std::make_shared<AudioClip>(
                AudioClip::Silent(e.name, static_cast<std::size_t>(e.seconds * kRate), kRate)));
    }
    std::size_t i = 0;
    // Hands out the clips in table order with no bounds check, so the calls below must not
    // outnumber the rows. Both stand at 27.
    auto next = [&] { return clips[i++]; };
    SoundBank b;
    for (int k = 0; k < 5; ++k) b.footsteps.push_back(next());
    b.landing = next();
    b.ballBounce = next();
    // The comma operator runs these strictly left to right, which the positional matching relies
    // on.
    b.jump = next(), b.dragWoosh = next(), b.dragDash = next(), b.kickWoosh = next(), b.slide = next();
    b.powerShot = next(), b.steal = next(), b.direct = next();
    b.mysticWooshLong = next(), b.airSliceShort = next(), b.fear = next(), b.darkWoosh = next();
    b.lightFlareCast = next();
    b.whistle = next(), b.goal = next(), b.cheer = next();
    // A braced list is also evaluated left to right, unlike function arguments, so the first swish
    // stays first.
    b.swishes = {next(), next()};
    b.squeaks = {next(), next()};
    return b;
}

}  // namespace

// Gathers the clips in table order. The single sounds are named by hand, so a new field has to be
// added to this list to be included.
std::vector<ClipRef> SoundBank::All() const {
    std::vector<ClipRef> all = footsteps;
    for (const ClipRef& c : {landing, ballBounce, jump, dragWoosh, dragDash, kickWoosh, slide, powerShot, steal, direct,
                             mysticWooshLong, airSliceShort, fear, darkWoosh, lightFlareCast, whistle, goal, cheer})
        all.push_back(c);
    all.insert(all.end(), swishes.begin(), swishes.end());
    all.insert(all.end(), squeaks.begin(), squeaks.end());
    return all;
}

// Each static is built the first time its branch runs, exactly once even if threads race for it,
// so the first heard request pays for all the synthesis. The references stay valid until the
// program exits.
const SoundBank& Sounds(bool audible) {
    if (audible) {
        static const SoundBank heard = Build(true);
        return heard;
    }
    static const SoundBank silent = Build(false);
    return silent;
}

}  // namespace hw
