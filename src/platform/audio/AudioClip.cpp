#include "platform/audio/AudioClip.h"

namespace hw {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), sampleRate_(sampleRate) {}

float AudioClip::length() const {
    if (sampleRate_ <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(samples_.size()) / sampleRate_);
}

}  // namespace hw
