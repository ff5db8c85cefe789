/*
 * Links a Rigidbody to the NetworkTransform on the same game object: Attach registers this
 * component as its body, and SetSimulated then turns the simulation on or off.
 */
#include "platform/net/NetworkRigidbody.h"

#include "platform/engine/GameObject.h"
#include "platform/physics/PhysicsScene.h"

namespace hw {

void NetworkRigidbody::Attach() {
    if (auto* sync = GetComponent<NetworkTransform>()) {
        sync->body = this;
        sync->syncVelocity = true;
    }
}

Rigidbody* NetworkRigidbody::Body() const {
    return GetComponent<Rigidbody>();
}

Vec3 NetworkRigidbody::Velocity() const {
    const Rigidbody* rb = Body();
    return rb ? rb->velocity() : Vec3(0);
}

void NetworkRigidbody::SetVelocity(Vec3 velocity) {
    if (Rigidbody* rb = Body(); rb && !rb->isKinematic()) rb->SetVelocity(velocity);
}

void NetworkRigidbody::SetSimulated(bool simulated) {
    Rigidbody* rb = Body();
    // Without the return on an unchanged state, a second switch-off would record the forced
    // kinematic flag as the game's choice.
    if (!rb || simulated == simulated_) return;
    if (!simulated) kinematicWhenSimulated_ = rb->isKinematic();
    rb->SetKinematic(simulated ? kinematicWhenSimulated_ : true);
    simulated_ = simulated;
}

}  // namespace hw
