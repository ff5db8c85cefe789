/*
 * Runs one source's voices on the system's clock and tells the output what to start, change and
 * stop. Play and PlayOneShot create a voice; Advance then moves its time and either sends a fresh
 * state or ends it. The end is decided here from the clip's length, so a voice the output refused
 * still runs its full time. Detach cuts the link to the system, after which playing does nothing
 * and the gain is 0.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Log.h"

namespace hw {

namespace {

bool Playable(const std::shared_ptr<const AudioClip>& clip) {
    return clip && clip->length() > 0.0f;
}

// std::clamp would let NaN through, so NaN returns `keep`, the caller's fallback.
float Clamped(float v, float lo, float hi, float keep) {
    return std::isnan(v) ? keep : std::clamp(v, lo, hi);
}

// Inverse-distance roll-off, flat inside minDistance and beyond maxDistance.
float Rolloff(float distance, float minDistance, float maxDistance) {
    if (distance <= minDistance) return 1.0f;
    if (minDistance <= 0.0f) return 0.0f;
    // With minDistance 2 and maxDistance 10, distance 8 gives 0.25 and distance 50 gives 2 / 10 =
    // 0.2. A maxDistance below minDistance counts as minDistance.
    return minDistance / std::min(distance, std::max(maxDistance, minDistance));
}

}  // namespace

AudioSource::~AudioSource() {
    // A detached source must not touch the system, which may already be gone.
    if (!system_) return;
    StopAll();
    system_->Unregister(this);
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    if (clip == clip_) return;
    if (main_) StopVoice(*main_);
    main_.reset();
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    volume_ = Clamped(volume, 0.0f, 1.0f, volume_);
}
void AudioSource::SetPitch(float pitch) {
    pitch_ = Clamped(pitch, 0.0f, 3.0f, pitch_);
}
void AudioSource::SetSpatialBlend(float blend) {
    spatialBlend_ = Clamped(blend, 0.0f, 1.0f, spatialBlend_);
}
void AudioSource::SetMinDistance(float d) {
    minDistance_ = Clamped(d, 0.0f, INFINITY, minDistance_);
}
void AudioSource::SetMaxDistance(float d) {
    maxDistance_ = Clamped(d, 0.0f, INFINITY, maxDistance_);
}

void AudioSource::Play() {
    if (main_) StopVoice(*main_);
    main_.reset();
    if (!system_ || !Playable(clip_)) return;
    // Stored before StateFor runs, since that recognises the main voice by its address in main_
    // when it sets the loop flag.
    main_ = Voice{clip_};
    main_->id = system_->output_->Start(clip_, StateFor(*main_));
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
    if (!system_) return;
    if (!clip) {
        system_->log_.Warning("Audio: PlayOneShot without a clip");
        return;
    }
    if (!Playable(clip)) return;
    // New one-shots go to the back, so the front is the oldest. It is stopped first because
    // erasing a Voice does not stop its sound.
    if (oneShots_.size() >= kMaxOneShots) {
        StopVoice(oneShots_.front());
        oneShots_.erase(oneShots_.begin());
    }
    // The scale may exceed 1, as GainFor clamps only the final product: volume 0.5 with scale 2
    // can reach 1.
    Voice& voice =
        oneShots_.emplace_back(Voice{std::move(clip), 0.0f, Clamped(volumeScale, 0.0f, INFINITY, 1.0f)});
    voice.id = system_->output_->Start(voice.clip, StateFor(voice));
}

void AudioSource::Stop() {
    StopAll();
}

void AudioSource::StopVoice(Voice& voice) {
    if (system_ && voice.id != kNoVoice) system_->output_->Stop(voice.id);
    voice.id = kNoVoice;
}

void AudioSource::StopAll() {
    if (main_) StopVoice(*main_);
    main_.reset();
    for (Voice& v : oneShots_) StopVoice(v);
    oneShots_.clear();
}

void AudioSource::Detach() {
    // StopVoice needs system_ to reach the output, so this comes before clearing it.
    StopAll();
    system_ = nullptr;
}

float AudioSource::GainFor(float volumeScale) const {
    if (!system_) return 0.0f;
    const MixerGroup& group = group_ ? *group_ : system_->master();
    float distance = glm::distance(position_, system_->listenerPosition());
    // Blends between no fading and the full roll-off: roll-off 0.25 at blend 0.5 gives 1 - 0.75 *
    // 0.5 = 0.625.
    float spatial = 1.0f + (Rolloff(distance, minDistance_, maxDistance_) - 1.0f) * spatialBlend_;
    return std::clamp(volume_ * volumeScale * group.EffectiveGain() * spatial, 0.0f, 1.0f);
}

VoiceState AudioSource::StateFor(const Voice& voice) const {
    VoiceState s;
    s.gain = GainFor(voice.volumeScale);
    s.pitch = pitch_;
    s.loop = loop_ && main_ && &voice == &*main_;
    s.positional = spatialBlend_ > 0.0f;
    s.position = position_;
    return s;
}

void AudioSource::Advance(float dt) {
    float step = dt * pitch_;
    if (main_) {
        main_->time += step;
        float length = main_->clip->length();
        if (main_->time < length) {
            system_->output_->Update(main_->id, StateFor(*main_));
        } else if (loop_) {
            // Keeps the overshoot so the loop stays in time: 2.3 s into a 2 s clip becomes 0.3 s.
            main_->time = std::fmod(main_->time, length);
            system_->output_->Update(main_->id, StateFor(*main_));
        } else {
            StopVoice(*main_);
            main_.reset();
        }
    }
    for (Voice& v : oneShots_) {
        v.time += step;
        if (v.time < v.clip->length())
            system_->output_->Update(v.id, StateFor(v));
        else
            StopVoice(v);
    }
    // The same test as in the loop above, so exactly the voices just stopped are removed.
    std::erase_if(oneShots_, [](const Voice& v) { return v.time >= v.clip->length(); });
}

}  // namespace hw
