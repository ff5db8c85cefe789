#pragma once
// The match music in layers: every track in three versions (calm, medium, intense) of the same
// length and tempo, started together on three sources so they stay in step, their volumes
// blended from one intensity between 0 and 1 that the local characters set every frame from
// where the ball is and who has it. The intensity glides to its target; each track is heard
// three times, then the next follows.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Random.h"
#include "platform/engine/World.h"

namespace hw {

class AdaptiveMusicManager : public Behaviour {
public:
    static AdaptiveMusicManager* Instance(World& world) { return world.Instance<AdaptiveMusicManager>(); }

    std::unique_ptr<AudioSource> calmSource, mediumSource, intenseSource;
    std::vector<std::shared_ptr<const AudioClip>> calmClips, mediumClips, intenseClips;
    float volume = 1.0f;
    float lerpSpeed = 1.0f;  // how fast the intensity follows its target, per second
    float intensity = 0.0f;
    float targetIntensity = 0.0f;
    int currentTrackIndex = 0;
    bool isPlaying = false;
    int loopCount = 0;
    float switchCooldown = 0.0f;

    // Clamped to 0..1; the last value set in a frame counts.
    void SetIntensity(float newTarget) { targetIntensity = std::clamp(newTarget, 0.0f, 1.0f); }
    // The three layers' volumes for an intensity, before the music volume.
    static float CalmWeight(float i) { return std::clamp(1.0f - 2.0f * i, 0.0f, 1.0f); }
    static float MediumWeight(float i) { return std::clamp(1.0f - std::abs(i - 0.5f) * 2.0f, 0.0f, 1.0f); }
    static float IntenseWeight(float i) { return std::clamp(2.0f * i - 1.0f, 0.0f, 1.0f); }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void PlayCurrentTrack();
    void ApplyVolumes();
    // The music's own draws: what plays never moves the match's random sequence.
    Random dice_{0x5EED};
};

}  // namespace hw
