/*
 * Plays sounds by name, each on its own source. Follow ties match signals to Play, which looks the
 * name up, records the request, applies a random spread and starts the source; Stop takes the same
 * path without the spread.
 */
#include "presentation/AudioManager.h"

#include <algorithm>

#include "match/MatchEvents.h"
#include "platform/Services.h"
#include "platform/engine/World.h"

namespace hw {

AudioManager* AudioManager::instance(World& world) {
    return world.Instance<AudioManager>();
}

void AudioManager::Awake() {
    world().SetInstance<AudioManager>(this);
    if (!mixerGroup) mixerGroup = Services::Of(world()).audio().FindGroup("SFX");
}

void AudioManager::Start() {
    // Sounds that came through Add already have a source and keep it.
    for (Sound& s : sounds)
        if (!s.source) MakeSource(s);
}

void AudioManager::Add(Sound sound) {
    MakeSource(sound);
    sounds.push_back(std::move(sound));
}

void AudioManager::MakeSource(Sound& sound) {
    sound.source = Services::Of(world()).audio().CreateSource();
    sound.source->SetClip(sound.clip);
    sound.source->SetLoop(sound.loop);
    sound.source->SetMixerGroup(mixerGroup);
}

void AudioManager::Follow(MatchEvents& events) {
    // Dropping the earlier links first means that following again, or following another match,
    // never plays a sound twice per signal.
    matchLinks_.Clear();
    matchLinks_ += events.kickOff.Connect([this](const std::string&, bool gameEnds) {
        if (!gameEnds) Play("Whistle");
    });
    matchLinks_ += events.goalScored.Connect([this](bool, int) { Play("Goal"); });
    matchLinks_ += events.cheer.Connect([this] { Play("Cheer"); });
}

const Sound* AudioManager::Find(std::string_view sound) const {
    auto it = std::find_if(sounds.begin(), sounds.end(), [&](const Sound& s) { return s.name == sound; });
    return it == sounds.end() ? nullptr : &*it;
}

// The pointer leads into the sounds vector, so it must not be kept across an Add, which may move
// the elements.
Sound* AudioManager::Known(std::string_view sound) {
    if (const Sound* s = Find(sound)) return const_cast<Sound*>(s);
    log().Warning("Sound: " + std::string(sound) + " not found!");
    return nullptr;
}

void AudioManager::Play(std::string_view sound) {
    Sound* s = Known(sound);
    if (!s) return;
    played_.emplace_back(sound);
    if (!s->source) MakeSource(*s);
    // The variance is the full width of the spread: volume 0.75 with variance 0.1 gives a factor
    // of 0.95 to 1.05, so about 0.71 to 0.79.
    s->source->SetVolume(s->volume * (1.0f + dice_.Range(-s->volumeVariance / 2.0f, s->volumeVariance / 2.0f)));
    s->source->SetPitch(s->pitch * (1.0f + dice_.Range(-s->pitchVariance / 2.0f, s->pitchVariance / 2.0f)));
    s->source->Play();
}

void AudioManager::Stop(std::string_view sound) {
    Sound* s = Known(sound);
    if (!s) return;
    stopped_.emplace_back(sound);
    if (s->source) s->source->Stop();
}

}  // namespace hw
