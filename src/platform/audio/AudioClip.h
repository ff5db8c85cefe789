#pragma once
// A sound the game synthesises at start: mono float samples (-1..1) at a sample rate. Sources
// share clips through shared_ptr, so a clip lives while anything plays it.
#include <string>
#include <vector>

namespace hw {

class AudioClip {
public:
    AudioClip(std::string name, std::vector<float> samples, int sampleRate);
    // A clip that lasts `frames` samples of silence and holds none: what a world nobody hears
    // times its long sounds (the music) with, instead of composing them.
    static AudioClip Silent(std::string name, std::size_t frames, int sampleRate);

    const std::string& name() const { return name_; }
    // Empty for a silent clip.
    const std::vector<float>& samples() const { return samples_; }
    std::size_t frames() const { return frames_; }
    int sampleRate() const { return sampleRate_; }
    // Seconds at pitch 1; 0 for an empty clip or a rate that is not positive (never plays).
    float length() const;

private:
    std::string name_;
    std::vector<float> samples_;
    std::size_t frames_;
    int sampleRate_;
};

}  // namespace hw
