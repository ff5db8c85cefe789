#pragma once
// Audio of one client: its sources, mixer groups and listener. A device output (OpenAL Soft, lent by
// the window library) plays the sound when one opens; otherwise a null output stands in with the
// same timing, so game logic (a clip still playing, a music track ending) behaves the same on a
// server, in tests and in a headless run.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/MixerGroup.h"

namespace hw {

class Log;

class AudioSystem {
public:
    // An empty `openDevice` (servers, tests, headless runs): always the null output.
    static std::unique_ptr<AudioSystem> Create(Log& log, const AudioDeviceOpener& openDevice = {});
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    std::unique_ptr<AudioSource> CreateSource();

    // Once a frame with the frame time in seconds; negative or non-finite counts as 0.
    void Update(float dt);

    // The ears, usually on the camera; rotation in the game's frame (z forward, y up).
    void SetListener(glm::vec3 position, glm::quat rotation);
    glm::vec3 listenerPosition() const { return listenerPosition_; }

    // "Master", with "Music" and "SFX" under it, exist from the start.
    MixerGroup& master() { return *groups_.front(); }
    MixerGroup* FindGroup(std::string_view name);
    // A new group under `parent` (master when null); an existing name returns that group as is.
    MixerGroup& CreateGroup(std::string name, MixerGroup* parent = nullptr);

    // True when the sound goes somewhere: a device plays it or a recording keeps it.
    bool hasDevice() const { return hasDevice_; }
    const char* outputName() const { return output_->name(); }

private:
    friend class AudioSource;

    AudioSystem(Log& log, std::unique_ptr<AudioOutput> output, bool hasDevice);
    void Unregister(AudioSource* source);

    Log& log_;
    std::unique_ptr<AudioOutput> output_;
    bool hasDevice_;
    glm::vec3 listenerPosition_{0.0f};
    std::vector<std::unique_ptr<MixerGroup>> groups_;
    std::vector<AudioSource*> sources_;
};

}  // namespace hw
