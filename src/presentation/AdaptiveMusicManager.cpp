/*
 * Plays three layers of one track at once and mixes them by intensity. Awake makes the sources,
 * Start checks the clip lists and begins a track, and Update moves the intensity, sets the volumes
 * and restarts or advances the track when it ends.
 */
#include "presentation/AdaptiveMusicManager.h"

#include "platform/Services.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace hw {

void AdaptiveMusicManager::Awake() {
    world().SetInstance<AdaptiveMusicManager>(this);
    AudioSystem& audio = Services::Of(world()).audio();
    for (auto* source : {&calmSource, &mediumSource, &intenseSource}) {
        *source = audio.CreateSource();
        (*source)->SetMixerGroup(audio.FindGroup("Music"));
    }
}

void AdaptiveMusicManager::Start() {
    // One index picks from all three lists, so unequal lengths would read past the end of the
    // shorter ones.
    if (calmClips.size() != mediumClips.size() || calmClips.size() != intenseClips.size()) {
        log().Error("All intensity lists must have the same number of tracks.");
        SetEnabled(false);
        return;
    }
    if (calmClips.empty()) {
        log().Error("The music has no tracks.");
        SetEnabled(false);
        return;
    }
    currentTrackIndex = dice_.Range(0, static_cast<int>(calmClips.size()));
    PlayCurrentTrack();
}

// All three start in the same frame from the start, so they stay sample for sample in step.
void AdaptiveMusicManager::PlayCurrentTrack() {
    const auto i = static_cast<std::size_t>(currentTrackIndex);
    calmSource->SetClip(calmClips[i]);
    mediumSource->SetClip(mediumClips[i]);
    intenseSource->SetClip(intenseClips[i]);
    ApplyVolumes();
    calmSource->Play();
    mediumSource->Play();
    intenseSource->Play();
    isPlaying = true;
}

// At intensity 0.25 calm and medium each play at half the music volume and intense is silent.
void AdaptiveMusicManager::ApplyVolumes() {
    calmSource->SetVolume(CalmWeight(intensity) * volume);
    mediumSource->SetVolume(MediumWeight(intensity) * volume);
    intenseSource->SetVolume(IntenseWeight(intensity) * volume);
}

void AdaptiveMusicManager::Update() {
    const float dt = time().deltaTime;
    // The clamp stops a long frame from overshooting the target.
    intensity += (targetIntensity - intensity) * std::clamp(dt * lerpSpeed, 0.0f, 1.0f);
    ApplyVolumes();
    switchCooldown -= dt;
    // The calm layer alone decides when a track has ended.
    if (!calmSource->isPlaying() && isPlaying && switchCooldown < 0.0f) {
        ++loopCount;
        // For the next half second a source that isn't reporting playback yet can't count as
        // another ended loop.
        switchCooldown = 0.5f;
        if (loopCount >= 3) {
            loopCount = 0;
            currentTrackIndex = (currentTrackIndex + 1) % static_cast<int>(calmClips.size());
        }
        PlayCurrentTrack();
    }
}

}  // namespace hw
