#include "match/VolumeBox.h"

#include <algorithm>

#include "match/Ball.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/physics/PhysicsScene.h"

namespace hw {

bool VolumeBox::HoldsBall(World& world, const GameObject& volume, LayerMask mask, const Ball& ball) {
    const Rigidbody* rb = ball.body();
    if (!rb || !rb->valid()) return false;
    const PhysicsWorld& physics = PhysicsSystem::Of(world).physics();
    const ColliderId collider = physics.ColliderOf(rb->id());
    if (!physics.IsColliderEnabled(collider) || !mask.Contains(physics.LayerOf(collider))) return false;
    if (volume_ != &volume) volume_ = &volume, stamp_ = TransformStamp();
    if (!stamp_.Unchanged(volume.transform())) {
        const Transform& t = volume.transform();
        const Vec3 half = t.lossyScale() * 0.5f;
        const Quat rotation = t.rotation();
        box_ = half.x > 0.0f && half.y > 0.0f && half.z > 0.0f && math::IsFinite(half) && math::IsFinite(rotation) &&
               glm::length(rotation) >= 1e-6f;
        // The query's box keeps a collision margin inside its faces and rounds its edges by it:
        // the ball touches it within its radius plus the margin of the box shrunk by the margin.
        const float margin = std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.25f);
        half_ = half - Vec3(margin);
        centre_ = t.position();
        toLocal_ = box_ ? glm::inverse(glm::normalize(rotation)) : math::Identity();
        reach_ = Ball::kRadius + margin;
    }
    if (!box_) return false;
    const Vec3 local = toLocal_ * (physics.Position(rb->id()) - centre_);
    const Vec3 d = local - glm::clamp(local, -half_, half_);
    return glm::dot(d, d) <= reach_ * reach_;
}

}  // namespace hw
