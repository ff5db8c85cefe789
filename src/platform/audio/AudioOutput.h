#pragma once
// The contract between the audio system and what makes sound. The system keeps the clock (when
// a voice ends) and the gains; an output only plays voices as told. The null output plays
// nothing, or mixes what it is told into a WAV file; the OpenAL output (platform/audio/OpenAlOutput.h, in the window library) is the only
// place that touches OpenAL.
#include <cstdint>
#include <functional>
#include <memory>

#include <glm/vec3.hpp>

namespace hw {

class AudioClip;
class Log;

using VoiceId = std::uint32_t;
inline constexpr VoiceId kNoVoice = 0;

// What a playing voice sounds like this frame, in the game's coordinates.
struct VoiceState {
    float gain = 1.0f;   // final linear gain: volume, groups and distance already applied
    float pitch = 1.0f;  // playback rate
    bool loop = false;
    bool positional = false;  // panned from `position`; else heard at the listener
    glm::vec3 position{0.0f};
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual const char* name() const = 0;
    // Returns kNoVoice when it cannot play one more (the sound is then silent, timing unchanged).
    virtual VoiceId Start(const std::shared_ptr<const AudioClip>& clip, const VoiceState& state) = 0;
    virtual void Update(VoiceId voice, const VoiceState& state) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetListener(glm::vec3 position, glm::vec3 forward, glm::vec3 up) = 0;
    // Once per frame of `dt` seconds, after every voice was updated.
    virtual void EndFrame(float /*dt*/) {}
};

class WavWriter;
// Silent unless given a recorder: then every frame's voices are mixed (gains as told, pitch as
// playback rate, mono) into it at its sample rate.
std::unique_ptr<AudioOutput> MakeNullAudioOutput(std::unique_ptr<WavWriter> recorder = nullptr);
// Opens a device output; null when none opens (the reason is logged).
using AudioDeviceOpener = std::function<std::unique_ptr<AudioOutput>(Log&)>;

}  // namespace hw
