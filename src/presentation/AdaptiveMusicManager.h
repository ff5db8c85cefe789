#pragma once
// The match music's layers follow one intensity between 0 (calm) and 1 (intense) that the local
// characters set every frame from where the ball is and who has it. The layered tracks are still
// to come; the target is kept here for them, the last value set in a frame counting.
#include <algorithm>

#include "platform/engine/Component.h"
#include "platform/engine/World.h"

namespace hw {

class AdaptiveMusicManager : public Behaviour {
public:
    static AdaptiveMusicManager* Instance(World& world) { return world.Instance<AdaptiveMusicManager>(); }

    void SetIntensity(float value) { targetIntensity = std::clamp(value, 0.0f, 1.0f); }
    float targetIntensity = 0.0f;

    void Awake() override { world().SetInstance<AdaptiveMusicManager>(this); }
};

}  // namespace hw
