/*
 * Turns the ball's mesh once a frame by the networked ball's velocity rather than by how far it
 * moved. The same component leads from a collider's object back to that ball.
 */
#include "presentation/BallGFX.h"

#include <cmath>

#include "match/Ball.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace hw {

Ball* BallGFX::BallOf(const GameObject* colliderObject) {
    const BallGFX* gfx = colliderObject ? colliderObject->GetComponentInParent<BallGFX>() : nullptr;
    return gfx ? gfx->ball.get() : nullptr;
}

void BallGFX::Start() {
    if (Ball* b = ball.get()) lastBallPos = b->transform().position();
}

void BallGFX::Spin(Vec3 velocity, float deltaTime) {
    const float speed = glm::length(velocity);
    // Negating the test also stops a NaN speed, and an infinite one would turn the axis into NaN.
    if (!(speed > 0.1f) || !std::isfinite(speed)) return;
    const Vec3 axis = glm::cross(Vec3(0.0f, 1.0f, 0.0f), velocity / speed);
    const float len = glm::length(axis);
    if (len < 1e-6f) return;  // straight up or down: no roll axis
    const Quat turn = math::AngleAxis(speed * 100.0f * deltaTime, axis / len);
    // Multiplying on the left turns about a world axis, however the mesh already lies.
    transform().SetRotation(glm::normalize(turn * transform().rotation()));
}

void BallGFX::LateUpdate() {
    Ball* b = ball.get();
    if (!b) return;
    Spin(b->vel, time().deltaTime);
    lastBallPos = b->transform().position();
}

}  // namespace hw
