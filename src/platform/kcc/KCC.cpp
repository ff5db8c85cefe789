/*
 * Runs a CharacterController from a component and mirrors the result into the object's transform.
 * Awake builds the controller from the transform; after that the setters and Move change the
 * controller first, and WriteTransform copies the outcome back and notes what it wrote.
 * FixedUpdate compares the transform with that note to spot moves made elsewhere. While there is
 * no controller, these calls do nothing and Position returns zero.
 */
#include "platform/kcc/KCC.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/physics/PhysicsScene.h"

namespace hw {

KCC::~KCC() = default;

void KCC::Awake() {
    if (!settings_.userData) settings_.userData = &gameObject();
    // The name "character" gives way to the object's name; a different name is kept.
    if (settings_.name == "character") settings_.name = gameObject().name();
    PhysicsWorld& physics = PhysicsSystem::Of(world()).physics();
    controller_ = std::make_unique<CharacterController>(physics, log(), transform().position(), settings_);
    controller_->SetLookRotation(transform().rotation());
    WriteTransform();
}

void KCC::OnEnable() {
    if (!controller_) return;
    PhysicsWorld& physics = PhysicsSystem::Of(world()).physics();
    if (ColliderId c = controller_->Capsule()) physics.SetColliderEnabled(c, true);
}

void KCC::OnDisable() {
    if (!controller_) return;
    PhysicsWorld& physics = PhysicsSystem::Of(world()).physics();
    if (ColliderId c = controller_->Capsule()) physics.SetColliderEnabled(c, false);
}

void KCC::OnDestroy() {
    controller_.reset();
}

// A transform moved by someone else carries the controller with it.
void KCC::FixedUpdate() {
    if (!controller_) return;
    const Vec3 p = transform().position();
    const Quat q = transform().rotation();
    if (p != writtenPosition_) controller_->SetPosition(p);
    // The transform carries yaw only, so the controller's own pitch is passed back in; otherwise
    // an outside turn would level the look.
    if (q != writtenRotation_) controller_->SetLookRotation(controller_->Pitch(), math::ToEuler(q).y);
    writtenPosition_ = p;
    writtenRotation_ = q;
}

void KCC::SetPosition(Vec3 position) {
    if (!controller_) return;
    controller_->SetPosition(position);
    WriteTransform();
}

Vec3 KCC::Position() const {
    return controller_ ? controller_->Position() : Vec3(0.0f);
}

void KCC::SetLookRotation(float pitch, float yaw) {
    if (!controller_) return;
    controller_->SetLookRotation(pitch, yaw);
    WriteTransform();
}

void KCC::SetLookRotation(Quat rotation) {
    if (!controller_) return;
    controller_->SetLookRotation(rotation);
    WriteTransform();
}

void KCC::Move(Vec3 velocity, float jumpImpulse, float dt) {
    if (!controller_) return;
    controller_->Move(velocity, jumpImpulse, dt);
    WriteTransform();
}

void KCC::WriteTransform() {
    transform().SetPositionAndRotation(controller_->Position(), controller_->TransformRotation());
    // Read back from the transform, not the controller: FixedUpdate compares exactly, so a value
    // altered while being stored would otherwise look like an outside move.
    writtenPosition_ = transform().position();
    writtenRotation_ = transform().rotation();
}

}  // namespace hw
