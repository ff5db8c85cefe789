#pragma once
// The scene's table of named sounds ("Whistle", "Goal", "Cheer") that match code plays by name.
// For now it knows the names and records every request; the synthesised clips and their
// sources join it with the sound work.
#include <string>
#include <string_view>
#include <vector>

#include "common/Signal.h"
#include "platform/engine/Component.h"

namespace hw {

struct MatchEvents;
class World;

class AudioManager : public Behaviour {
public:
    // The scene's table; every name the match plays must be here.
    std::vector<std::string> sounds{"Whistle", "Goal", "Cheer"};

    static AudioManager* instance(World& world);
    void Awake() override;
    // The whistle at a kick-off, the goal horn, the cheer.
    void Follow(MatchEvents& events);

    // An unknown name logs "Sound: <name> not found!" and plays nothing.
    void Play(std::string_view sound);
    void Stop(std::string_view sound);

    // What was asked, in order (played names; stopped names).
    const std::vector<std::string>& played() const { return played_; }
    const std::vector<std::string>& stopped() const { return stopped_; }

private:
    bool Known(std::string_view sound) const;
    std::vector<std::string> played_;
    std::vector<std::string> stopped_;
    Connections matchLinks_;
};

}  // namespace hw
