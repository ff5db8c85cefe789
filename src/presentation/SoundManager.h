#pragma once
// A scene object that makes a sound: a random one of its clips when the scene asks
// (PlaySound), or its clip once, the first time a given player comes within 4 m.
#include <memory>
#include <vector>

#include "common/Signal.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Random.h"
#include "platform/engine/Ref.h"

namespace hw {

class Player;

class SoundManager : public Behaviour {
public:
    std::unique_ptr<AudioSource> aud;  // made when the object is created, at the object
    bool PlayNearPlayer = false;
    std::vector<std::shared_ptr<const AudioClip>> clips;
    float soundRange = 2.0f;  // not used: the trigger distance is fixed
    Ref<Player> player;
    bool soundPlayed = false;
    // What the scene hooked PlaySound to; the hooks end with the object.
    Connections sceneBindings;

    static constexpr float kNearDistance = 4.0f;

    void Awake() override;
    void Update() override;
    // Plays a random one of the clips (none: nothing).
    void PlaySound();

private:
    Random dice_{0x50D};
};

}  // namespace hw
