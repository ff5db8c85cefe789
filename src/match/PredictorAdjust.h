#pragma once
// A hoop attractor: it can turn to face the local character and pull (or, with a negative force,
// push) the ball horizontally while the ball is near it. The local character sets its force
// when its looks are applied, so each player's own hoop is guarded and the other one helps.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace hw {

class Rigidbody;
class Transform;
class GameObject;

class PredictorAdjust : public Behaviour {
public:
    bool rotator = false;
    Ref<GameObject> player;  // the local character (set when it spawns)
    float rotationSpeed = 20.0f;
    Vec3 offset{0.0f};  // Euler degrees on top of the facing
    bool attractor = false;
    float attractionforce = 5.0f;  // m/s^2 towards the attractor; negative pushes away
    float attractionRange = 2.0f;
    Rigidbody* rb = nullptr;  // the body it acts on (the ball)

    void Update() override;
    void FixedUpdate() override;
};

}  // namespace hw
