#pragma once
// The ball against a goal or net volume, without a physics query, with the volume's box kept
// between calls.
#include "platform/engine/Math.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Layer.h"

namespace hw {

class Ball;
class GameObject;
class World;

// A goal or net volume's box as the ball test reads it, taken again only after the volume (or an
// object above it) moved: the hoops stand still, and the test runs several times a step.
class VolumeBox {
public:
    // Whether the match's ball (on `mask`) meets `volume`: the answer GKBox::OverlapVolume gives
    // for the ball, worked out from the ball's sphere where the physics world holds it. The goal
    // and net volumes ask it several times a step.
    bool HoldsBall(World& world, const GameObject& volume, LayerMask mask, const Ball& ball);

private:
    const GameObject* volume_ = nullptr;
    TransformStamp stamp_;
    bool box_ = false;  // a box the query would test: a positive size and a finite pose
    Vec3 centre_{0.0f}, half_{0.0f};  // half_: shrunk by the margin
    Quat toLocal_ = math::Identity();
    float reach_ = 0.0f;
};

}  // namespace hw
