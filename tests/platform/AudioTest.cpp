/*
 * Checks the audio system's clock, gain and lifetime rules without needing sound hardware. Sources
 * come from an AudioSystem, and their play position moves only when Update is given a frame time,
 * so the tests step time by hand and compare exact positions. Gain is worked out on request from
 * the source, its mixer groups and its distance to the listener. Most tests share the fixture's
 * system and one-second clip; the last one runs the same script on an OpenAL output and compares
 * the two traces.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/OpenAlOutput.h"
#include "platform/engine/Log.h"

namespace hw {
namespace {

// A clip of exactly `seconds` at a rate that makes the quarter-second steps below exact.
std::shared_ptr<const AudioClip> Clip(const char* name, float seconds) {
    // At 8000 samples a second a 0.25 s step is 2000 samples, a whole number, so positions do not
    // drift over many frames.
    constexpr int kRate = 8000;
    std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin(static_cast<float>(i) * 0.2f) * 0.5f;
    return std::make_shared<AudioClip>(name, std::move(samples), kRate);
}

class AudioTest : public ::testing::Test {
protected:
    AudioTest() {
        log.SetEchoLevel(LogLevel::Off);
        audio = AudioSystem::Create(log);
        whistle = Clip("Whistle", 1.0f);
    }

    // Declared before the audio system so that it is destroyed after it: sources still write
    // messages here long after Create has returned.
    Log log;
    std::unique_ptr<AudioSystem> audio;
    std::shared_ptr<const AudioClip> whistle;
};

TEST_F(AudioTest, AClipPlaysForItsLengthOverThePitch) {
    struct Case {
        float pitch;
        int quartersPlaying;  // frames of 0.25 s after which it still plays
    };
    // The one-second clip lasts 1 / pitch seconds: 4 frames at pitch 1, 2 at pitch 2 and 8 at
    // pitch 0.5. Each count is one less, because the source must stop on the very frame that
    // reaches the end.
    for (Case c : {Case{1.0f, 3}, Case{2.0f, 1}, Case{0.5f, 7}}) {
        auto source = audio->CreateSource();
        source->SetClip(whistle);
        source->SetPitch(c.pitch);
        source->Play();
        EXPECT_TRUE(source->isPlaying());
        for (int frame = 1; frame <= c.quartersPlaying; ++frame) {
            audio->Update(0.25f);
            EXPECT_TRUE(source->isPlaying()) << "pitch " << c.pitch << " frame " << frame;
            // The position counts seconds of clip, not of real time: at pitch 0.5 the first frame
            // moves it by 0.125.
            EXPECT_FLOAT_EQ(source->time(), 0.25f * c.pitch * frame);
        }
        audio->Update(0.25f);
        EXPECT_FALSE(source->isPlaying()) << "pitch " << c.pitch;
        EXPECT_EQ(source->time(), 0.0f);
    }
}

TEST_F(AudioTest, ALoopKeepsPlayingUntilStopped) {
    auto music = audio->CreateSource();
    music->SetClip(whistle);
    music->SetLoop(true);
    music->Play();
    for (int frame = 0; frame < 5; ++frame) audio->Update(0.25f);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FLOAT_EQ(music->time(), 0.25f);  // wrapped once
    audio->Update(7.5f);                    // a long hitch wraps too
    // 0.25 + 7.5 = 7.75, which is seven whole rounds and 0.75 left over, so the wrap has to take a
    // remainder and not just subtract one clip length.
    EXPECT_FLOAT_EQ(music->time(), 0.75f);

    music->Stop();
    EXPECT_FALSE(music->isPlaying());
    audio->Update(0.25f);
    EXPECT_FALSE(music->isPlaying());
}

TEST_F(AudioTest, PlayRestartsAndANewClipStopsTheOldOne) {
    auto source = audio->CreateSource();
    source->Play();  // no clip: nothing
    EXPECT_FALSE(source->isPlaying());
    source->SetClip(whistle);
    source->Play();
    audio->Update(0.5f);
    source->Play();
    EXPECT_EQ(source->time(), 0.0f);
    EXPECT_TRUE(source->isPlaying());
    // Changing the clip stops the source and does not start the new one; that takes another Play.
    source->SetClip(Clip("Goal", 2.0f));
    EXPECT_FALSE(source->isPlaying());
    // A clip with no samples has no length to play through, so Play must leave the source stopped.
    source->SetClip(std::make_shared<AudioClip>("Empty", std::vector<float>{}, 8000));
    source->Play();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, OneShotsOverlapWithoutTouchingTheMainClip) {
    auto feet = audio->CreateSource();
    feet->SetClip(whistle);
    feet->SetLoop(true);
    feet->Play();
    auto step = Clip("Footstep", 0.5f);
    // The half-second steps start at 0 and 0.25 s, so they end at 0.5 and 0.75 s and the count
    // goes 2, 1, 0. The looping clip's own position runs on beside them.
    feet->PlayOneShot(step, 0.4f);
    audio->Update(0.25f);
    feet->PlayOneShot(step);
    EXPECT_EQ(feet->oneShotCount(), 2u);
    EXPECT_FLOAT_EQ(feet->time(), 0.25f);
    audio->Update(0.25f);
    EXPECT_EQ(feet->oneShotCount(), 1u);
    audio->Update(0.25f);
    EXPECT_EQ(feet->oneShotCount(), 0u);
    EXPECT_TRUE(feet->isPlaying());
    EXPECT_FLOAT_EQ(feet->time(), 0.75f);

    // A source with only a one-shot plays until it ends; Stop ends everything.
    auto events = audio->CreateSource();
    events->PlayOneShot(step);
    EXPECT_TRUE(events->isPlaying());
    // The position belongs to the main clip alone, so it stays at 0 while only a one-shot is
    // heard.
    EXPECT_EQ(events->time(), 0.0f);
    feet->PlayOneShot(step);
    feet->Stop();
    EXPECT_FALSE(feet->isPlaying());
    EXPECT_EQ(feet->oneShotCount(), 0u);
    audio->Update(0.5f);
    EXPECT_FALSE(events->isPlaying());

    events->PlayOneShot(nullptr);
    EXPECT_TRUE(log.Contains("PlayOneShot without a clip"));
    // Asks for five more than the limit with no time passing, so none can end in between and the
    // count must stop at the cap.
    for (std::size_t i = 0; i < AudioSource::kMaxOneShots + 5; ++i) events->PlayOneShot(step);
    EXPECT_EQ(events->oneShotCount(), AudioSource::kMaxOneShots);
}

TEST_F(AudioTest, BadFrameTimesDoNotMoveTheClock) {
    auto source = audio->CreateSource();
    source->SetClip(whistle);
    source->Play();
    audio->Update(-1.0f);
    audio->Update(std::nanf(""));
    audio->Update(INFINITY);
    EXPECT_EQ(source->time(), 0.0f);
    // Pitch 0 freezes the position but does not end playback, even over a 5 s frame.
    source->SetPitch(0.0f);  // held
    audio->Update(5.0f);
    EXPECT_TRUE(source->isPlaying());
    // Clamped, one frame gives 0.25 * 3 = 0.75; at pitch 9 it would give 2.25 and run past the end
    // of the clip.
    source->SetPitch(9.0f);  // clamped to 3
    audio->Update(0.25f);
    EXPECT_FLOAT_EQ(source->time(), 0.75f);
}

TEST_F(AudioTest, GainMultipliesUpTheMixerChain) {
    MixerGroup& master = audio->master();
    MixerGroup* music = audio->FindGroup("Music");
    ASSERT_NE(music, nullptr);
    ASSERT_NE(audio->FindGroup("SFX"), nullptr);
    // The music pointer was fetched before this group was added and is used after it, so adding a
    // group must not move the existing ones.
    MixerGroup& crowd = audio->CreateGroup("Crowd", audio->FindGroup("SFX"));
    // A name that is already taken returns the existing group instead of making a second one.
    EXPECT_EQ(&audio->CreateGroup("Crowd"), &crowd);

    master.SetVolume(0.5f);
    music->SetVolume(0.5f);
    auto calm = audio->CreateSource();
    calm->SetMixerGroup(music);
    calm->SetVolume(0.8f);
    // Source 0.8 * music 0.5 * master 0.5 = 0.2.
    EXPECT_FLOAT_EQ(calm->EffectiveGain(), 0.2f);
    auto cheer = audio->CreateSource();
    cheer->SetMixerGroup(&crowd);
    crowd.SetVolume(0.5f);
    // Crowd 0.5 * master 0.5 = 0.25; SFX sits between them at full volume and changes nothing.
    EXPECT_FLOAT_EQ(cheer->EffectiveGain(), 0.25f);
    auto unrouted = audio->CreateSource();
    EXPECT_FLOAT_EQ(unrouted->EffectiveGain(), 0.5f);  // plays into master

    master.SetMuted(true);
    EXPECT_EQ(calm->EffectiveGain(), 0.0f);
    EXPECT_EQ(cheer->EffectiveGain(), 0.0f);
    // Muting leaves the stored volumes alone, so the crowd's gain comes back as 0.25 once master
    // is unmuted.
    master.SetMuted(false);
    music->SetMuted(true);
    EXPECT_EQ(calm->EffectiveGain(), 0.0f);
    EXPECT_FLOAT_EQ(cheer->EffectiveGain(), 0.25f);

    // Crowd already leads up to master through SFX, so this link would make the walk up the chain
    // endless. The refusal must also leave master without a parent.
    EXPECT_FALSE(master.SetParent(&crowd));  // a loop is refused
    EXPECT_EQ(master.parent(), nullptr);
    master.SetVolume(3.0f);
    EXPECT_EQ(master.volume(), 1.0f);
}

TEST_F(AudioTest, ThreeDSoundsFadeWithDistanceFromTheListener) {
    auto ball = audio->CreateSource();
    ball->SetMinDistance(10.0f);
    ball->SetMaxDistance(30.0f);
    // The listener stands away from the origin, and the ball shares its x, so a distance measured
    // from the origin would give wrong gains. The case's distance is then simply the z offset.
    audio->SetListener({100.0f, 0.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    struct Case {
        float blend;
        float distance;
        float gain;
    };
    const Case cases[] = {
        {0.0f, 40.0f, 1.0f},          // 2D: the same everywhere
        {1.0f, 5.0f, 1.0f},           // inside minDistance
        {1.0f, 20.0f, 0.5f},          // minDistance / distance
        {1.0f, 300.0f, 1.0f / 3.0f},  // no further fall beyond maxDistance
        {0.5f, 20.0f, 0.75f},         // half 3D
    };
    for (const Case& c : cases) {
        // The blend mixes the flat gain of 1 with the distance gain: at 0.5 and 20 units that is
        // 0.5 * 1 + 0.5 * 0.5 = 0.75.
        ball->SetSpatialBlend(c.blend);
        ball->SetPosition({100.0f, 0.0f, c.distance});
        EXPECT_FLOAT_EQ(ball->EffectiveGain(), c.gain) << c.blend << " at " << c.distance;
    }
}

TEST_F(AudioTest, SourcesAndTheSystemMayDieInEitherOrder) {
    auto early = audio->CreateSource();
    early->SetClip(whistle);
    early->Play();
    {
        // This source dies while playing, so the next Update must no longer reach it.
        auto gone = audio->CreateSource();
        gone->SetClip(whistle);
        gone->Play();
    }
    audio->Update(0.25f);
    EXPECT_TRUE(early->isPlaying());

    // Once the system is gone, its sources must report silence and ignore Play and PlayOneShot
    // instead of calling into it.
    audio.reset();  // the scene's sources may outlive the world's audio
    EXPECT_FALSE(early->isPlaying());
    early->Play();
    early->PlayOneShot(whistle);
    EXPECT_FALSE(early->isPlaying());
    EXPECT_EQ(early->EffectiveGain(), 0.0f);
}

// OpenAL Soft's own silent driver: the device path must keep the same clock as the null output,
// past the point where the device runs out of voices.
TEST_F(AudioTest, TheOpenAlOutputKeepsTheSameTiming) {
    // Must come before the device is opened, since OpenAL Soft reads the variable when it sets
    // itself up.
    setenv("ALSOFT_DRIVERS", "null", 1);
    Log alLog;
    alLog.SetEchoLevel(LogLevel::Off);
    auto device = AudioSystem::Create(alLog, OpenOpenAlOutput);
    if (!device->hasDevice()) GTEST_SKIP() << "OpenAL opened no device";
    EXPECT_STREQ(device->outputName(), "openal");
    device->SetListener({0.0f, 1.8f, -5.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));

    // Runs one fixed sequence on a given system and returns its timing as text: 70 playing flags
    // per frame, then one clip position. Gains are left out, so the listener set on the device
    // alone makes no difference.
    auto script = [&](AudioSystem& sys) {
        std::vector<std::unique_ptr<AudioSource>> sources;
        std::string trace;
        auto shortClip = Clip("Bounce", 0.5f);
        for (int i = 0; i < 70; ++i) {
            auto& s = sources.emplace_back(sys.CreateSource());
            s->SetClip(i % 2 ? whistle : shortClip);
            s->SetSpatialBlend(i % 3 ? 1.0f : 0.0f);
            s->SetPosition({static_cast<float>(i), 0.0f, 3.0f});
            s->SetLoop(i % 5 == 0);
            // Mixes pitches 1, 1.25 and 1.5 with two clip lengths, so sources end on different
            // frames.
            s->SetPitch(1.0f + 0.25f * (i % 3));
            s->Play();
        }
        sources[1]->PlayOneShot(shortClip);
        // 12 frames of 0.125 s make 1.5 s, longer than any clip that does not loop, so the trace
        // also covers each of those endings.
        for (int frame = 0; frame < 12; ++frame) {
            sys.Update(0.125f);
            for (auto& s : sources) trace += s->isPlaying() ? '1' : '0';
            // Source 5 loops the one-second clip at pitch 1.5, so its position exposes differences
            // in wrapping that the flags would hide.
            trace += std::to_string(sources[5]->time()) + ";";
        }
        return trace;
    };
    EXPECT_EQ(script(*device), script(*audio));
    // The warning about too many sounds is written once, not again for each further source or
    // frame.
    EXPECT_EQ(alLog.Count("sounds at once"), 1u);
}

}  // namespace
}  // namespace hw
