// The character's sound events, the scene's named sounds and the layered music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "platform/Services.h"
#include "platform/engine/Engine.h"
#include "presentation/AdaptiveMusicManager.h"
#include "presentation/AnimEvents.h"
#include "presentation/AudioManager.h"
#include "presentation/MusicBank.h"
#include "presentation/SoundBank.h"
#include "scene/ClipTable.h"

namespace hw {
namespace {

// Sixty frames make one second; the frame counts in the music tests rest on this.
constexpr float kFrame = 1.0f / 60.0f;

// Root mean square over the samples from from up to, but not including, to. The sum is kept in
// double because a clip has many small squares to add. An empty range gives NaN, which fails a
// greater-than check.
double Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Throws on an unknown name, so an event that has neither a row nor a place among the silent ones
// fails the test with its name in the message.
const AnimEvents::Row& RowOf(std::string_view event) {
    for (const AnimEvents::Row& r : AnimEvents::Table())
        if (r.event == event) return r;
    throw std::runtime_error("no row " + std::string(event));
}

TEST(ClipSounds, EveryEventOfTheClipTableSoundsOrIsKnowinglySilent) {
    World world;
    AnimEvents* events = world.CreateObject("Model")->AddComponent<AnimEvents>();
    events->UseSounds(Sounds(true));
    const std::set<std::string_view> silent(std::begin(AnimEvents::kSilentEvents), std::end(AnimEvents::kSilentEvents));
    std::set<std::string> seen;
    for (const ClipRow& clip : CharacterClipTable())
        for (const ClipEventRow& e : clip.events) {
            SCOPED_TRACE(clip.name + ": " + e.name);
            // Noted before the silent ones are skipped, so they count as seen and must also have a
            // method to call.
            seen.insert(e.name);
            EXPECT_TRUE(events->HasMethod(e.name));
            if (silent.count(e.name)) continue;
            const AnimEvents::Row& row = RowOf(e.name);
            // Footsteps and landings are the character's own clips, checked with the bank below.
            if (row.clip) {
                // The row holds a pointer to a member of AnimEvents, so this reads the clip that
                // UseSounds put into that field of this component.
                const auto& sound = events->*row.clip;
                ASSERT_TRUE(sound);
                EXPECT_GT(Rms(sound->samples(), 0, sound->samples().size()), 0.02) << "audible";
            }
        }
    // Guards the loop above, which would pass without checking anything if the clip table were
    // empty.
    EXPECT_TRUE(seen.count("OnFootstep") && seen.count("OnLand") && seen.count("BallBounceFunc"));
    const SoundBank& bank = Sounds(true);
    ASSERT_GE(bank.footsteps.size(), 2u);
    for (const ClipRef& c : bank.All()) {
        SCOPED_TRACE(c->name());
        EXPECT_GT(c->length(), 0.1f);
        // Compares absolute values, so a trough of -0.9 counts as a higher peak than 0.5. The peak
        // must be above 0.3 to be heard and within 1.0 to stay in the sample range.
        const auto peak = std::max_element(c->samples().begin(), c->samples().end(),
                                           [](float a, float b) { return std::abs(a) < std::abs(b); });
        EXPECT_GT(std::abs(*peak), 0.3f);
        EXPECT_LE(std::abs(*peak), 1.0f);
    }
}

TEST(ClipSounds, TheWhistleIsShrillAndTheFootstepLowWhatEachNames) {
    // Energy share of a band, by a crude DFT over a few bins.
    auto share = [](const ClipRef& c, double lo, double hi) {
        const auto& s = c->samples();
        // Looks at no more than the first 4096 samples, because the transform below costs bins
        // times samples.
        const std::size_t n = std::min<std::size_t>(s.size(), 4096);
        double band = 0, all = 0;
        // Takes every second bin below half the sample count and leaves out bin 0, the constant
        // offset. Bin k lies at k x rate / n, so with 4096 samples at 44100 Hz the first one is at
        // about 10.8 Hz.
        for (std::size_t k = 1; k < n / 2; k += 2) {
            double re = 0, im = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const double a = 2 * 3.14159265358979 * static_cast<double>(k * i) / static_cast<double>(n);
                re += s[i] * std::cos(a), im += s[i] * std::sin(a);
            }
            const double f = static_cast<double>(k) * c->sampleRate() / static_cast<double>(n);
            const double p = re * re + im * im;
            all += p;
            // The band includes its lower end and excludes its upper one, while all collects the
            // power of each bin visited. The result is therefore a share between 0 and 1 that does
            // not depend on how loud the clip is.
            if (f >= lo && f < hi) band += p;
        }
        return band / all;
    };
    const SoundBank& bank = Sounds(true);
    EXPECT_GT(share(bank.whistle, 2000, 4000), 0.7);
    EXPECT_GT(share(bank.footsteps[0], 0, 800), 0.5);
    EXPECT_GT(share(bank.swishes[0], 3000, 20000), 0.6);
}

struct Heard {
    World world;
    AnimEvents* events = nullptr;
    // Builds the component on a bare object with no character behind it. The tests using this look
    // at counts, pitch, volume and distances, not at the samples, unlike those that ask for
    // Sounds(true).
    Heard() {
        world.log().SetEchoLevel(LogLevel::Off);
        events = world.CreateObject("Model")->AddComponent<AnimEvents>();
        events->UseSounds(Sounds(false));
    }
};

TEST(ClipSounds, FootingSoundsComeOnlyFromTheDominantClipAndPitchCarriesOver) {
    Heard h;
    AnimEvents& e = *h.events;
    // The second argument is the blend weight of the clip that fires the event: 0.4 must stay
    // silent and 0.6 must sound.
    e.Fire(RowOf("BallBounceFunc"), 0.4f);
    EXPECT_EQ(e.audio->oneShotCount(), 0u) << "a clip blended at 0.4 is silent";
    e.Fire(RowOf("BallBounceFunc"), 0.6f);
    EXPECT_EQ(e.audio->oneShotCount(), 1u);
    EXPECT_EQ(e.audio->minDistance(), 10.0f);
    EXPECT_EQ(e.audio->maxDistance(), 30.0f);

    e.Fire(RowOf("Steal"), 1.0f);
    const float stealPitch = e.audio->pitch();
    EXPECT_GE(stealPitch, 0.8f);
    EXPECT_LE(stealPitch, 1.2f);
    // The events share one audio source, so whatever a row does not set stays as the last one left
    // it. The pitch survives the kick, while the minimum distance is no longer the 10 of the
    // bounce.
    e.Fire(RowOf("KickWoosh"), 1.0f);
    EXPECT_EQ(e.audio->pitch(), stealPitch) << "a kick keeps the pitch the steal chose";
    EXPECT_EQ(e.audio->maxDistance(), 30.0f);
    EXPECT_EQ(e.audio->minDistance(), 2.0f);
    EXPECT_EQ(e.audio->volume(), 1.0f);

    e.Fire(RowOf("OnFootstep"), 1.0f);  // no character: no footstep clips, no sound
    // Three in all: the bounce at 0.6, the steal and the kick. The footstep has added nothing.
    EXPECT_EQ(e.audio->oneShotCount(), 3u);
    h.world.log().SetEchoLevel(LogLevel::Off);
    EXPECT_TRUE(e.CallMethod("CelebrateEvent"));
}

TEST(NamedSounds, PlayByNameWithTheSpreadAndWarnOnAnUnknownName) {
    World world;
    world.log().SetEchoLevel(LogLevel::Off);
    auto* audio = world.CreateObject("AudioManager")->AddComponent<AudioManager>();
    audio->Add(Sound{"Whistle", Sounds(false).whistle});
    // Points at the manager's own entry, whose source the checks below read after each Play.
    const Sound& whistle = *audio->Find("Whistle");
    // Volume and pitch vary from one play to the next, so fifty plays test the limits better than
    // one. They are 5 % either way: 0.75 gives 0.7125 to 0.7875, and a pitch of 1 gives 0.95 to
    // 1.05.
    for (int i = 0; i < 50; ++i) {
        audio->Play("Whistle");
        ASSERT_TRUE(whistle.source->isPlaying());
        EXPECT_GE(whistle.source->volume(), 0.7125f);
        EXPECT_LE(whistle.source->volume(), 0.7875f);
        EXPECT_GE(whistle.source->pitch(), 0.95f);
        EXPECT_LE(whistle.source->pitch(), 1.05f);
    }
    audio->Play("whistle");
    EXPECT_TRUE(world.log().Contains("Sound: whistle not found!")) << "names are case-sensitive";
    audio->Stop("Whistle");
    EXPECT_FALSE(whistle.source->isPlaying());
}

// Tracks of a few seconds at a low rate, so a test hears several repeats quickly.
std::shared_ptr<const AudioClip> Track(const std::string& name, float seconds) {
    // At 1000 samples a second a track of 2 s has 2000 samples. Silence is enough, as the tests
    // using it look at play times, names and weights.
    return std::make_shared<AudioClip>(AudioClip::Silent(name, static_cast<std::size_t>(seconds * 1000), 1000));
}

struct Music {
    World world;
    AdaptiveMusicManager* music = nullptr;
    // Gives the three lists the same number of tracks, and the three layers of a track the same
    // length, which the manager needs to keep them in step.
    explicit Music(std::vector<float> lengths) {
        world.log().SetEchoLevel(LogLevel::Off);
        music = world.CreateObject("AdaptiveMusic")->AddComponent<AdaptiveMusicManager>();
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            const std::string n = std::to_string(i);
            music->calmClips.push_back(Track("calm" + n, lengths[i]));
            music->mediumClips.push_back(Track("medium" + n, lengths[i]));
            music->intenseClips.push_back(Track("intense" + n, lengths[i]));
        }
    }
    void Seconds(float s) {
        // The added half rounds to the nearest frame, so a quotient just under 60 is not cut to
        // 59. Seconds(kFrame) runs exactly one frame.
        for (int i = 0; i < static_cast<int>(s / kFrame + 0.5f); ++i) world.Frame(kFrame);
    }
};

TEST(AdaptiveMusic, EachTrackThreeTimesThenTheNextWithTheLayersInStep) {
    Music m({1.0f, 2.0f});
    // One frame lets the manager start and pick its track. The test reads that index and does not
    // assume 0, so the order below is worked out from it.
    m.Seconds(kFrame);
    const int first = m.music->currentTrackIndex;
    std::vector<int> order;
    int last = first;
    // Twenty seconds, comfortably past the second change, which is due after about 12 s whichever
    // track comes first.
    for (int frame = 0; frame < 60 * 20; ++frame) {
        m.world.Frame(kFrame);
        AdaptiveMusicManager& a = *m.music;
        if (a.currentTrackIndex != last) {
            order.push_back(a.currentTrackIndex);
            last = a.currentTrackIndex;
        }
        // Sample for sample: the three layers play the same entry at the same time.
        ASSERT_EQ(a.calmSource->time(), a.mediumSource->time()) << frame;
        ASSERT_EQ(a.calmSource->time(), a.intenseSource->time()) << frame;
        const auto n = std::to_string(a.currentTrackIndex);
        ASSERT_EQ(a.calmSource->clip()->name(), "calm" + n);
        ASSERT_EQ(a.intenseSource->clip()->name(), "intense" + n);
    }
    // 1 s and 2 s tracks, each three times with the half-second wait: about 4.5 s and 7.5 s.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], (first + 1) % 2);
    EXPECT_EQ(order[1], first) << "after the last track the first follows";
}

TEST(AdaptiveMusic, TheIntensityGlidesAndBlendsTwoLayersAtATime) {
    Music m({60.0f});
    m.Seconds(kFrame);
    // The three calls follow each other without a frame between them, so the first two only test
    // the clamping to 0 and 1 and the glide starts towards 1.
    m.music->SetIntensity(2.0f);
    EXPECT_EQ(m.music->targetIntensity, 1.0f);
    m.music->SetIntensity(-1.0f);
    EXPECT_EQ(m.music->targetIntensity, 0.0f);
    m.music->SetIntensity(1.0f);
    m.Seconds(1.0f);
    // Each frame closes 1/60 of the distance that is left, so after 60 frames (59/60)^60, about
    // 0.365, remains.
    EXPECT_NEAR(m.music->intensity, 1.0 - std::pow(1.0 - 1.0 / 60.0, 60.0), 0.02) << "about 63 % in a second";
    struct Case {
        float i, calm, medium, intense;
    };
    // Calm peaks at 0, medium at 0.5 and intense at 1, each fading out over half the range. The
    // weights add up to 1 in each case: 0.25 gives half calm and half medium.
    for (Case c : {Case{0, 1, 0, 0}, {0.25f, 0.5f, 0.5f, 0}, {0.5f, 0, 1, 0}, {0.75f, 0, 0.5f, 0.5f}, {1, 0, 0, 1}}) {
        EXPECT_FLOAT_EQ(AdaptiveMusicManager::CalmWeight(c.i), c.calm) << c.i;
        EXPECT_FLOAT_EQ(AdaptiveMusicManager::MediumWeight(c.i), c.medium) << c.i;
        EXPECT_FLOAT_EQ(AdaptiveMusicManager::IntenseWeight(c.i), c.intense) << c.i;
    }
}

TEST(AdaptiveMusic, UnequalListsAreAnErrorAndSilence) {
    Music m({1.0f});
    // Makes two intense tracks against one calm and one medium, before the first frame, so the
    // manager meets the mismatch when it starts.
    m.music->intenseClips.push_back(Track("extra", 1.0f));
    m.Seconds(0.5f);
    EXPECT_TRUE(m.world.log().Contains("All intensity lists must have the same number of tracks."));
    EXPECT_FALSE(m.music->isPlaying);
    EXPECT_FALSE(m.music->calmSource->isPlaying());
}

TEST(AdaptiveMusic, TheComposedVersionsAreOnePieceAtThreeEnergies) {
    const auto& tracks = MusicTracks(true);
    ASSERT_GE(tracks.size(), 3u);
    for (const MusicTrack& t : tracks) {
        SCOPED_TRACE(t.calm->name());
        EXPECT_EQ(t.calm->sampleRate(), kMusicRate);
        // The layers are played in step, so one with fewer frames would run out before the others.
        EXPECT_EQ(t.calm->frames(), t.medium->frames());
        EXPECT_EQ(t.calm->frames(), t.intense->frames());
        EXPECT_NEAR(t.calm->length(), 60.0f, 5.0f);
        const auto& c = t.calm->samples();
        const auto& i = t.intense->samples();
        ASSERT_EQ(c.size(), i.size());
        // The energies climb: louder, and brighter (hats, arpeggios) from calm to intense.
        auto brightness = [](const std::vector<float>& x) {
            double d = 0, e = 0;
            // Sets the energy of the steps between neighbouring samples against the energy of the
            // signal. Doubling the volume multiplies both by 4, so loudness cancels out and only
            // higher frequencies raise the result. It starts at 1 because each sample needs the
            // one before it.
            for (std::size_t k = 1; k < x.size(); ++k) d += (x[k] - x[k - 1]) * (x[k] - x[k - 1]), e += x[k] * x[k];
            return d / e;
        };
        const auto& m = t.medium->samples();
        EXPECT_LT(Rms(c, 0, c.size()), Rms(m, 0, m.size()));
        EXPECT_LT(Rms(m, 0, m.size()), Rms(i, 0, i.size()));
        EXPECT_LT(brightness(c), brightness(m));
        EXPECT_LT(brightness(m), brightness(i));
    }
}

}  // namespace
}  // namespace hw
