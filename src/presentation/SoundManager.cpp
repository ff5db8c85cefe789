/*
 * Gives the object one positional sound source in Awake, then plays it on request through
 * PlaySound or once from Update when the given player comes near, moving the source to the
 * object's current position before each play.
 */
#include "presentation/SoundManager.h"

#include <glm/geometric.hpp>

#include "platform/Services.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "player/Player.h"

namespace hw {

void SoundManager::Awake() {
    AudioSystem& audio = Services::Of(world()).audio();
    aud = audio.CreateSource();
    aud->SetMixerGroup(audio.FindGroup("SFX"));
    aud->SetSpatialBlend(1.0f);
    aud->SetMinDistance(5.0f);
    aud->SetMaxDistance(40.0f);
    aud->SetPosition(transform().position());
}

void SoundManager::PlaySound() {
    if (clips.empty()) return;
    aud->SetClip(clips[static_cast<std::size_t>(dice_.Range(0, static_cast<int>(clips.size())))]);
    aud->SetPosition(transform().position());
    aud->Play();
}

void SoundManager::Update() {
    // soundPlayed stays set after the first approach, so walking away and back does not trigger it
    // again.
    if (!PlayNearPlayer || soundPlayed) return;
    Player* p = player.get();
    if (!p) return;
    if (glm::distance(p->transform().position(), transform().position()) < kNearDistance) {
        soundPlayed = true;
        aud->SetPosition(transform().position());
        aud->Play();
    }
}

}  // namespace hw
