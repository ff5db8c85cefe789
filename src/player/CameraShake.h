#pragma once
// The camera-shake kit's shaker as a component of a camera object: shakes started on it fade by
// the frame time. The camera rig applies its offset to the camera.
#include "platform/engine/Component.h"
#include "platform/engine/Time.h"
#include "platform/kits/CameraShaker.h"

namespace hw {

class CameraShake : public Behaviour {
public:
    explicit CameraShake(std::uint64_t seed = 1) : shaker(seed) {}

    CameraShaker shaker;

    void Update() override { shaker.Update(time().deltaTime); }
};

}  // namespace hw
