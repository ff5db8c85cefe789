#pragma once
// A sound emitter made by AudioSystem::CreateSource: one main clip (Play, Stop, loop) plus any
// number of overlapping one-shots. Playing state follows the system's clock, advanced by the
// frame time times the pitch, on every output alike. Destroying the source stops its sound.
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/audio/AudioOutput.h"

namespace hw {

class AudioClip;
class AudioSystem;
class MixerGroup;

class AudioSource {
public:
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // Changing the clip stops the main clip.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& clip() const { return clip_; }

    // Clamped to 0..1; NaN is ignored.
    void SetVolume(float volume);
    float volume() const { return volume_; }
    // Clamped to 0..3; 0 holds the sound where it is.
    void SetPitch(float pitch);
    float pitch() const { return pitch_; }
    void SetLoop(bool loop) { loop_ = loop; }
    bool loop() const { return loop_; }
    // 0: heard the same everywhere (menus, music); 1: fully 3D, fading with distance.
    void SetSpatialBlend(float blend);
    float spatialBlend() const { return spatialBlend_; }
    // Full volume up to minDistance, then falling as minDistance / distance until maxDistance.
    void SetMinDistance(float d);
    void SetMaxDistance(float d);
    float minDistance() const { return minDistance_; }
    float maxDistance() const { return maxDistance_; }
    void SetPosition(glm::vec3 position) { position_ = position; }
    glm::vec3 position() const { return position_; }
    // Null plays into the master group.
    void SetMixerGroup(MixerGroup* group) { group_ = group; }
    MixerGroup* mixerGroup() const { return group_; }

    // Starts the main clip from the beginning (restarts it if playing). No clip: nothing.
    void Play();
    // Plays `clip` once over whatever is playing; the main clip is not touched.
    void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);
    // Stops the main clip and every one-shot.
    void Stop();

    // The main clip or a one-shot is still sounding.
    bool isPlaying() const { return main_.has_value() || !oneShots_.empty(); }
    // Seconds into the main clip (0 when stopped).
    float time() const { return main_ ? main_->time : 0.0f; }
    std::size_t oneShotCount() const { return oneShots_.size(); }
    // Gain of the main clip at the listener now: volume, groups and distance.
    float EffectiveGain() const { return GainFor(1.0f); }

    // More overlapping one-shots than this on one source drop the oldest.
    static constexpr std::size_t kMaxOneShots = 16;

private:
    friend class AudioSystem;

    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        float time = 0.0f;
        float volumeScale = 1.0f;
        VoiceId id = kNoVoice;
    };

    explicit AudioSource(AudioSystem& system) : system_(&system) {}
    // Advances every voice by dt at the pitch and hands the output their new state.
    void Advance(float dt);
    VoiceState StateFor(const Voice& voice) const;
    float GainFor(float volumeScale) const;
    void StopVoice(Voice& voice);
    void StopAll();
    void Detach();

    AudioSystem* system_;
    std::shared_ptr<const AudioClip> clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    float spatialBlend_ = 0.0f;
    float minDistance_ = 1.0f;
    float maxDistance_ = 500.0f;
    glm::vec3 position_{0.0f};
    MixerGroup* group_ = nullptr;
    std::optional<Voice> main_;
    std::vector<Voice> oneShots_;
};

}  // namespace hw
