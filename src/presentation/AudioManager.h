#pragma once
// The scene's table of named sounds ("Whistle", "Goal", "Cheer") that match code plays by name,
// each on a source of its own in the effects group, at its volume and pitch with a little
// random spread so repeats never sound machine-made.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/Signal.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Random.h"

namespace hw {

struct MatchEvents;
class MixerGroup;
class World;

struct Sound {
    std::string name;
    std::shared_ptr<const AudioClip> clip;
    float volume = 0.75f;
    float volumeVariance = 0.1f;  // relative spread of the volume
    float pitch = 1.0f;
    float pitchVariance = 0.1f;  // relative spread of the pitch
    bool loop = false;
    std::shared_ptr<AudioSource> source;  // made by the manager
};

class AudioManager : public Behaviour {
public:
    MixerGroup* mixerGroup = nullptr;  // the effects group unless the scene says otherwise
    // The scene's table; every name the match plays must be here. Sources are made for the
    // sounds present when the manager starts and for any added with Add.
    std::vector<Sound> sounds;

    static AudioManager* instance(World& world);
    void Awake() override;
    void Start() override;
    // Adds a sound to the table with its own source.
    void Add(Sound sound);
    // The whistle at a kick-off, the goal horn, the cheer.
    void Follow(MatchEvents& events);

    // An unknown name logs "Sound: <name> not found!" and plays nothing.
    void Play(std::string_view sound);
    void Stop(std::string_view sound);
    const Sound* Find(std::string_view sound) const;

    // What was asked, in order (played names; stopped names).
    const std::vector<std::string>& played() const { return played_; }
    const std::vector<std::string>& stopped() const { return stopped_; }

private:
    Sound* Known(std::string_view sound);
    void MakeSource(Sound& sound);
    std::vector<std::string> played_;
    std::vector<std::string> stopped_;
    Connections matchLinks_;
    Random dice_{0xA0D10};  // sound spreads never move the match's random sequence
};

}  // namespace hw
