#pragma once
// The ears of the client: put on the camera, it moves the audio listener with it every frame,
// so characters' sounds pan and fade from where the player looks.
#include "platform/Services.h"
#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace hw {

class AudioListener : public Behaviour {
public:
    void LateUpdate() override {
        Services::Of(world()).audio().SetListener(transform().position(), transform().rotation());
    }
};

}  // namespace hw
