#pragma once
// The ball's visual: it rolls the mesh the way the ball travels, and its colliders lead back to
// the networked ball (the characters' ball-nearby test finds the ball through it).
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace hw {

class Ball;

class BallGFX : public Behaviour {
public:
    Ref<Ball> ball;
    // Tuning of a position smoothing the visual does not do: it sits on the ball's own body.
    float minLerpTime = 0.05f;
    float maxLerpTime = 0.3f;
    float distanceFactor = 0.05f;
    float snapThreshold = 1.5f;
    Vec3 startPos{0.0f};
    float lerpTime = 0.0f;
    float lerpTimer = 0.0f;
    bool smoothing = false;
    Vec3 lastBallPos{0.0f};

    // The ball a collider's object belongs to: through the BallGFX on it or above it.
    static Ball* BallOf(const GameObject* colliderObject);

    // Spins the visual by `deltaTime` seconds of travel at `velocity`: about up x direction, at
    // 100 degrees per second for every unit of speed. Slower than 0.1 does not spin.
    void Spin(Vec3 velocity, float deltaTime);

    // The roll is for the picture: the predict collider it carries is a sphere, which no turn changes.
    BallGFX() { PictureOnly(); }
    void Start() override;
    void LateUpdate() override;
};

}  // namespace hw
