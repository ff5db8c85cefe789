/*
 * Turns the attractor to face the player each frame and accelerates a nearby body horizontally in
 * each physics step, each job behind its own switch.
 */
#include "match/PredictorAdjust.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/PhysicsScene.h"

namespace hw {

void PredictorAdjust::Update() {
    GameObject* target = player.get();
    if (!rotator || !target) return;
    Vec3 d = target->transform().position() - transform().position();
    d.y = 0.0f;
    // With the player straight above or below there is no direction to face, so the rotation
    // stays.
    if (d == Vec3(0.0f)) return;
    const Quat want = math::LookRotation(d) * math::FromEuler(offset);
    transform().SetRotation(math::Slerp(transform().rotation(), want, rotationSpeed * time().deltaTime));
}

void PredictorAdjust::FixedUpdate() {
    if (!attractor || !player || !rb) return;
    const Vec3 here = transform().position();
    const Vec3 body = rb->transform().position();
    // The range counts height too, although the force is horizontal.
    if (math::Distance(body, here) >= attractionRange) return;
    Vec3 toward = here - body;
    toward.y = 0.0f;
    rb->AddForce(math::Normalized(toward) * attractionforce, ForceMode::Acceleration);
}

}  // namespace hw
