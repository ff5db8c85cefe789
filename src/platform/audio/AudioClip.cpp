/*
 * Builds clips and times them from a stored frame count, so a silent clip has a length without
 * holding samples.
 */
#include "platform/audio/AudioClip.h"

namespace hw {

// Relies on samples_ being declared before frames_, which reads its size after the move.
AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), frames_(samples_.size()), sampleRate_(sampleRate) {}

AudioClip AudioClip::Silent(std::string name, std::size_t frames, int sampleRate) {
    AudioClip clip(std::move(name), {}, sampleRate);
    clip.frames_ = frames;
    return clip;
}

float AudioClip::length() const {
    if (sampleRate_ <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(frames_) / sampleRate_);
}

}  // namespace hw
