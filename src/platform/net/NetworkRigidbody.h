#pragma once
// The rigid body of a replicated object: simulated where this client holds the state authority,
// kinematic on proxies (moved by interpolation). Set it as the NetworkTransform's body.
#include "platform/engine/Component.h"
#include "platform/net/NetworkTransform.h"

namespace hw {

class Rigidbody;

class NetworkRigidbody : public Component, public INetworkBody {
public:
    // Finds the object's Rigidbody and registers with its NetworkTransform.
    void Attach();

    Vec3 Velocity() const override;
    void SetVelocity(Vec3 velocity) override;
    void SetSimulated(bool simulated) override;

private:
    Rigidbody* Body() const;
    bool simulated_ = true;
    bool kinematicWhenSimulated_ = false;  // the game's choice, given back with the authority
};

}  // namespace hw
