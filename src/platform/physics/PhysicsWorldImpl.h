#pragma once
// Internals of PhysicsWorld shared by its .cpp files. Not for use outside src/platform/physics.
#include "platform/engine/Log.h"
#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace hw {

inline btVector3 ToBt(Vec3 v) {
    return btVector3(v.x, v.y, v.z);
}
inline btQuaternion ToBt(Quat q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline btTransform ToBt(Vec3 p, Quat q) {
    return btTransform(ToBt(q), ToBt(p));
}
inline Vec3 FromBt(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
inline Quat FromBt(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

// One collision object of the world: a static collider or a rigid body with its shape.
struct PhysicsEntry {
    std::uint32_t generation = 1;
    bool alive = false;
    bool enabled = true;
    bool isBody = false;
    bool isTrigger = false;
    Layer layer = Layer::Default;
    void* userData = nullptr;
    std::string name;
    std::unique_ptr<btCollisionShape> shape;
    std::vector<std::unique_ptr<btCollisionShape>> children;  // of a compound
    std::unique_ptr<btCollisionObject> object;                // a btRigidBody for bodies
    btDbvtNode* sceneryLeaf = nullptr;  // in Impl::scenery while a solid static collider in the world
    // Static triggers stay out of Bullet's broadphase (they are in no pair): listed in
    // Impl::triggers while in the world, their bounds taken only when a query looks at them.
    bool listedTrigger = false;
    bool triggerBoundsStale = true;
    btVector3 triggerLo{0, 0, 0}, triggerHi{0, 0, 0};

    // Bodies only.
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.0f;
    bool kinematic = false;
    bool useGravity = true;
    bool interpolate = false;
    bool allowSleep = false;
    bool continuous = true;
    Pose previous;  // pose before the last step
    bool pairsPending = false;  // a kinematic body moved since the last step: in Impl::movedKinematic
    Vec3 preStepVelocity{0.0f};

    btRigidBody* Body() const { return isBody ? static_cast<btRigidBody*>(object.get()) : nullptr; }
};

// Lets only pairs through whose layers collide and of which at least one side is a dynamic body:
// static and kinematic objects never need contacts between themselves.
struct LayerPairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

// Bullet's world without its speculative contacts for fast bodies: those stop a fast ball dead
// at the rim instead of bouncing it (restitution is skipped on them). The swept motion clamp
// stays, so nothing tunnels, and the ordinary contact of the next step bounces it.
class CourtDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void createPredictiveContacts(btScalar timeStep) override;
    // Only the simulated bodies: static colliders and kinematic bodies refresh their bounds
    // each time they are placed, and a step never moves them.
    void updateAabbs() override;
    // Characters' capsules never turn: their step velocity is the move over the step alone.
    void saveKinematicState(btScalar timeStep) override;
};

struct PhysicsWorld::Impl {
    explicit Impl(Log& log);
    ~Impl();

    Log& log;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    LayerPairFilter pairFilter;
    std::unique_ptr<CourtDynamicsWorld> world;

    std::vector<PhysicsEntry> entries;
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::uint32_t> bodies;  // slots holding a body, in creation order
    // The solid static colliders alone, by the bounds the broadphase has for them: a query that
    // skips triggers looks here and at the few bodies, not through every character's volumes.
    btDbvt scenery;
    btAlignedObjectArray<const btDbvtNode*> sceneryStack;
    mutable std::vector<std::uint32_t> candidates;
    // The static triggers in the world, in slot order: queries that include triggers test these
    // themselves, so a trigger that follows a character costs nothing until something looks.
    std::vector<std::uint32_t> triggers;
    // Kinematic bodies moved since the last step, in the order they moved. They can pair only
    // with simulated bodies, so those few are tested before the step instead of the whole
    // broadphase at every move.
    std::vector<std::uint32_t> movedKinematic;
    std::array<std::uint32_t, kLayerCount> collisionRows{};  // bit j of row i: layers i and j collide
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    std::uint64_t steps = 0;
    std::uint64_t staticLayout = 0;  // see StaticLayoutVersion

    std::vector<std::uint64_t> touching;  // sorted pair keys touching after the last step
    std::vector<std::uint64_t> touchingScratch;
    std::vector<ContactBegan> began;

    // Look-ups; the Checked forms return null (and say nothing) for stale ids.
    PhysicsEntry* Find(ColliderId id);
    const PhysicsEntry* Find(ColliderId id) const;
    PhysicsEntry* FindBody(BodyId id);
    const PhysicsEntry* FindBody(BodyId id) const;
    PhysicsEntry& EntryOf(const btCollisionObject* object) { return entries[object->getUserIndex()]; }
    const PhysicsEntry& EntryOf(const btCollisionObject* object) const {
        return entries[object->getUserIndex()];
    }
    ColliderId IdOf(const PhysicsEntry& e) const;
    bool Ours(const btCollisionObject* object) const;  // not a query's temporary object

    // Refusal of bad input: logs and returns false.
    bool CheckFinite(const PhysicsEntry* e, std::string_view what, Vec3 v);
    bool CheckFinite(const PhysicsEntry* e, std::string_view what, Quat q);
    bool CheckFinite(const PhysicsEntry* e, std::string_view what, float v);
    void Refuse(const PhysicsEntry* e, std::string_view what);

    // Shapes.
    std::unique_ptr<btCollisionShape> BuildShape(const Shape& shape, PhysicsEntry& e, bool allowPlane);
    bool ValidShape(const Shape& shape, bool allowPlane, bool allowCompound) const;

    // World membership and filtering.
    int GroupOf(const PhysicsEntry& e) const;
    int MaskOf(const PhysicsEntry& e) const;
    void AddToWorld(PhysicsEntry& e);
    void RemoveFromWorld(PhysicsEntry& e);
    void Refilter(PhysicsEntry& e);  // after a change of layer, trigger flag or matrix
    void IndexScenery(PhysicsEntry& e);  // after the entry's broadphase bounds changed
    void UnindexScenery(PhysicsEntry& e);
    std::uint32_t AllocateSlot();
    void ReleaseSlot(PhysicsEntry& e);

    // Bodies.
    void ApplyBodyFlags(PhysicsEntry& e);
    void ApplyMass(PhysicsEntry& e);
    void ApplyActivation(PhysicsEntry& e);
    void ApplyContinuous(PhysicsEntry& e);

    // Stepping.
    void PairMovedKinematics();
    void BeforeStep(float dt);
    void GuardNonFinite();
    void CollectContacts();
    void ForgetContacts(std::uint32_t index);

    // Queries.
    bool Passes(const btBroadphaseProxy* proxy, const QueryFilter& filter) const;
    bool Passes(const PhysicsEntry& e, const QueryFilter& filter) const;
    // Calls f(entry) for each listed trigger the filter lets through whose bounds meet [lo, hi],
    // in slot order.
    template <class F>
    void ForTriggers(const btVector3& lo, const btVector3& hi, const QueryFilter& filter, F&& f);
    // For a filter that skips triggers: the slots the filter lets through whose bounds meet
    // [lo, hi] (scenery and bodies), in slot order, into `candidates`.
    void SolidCandidates(const btVector3& lo, const btVector3& hi, const QueryFilter& filter);
    void SceneryCandidates(const btVector3& lo, const btVector3& hi, const QueryFilter& filter);  // appends
    void BodyBounds(const PhysicsEntry& e, btVector3& lo, btVector3& hi) const;
};

template <class F>
void PhysicsWorld::Impl::ForTriggers(const btVector3& lo, const btVector3& hi, const QueryFilter& filter, F&& f) {
    if (filter.triggers == QueryTriggers::Ignore || filter.bodiesOnly) return;
    // As wide as the broadphase made a collider's box: only the narrow phase decides a hit.
    const btVector3 pad(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    for (const std::uint32_t i : triggers) {
        PhysicsEntry& e = entries[i];
        if (!Passes(e, filter)) continue;
        if (e.triggerBoundsStale) {
            e.shape->getAabb(e.object->getWorldTransform(), e.triggerLo, e.triggerHi);
            e.triggerLo -= pad;
            e.triggerHi += pad;
            e.triggerBoundsStale = false;
        }
        if (TestAabbAgainstAabb2(e.triggerLo, e.triggerHi, lo, hi)) f(e);
    }
}

}  // namespace hw
