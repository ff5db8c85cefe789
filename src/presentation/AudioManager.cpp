#include "presentation/AudioManager.h"

#include <algorithm>

#include "match/MatchEvents.h"
#include "platform/engine/World.h"

namespace hw {

AudioManager* AudioManager::instance(World& world) {
    return world.Instance<AudioManager>();
}

void AudioManager::Awake() {
    world().SetInstance<AudioManager>(this);
}

void AudioManager::Follow(MatchEvents& events) {
    matchLinks_.Clear();
    matchLinks_ += events.kickOff.Connect([this](const std::string&, bool gameEnds) {
        if (!gameEnds) Play("Whistle");
    });
    matchLinks_ += events.goalScored.Connect([this](bool, int) { Play("Goal"); });
    matchLinks_ += events.cheer.Connect([this] { Play("Cheer"); });
}

bool AudioManager::Known(std::string_view sound) const {
    if (std::find(sounds.begin(), sounds.end(), sound) != sounds.end()) return true;
    log().Warning("Sound: " + std::string(sound) + " not found!");
    return false;
}

void AudioManager::Play(std::string_view sound) {
    if (Known(sound)) played_.emplace_back(sound);
}

void AudioManager::Stop(std::string_view sound) {
    if (Known(sound)) stopped_.emplace_back(sound);
}

}  // namespace hw
