#pragma once
// The physics world inside a game world: the system that steps it at the fixed step, and the
// Collider and Rigidbody components that tie its colliders and bodies to game objects.
//
// Per fixed step: behaviours' FixedUpdate, then (here) transforms pushed into the physics world,
// one step, and simulated bodies' poses written back into their transforms.
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace hw {

class Collider;
class Rigidbody;

class PhysicsSystem : public WorldSystem {
public:
    explicit PhysicsSystem(World& world);
    ~PhysicsSystem() override;

    PhysicsWorld& physics() { return physics_; }
    const PhysicsWorld& physics() const { return physics_; }
    // The world's physics system, created on first use.
    static PhysicsSystem& Of(World& world);

    void OnPhysicsStep(float dt) override;

    // The game object that owns a query result.
    static GameObject* OwnerOf(void* userData) { return static_cast<GameObject*>(userData); }

private:
    friend class Collider;
    friend class Rigidbody;
    void PushTransforms();
    void PullBodies();

    PhysicsWorld physics_;
    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
};

// A static or trigger collider that follows its object's world pose (moved colliders are updated
// before each step).
class Collider : public Behaviour {
public:
    explicit Collider(ColliderDesc desc) : desc_(std::move(desc)) {}
    ~Collider() override;

    ColliderId id() const { return id_; }
    const ColliderDesc& desc() const { return desc_; }
    void SetTrigger(bool trigger);
    void SetLayer(Layer layer);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    void Sync(PhysicsWorld& physics);
    void Release();

    ColliderDesc desc_;
    ColliderId id_;
    PhysicsSystem* system_ = nullptr;
    Vec3 lastPosition_{0.f};
    Quat lastRotation_{1, 0, 0, 0};
    TransformStamp stamp_;
};

// A simulated body: its pose drives the object's transform after each step; a transform moved by
// game code moves the body (a teleport for a dynamic body, a motion for a kinematic one).
class Rigidbody : public Behaviour {
public:
    explicit Rigidbody(BodyDesc desc) : desc_(std::move(desc)) {}
    ~Rigidbody() override;

    BodyId id() const { return id_; }
    bool valid() const;

    Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 v);
    void AddForce(Vec3 value, ForceMode mode = ForceMode::Force);
    bool isKinematic() const;
    void SetKinematic(bool kinematic);
    bool interpolates() const;
    void SetInterpolate(bool on);
    void SetUseGravity(bool on);
    // Places body and transform at once (no velocity is derived from the jump).
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    Vec3 position() const;
    float mass() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    void Push(PhysicsWorld& physics);
    void Pull(PhysicsWorld& physics);
    void Release();

    BodyDesc desc_;
    BodyId id_;
    PhysicsSystem* system_ = nullptr;
    Vec3 writtenPosition_{0.f};  // the pose this body last gave its transform
    Quat writtenRotation_{1, 0, 0, 0};
};

}  // namespace hw
