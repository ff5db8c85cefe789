/*
 * Connects game objects to the physics world, with a system that steps it and components that own
 * one collider or body each. Awake creates the physics object from the description and registers
 * the component; Release undoes both. Each step pushes transforms that game code moved into
 * physics, advances the world, then pulls the simulated bodies back. Both sides remember the last
 * pose exchanged, so their own writes are not mistaken for moves.
 */
#include "platform/physics/PhysicsScene.h"

#include <algorithm>

namespace hw {

namespace {
template <class T>
void Remove(std::vector<T*>& list, T* item) {
    // Drops the pointer without deleting the component; an absent item changes nothing.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
}  // namespace

// --- PhysicsSystem ---------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem(World& world) : physics_(world.log()) {}

// Components can outlive the system. With the pointer cleared, their later Release returns at once
// and does not touch the destroyed world.
PhysicsSystem::~PhysicsSystem() {
    for (Collider* c : colliders_) c->system_ = nullptr;
    for (Rigidbody* b : bodies_) b->system_ = nullptr;
}

// Created on first use, so whichever component wakes first brings the system into being.
PhysicsSystem& PhysicsSystem::Of(World& world) {
    if (auto* s = world.GetSystem<PhysicsSystem>()) return *s;
    return world.AddSystem(std::make_unique<PhysicsSystem>(world));
}

// The order matters: pulling before the push would overwrite what game code moved since the last
// step.
void PhysicsSystem::OnPhysicsStep(float dt) {
    PushTransforms();
    physics_.Step(dt);
    PullBodies();
}

void PhysicsSystem::PushTransforms() {
    for (Collider* c : colliders_) c->Sync(physics_);
    for (Rigidbody* b : bodies_) b->Push(physics_);
}

void PhysicsSystem::PullBodies() {
    for (Rigidbody* b : bodies_) b->Pull(physics_);
}

// --- Collider ----------------------------------------------------------------------------------------

Collider::~Collider() {
    Release();
}

// Setters called before this change only desc_, and take effect when the collider is created from
// it here. Recording the pose keeps the first Sync from seeing a move.
void Collider::Awake() {
    system_ = &PhysicsSystem::Of(world());
    desc_.position = transform().position();
    desc_.rotation = transform().rotation();
    desc_.userData = &gameObject();
    if (desc_.name.empty()) desc_.name = gameObject().name();
    id_ = system_->physics().CreateCollider(desc_);
    lastPosition_ = desc_.position;
    lastRotation_ = desc_.rotation;
    system_->colliders_.push_back(this);
}

void Collider::OnEnable() {
    if (system_ && id_) system_->physics().SetColliderEnabled(id_, true);
}

void Collider::OnDisable() {
    if (system_ && id_) system_->physics().SetColliderEnabled(id_, false);
}

void Collider::SetTrigger(bool trigger) {
    desc_.isTrigger = trigger;
    if (system_ && id_) system_->physics().SetTrigger(id_, trigger);
}

void Collider::SetLayer(Layer layer) {
    desc_.layer = layer;
    if (system_ && id_) system_->physics().SetLayer(id_, layer);
}

void Collider::Sync(PhysicsWorld& physics) {
    const Transform& t = transform();
    if (stamp_.Unchanged(t)) return;
    const Vec3 p = t.position();
    const Quat q = t.rotation();
    // The transform may have changed and come back to the same pose, in which case physics is left
    // alone.
    if (p == lastPosition_ && q == lastRotation_) return;
    physics.SetColliderPose(id_, p, q);
    lastPosition_ = p;
    lastRotation_ = q;
}

// May run more than once: the first call clears system_, and later ones return at once.
void Collider::Release() {
    if (!system_) return;
    if (id_) system_->physics().DestroyCollider(id_);
    Remove(system_->colliders_, this);
    system_ = nullptr;
    id_ = {};
}

// --- Rigidbody ---------------------------------------------------------------------------------------

Rigidbody::~Rigidbody() {
    Release();
}

void Rigidbody::Awake() {
    system_ = &PhysicsSystem::Of(world());
    desc_.collider.position = transform().position();
    desc_.collider.rotation = transform().rotation();
    desc_.collider.userData = &gameObject();
    if (desc_.collider.name.empty()) desc_.collider.name = gameObject().name();
    id_ = system_->physics().CreateBody(desc_);
    writtenPosition_ = desc_.collider.position;
    writtenRotation_ = desc_.collider.rotation;
    system_->bodies_.push_back(this);
}

void Rigidbody::OnEnable() {
    if (valid()) system_->physics().SetColliderEnabled(system_->physics().ColliderOf(id_), true);
}

void Rigidbody::OnDisable() {
    if (valid()) system_->physics().SetColliderEnabled(system_->physics().ColliderOf(id_), false);
}

// False before Awake, after Release and once the physics world no longer knows the body; the
// accessors then use defaults or desc_.
bool Rigidbody::valid() const {
    return system_ && system_->physics().IsValid(id_);
}

Vec3 Rigidbody::velocity() const {
    return valid() ? system_->physics().Velocity(id_) : Vec3(0.f);
}
void Rigidbody::SetVelocity(Vec3 v) {
    // Velocity is not kept in desc_, so a call before Awake has no effect.
    if (valid()) system_->physics().SetVelocity(id_, v);
}
Vec3 Rigidbody::angularVelocity() const {
    return valid() ? system_->physics().AngularVelocity(id_) : Vec3(0.f);
}
void Rigidbody::SetAngularVelocity(Vec3 v) {
    if (valid()) system_->physics().SetAngularVelocity(id_, v);
}
void Rigidbody::AddForce(Vec3 value, ForceMode mode) {
    if (valid()) system_->physics().AddForce(id_, value, mode);
}
bool Rigidbody::isKinematic() const {
    return valid() ? system_->physics().IsKinematic(id_) : desc_.kinematic;
}
void Rigidbody::SetKinematic(bool kinematic) {
    desc_.kinematic = kinematic;
    if (valid()) system_->physics().SetKinematic(id_, kinematic);
}
bool Rigidbody::interpolates() const {
    return valid() ? system_->physics().Interpolates(id_) : desc_.interpolate;
}
void Rigidbody::SetInterpolate(bool on) {
    desc_.interpolate = on;
    if (valid()) system_->physics().SetInterpolate(id_, on);
}
void Rigidbody::SetUseGravity(bool on) {
    desc_.useGravity = on;
    if (valid()) system_->physics().SetUseGravity(id_, on);
}
float Rigidbody::mass() const {
    return valid() ? system_->physics().Mass(id_) : desc_.mass;
}

void Rigidbody::SetPosition(Vec3 p) {
    transform().SetPosition(p);
    if (!valid()) return;
    system_->physics().SetPosition(id_, p);
    // Body and transform now agree; recording it keeps Push from applying the same move again.
    writtenPosition_ = p;
}

void Rigidbody::SetRotation(Quat q) {
    transform().SetRotation(q);
    if (!valid()) return;
    system_->physics().SetRotation(id_, q);
    // Reads the rotation back because Push compares with what the transform returns, which may
    // differ slightly from q.
    writtenRotation_ = transform().rotation();
}

Vec3 Rigidbody::position() const {
    return valid() ? system_->physics().Position(id_) : transform().position();
}

// A transform moved by game code since the last step moves the body.
void Rigidbody::Push(PhysicsWorld& physics) {
    if (!physics.IsValid(id_)) return;
    const Vec3 p = transform().position();
    const Quat q = transform().rotation();
    if (p == writtenPosition_ && q == writtenRotation_) return;
    // A kinematic body is moved to its target through MoveKinematic, while a dynamic one is placed
    // there directly.
    if (physics.IsKinematic(id_)) {
        physics.MoveKinematic(id_, p, q);
    } else {
        physics.SetPosition(id_, p);
        physics.SetRotation(id_, q);
    }
    writtenPosition_ = p;
    writtenRotation_ = q;
}

void Rigidbody::Pull(PhysicsWorld& physics) {
    // Kinematic bodies follow their transform, so nothing is copied back for them.
    if (!physics.IsValid(id_) || physics.IsKinematic(id_)) return;
    const Vec3 p = physics.Position(id_);
    const Quat q = physics.Rotation(id_);
    transform().SetPositionAndRotation(p, q);
    // Read back, not taken from p and q: Push compares exactly, and any rounding in the transform
    // would look like a move by game code.
    writtenPosition_ = transform().position();
    writtenRotation_ = transform().rotation();
}

void Rigidbody::Release() {
    if (!system_) return;
    if (system_->physics().IsValid(id_)) system_->physics().DestroyBody(id_);
    Remove(system_->bodies_, this);
    system_ = nullptr;
    id_ = {};
}

}  // namespace hw
