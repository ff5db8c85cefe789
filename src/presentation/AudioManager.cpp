#include "presentation/AudioManager.h"

#include <algorithm>

#include "platform/engine/World.h"

namespace hw {

AudioManager* AudioManager::instance(World& world) {
    return world.Instance<AudioManager>();
}

void AudioManager::Awake() {
    world().SetInstance<AudioManager>(this);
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
