#pragma once
// The physics world of one client: Bullet behind a small interface of colliders, rigid bodies,
// layer masks and queries. Bullet's headers stay in the .cpp files.
//
// Sections:
//   [Handles]      ColliderId, BodyId: stale once their object is destroyed
//   [Descriptions] what a collider or body is made of
//   [Results]      ray, overlap, sweep and contact records
//   [PhysicsWorld] stepping, layer matrix, colliders, bodies, contacts, queries
//
// Every collider is a collision object of the world: a static one (moved only when its pose is
// set, e.g. by the owning object's transform) or the shape of a rigid body; static triggers,
// which never collide, are kept beside Bullet's broadphase for the queries alone. Queries report
// colliders and their owners' userData. Non-finite positions, velocities, forces and sizes are
// refused with a warning in the world's log and never reach Bullet.
#include "platform/engine/Math.h"
#include "platform/physics/Layer.h"
#include "platform/physics/Shape.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace hw {

class Log;

// ---- [Handles] ---------------------------------------------------------------------------------
struct ColliderId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0: no collider
    explicit operator bool() const { return generation != 0; }
    bool operator==(const ColliderId&) const = default;
};

struct BodyId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0: no body
    explicit operator bool() const { return generation != 0; }
    bool operator==(const BodyId&) const = default;
};

// ---- [Descriptions] ----------------------------------------------------------------------------
struct ColliderDesc {
    Shape shape;
    Vec3 position{0.0f};
    Quat rotation = math::Identity();
    Layer layer = Layer::Default;
    bool isTrigger = false;  // found by queries only; never pushes or is pushed
    Material material;
    void* userData = nullptr;  // the owning object, handed back by queries and contacts
    std::string name;          // for log lines
};

struct BodyDesc {
    ColliderDesc collider;
    float mass = 1.0f;  // kg, > 0
    bool kinematic = false;
    bool useGravity = true;
    bool interpolate = false;    // keep the previous pose so rendering can blend between steps
    bool allowSleep = false;     // off by default: the ball must never freeze in the air
    bool continuous = true;      // sweep fast motion so the ball cannot pass through the rim
    float drag = 0.0f;           // per second: v *= 1 / (1 + drag * dt) every step
    float angularDrag = 0.05f;   // per second, the same way
    Vec3 velocity{0.0f};         // m/s
    Vec3 angularVelocity{0.0f};  // rad/s
};

enum class ForceMode : std::uint8_t {
    Force,          // N, over the next step
    Acceleration,   // m/s^2, over the next step, whatever the mass
    Impulse,        // N*s, at once
    VelocityChange  // m/s, at once, whatever the mass
};

enum class QueryTriggers : std::uint8_t { Include, Ignore };

struct QueryFilter {
    LayerMask mask = LayerMask::All();
    QueryTriggers triggers = QueryTriggers::Include;
    ColliderId ignore{};                     // e.g. the character's own capsule
    std::span<const ColliderId> ignoreAlso;  // more of one's own colliders; must outlive the query
    bool bodiesOnly = false;                 // static colliders are not found
};

struct Pose {
    Vec3 position{0.0f};
    Quat rotation = math::Identity();
};

// ---- [Results] ---------------------------------------------------------------------------------
struct RayHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};  // unit, facing the ray
    float distance = 0.0f;
    ColliderId collider;
    BodyId body;  // empty for static colliders
    void* userData = nullptr;
    Layer layer = Layer::Default;
};

struct OverlapHit {
    ColliderId collider;
    BodyId body;
    void* userData = nullptr;
    Layer layer = Layer::Default;
    bool isTrigger = false;
};

struct SweepHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};      // unit, facing the moving shape
    float fraction = 0.0f;  // of the way from start to end where the shape first touches
    float distance = 0.0f;
    ColliderId collider;
    void* userData = nullptr;
};

struct Penetration {
    Vec3 normal{0.0f};   // unit, the way out for the query shape
    float depth = 0.0f;  // metres, > 0
    ColliderId collider;
};

// A body that began touching something during the last step.
struct ContactBegan {
    BodyId body;
    ColliderId self;
    ColliderId other;
    void* otherUserData = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};           // unit, from the other collider towards the body
    float relativeSpeed = 0.0f;  // m/s, of the two before the step's impact
};

// What queries skipping triggers may meet inside one box, gathered once for a burst of queries
// that fit in it (a character's move: its push-out check, its slide and its ground probe). Those
// queries find exactly what they would find on their own; one that does not fit in the box, or
// uses another filter, searches as usual. A burst is good only while nothing in the world moves:
// the gatherer ends it with Clear. The scenery found around the box is kept across bursts while
// the scenery stands as it was, so the next gathering nearby need not search the scenery again.
class QueryArea {
public:
    void Clear() { valid_ = false; }  // ends the burst; the kept scenery stays
    // Nothing in the box but level endless floors (facing straight up): a sweep through it that
    // does not go down meets nothing.
    bool OnlyLevelFloors() const;
    // `id` is all the box holds, and [lo, hi] lies inside the box: a query within those bounds can
    // meet nothing else.
    bool HoldsOnly(ColliderId id, Vec3 lo, Vec3 hi) const;
    // No body in the box, and [lo, hi] lies inside it: a bodies-only query within those bounds
    // finds nothing.
    bool HoldsNoBody(Vec3 lo, Vec3 hi) const;

private:
    friend class PhysicsWorld;
    struct Candidate {
        ColliderId id;
        Vec3 lo{0.0f}, hi{0.0f};
        bool body = false;
        bool levelFloor = false;
    };
    static bool Inside(Vec3 lo, Vec3 hi, Vec3 boxLo, Vec3 boxHi) {
        return lo.x >= boxLo.x && lo.y >= boxLo.y && lo.z >= boxLo.z && hi.x <= boxHi.x && hi.y <= boxHi.y &&
               hi.z <= boxHi.z;
    }
    bool SameFilter(const QueryFilter& f) const;

    bool valid_ = false;
    Vec3 lo_{0.0f}, hi_{0.0f};
    std::uint64_t steps_ = 0;
    std::vector<Candidate> candidates_;  // in slot order
    // The filter of both lists.
    LayerMask mask_;
    ColliderId ignore_;
    std::vector<ColliderId> ignoreAlso_;
    // Solid scenery meeting [keptLo_, keptHi_] as it stood at layout keptLayout_, in slot order.
    bool keptValid_ = false;
    Vec3 keptLo_{0.0f}, keptHi_{0.0f};
    std::uint64_t keptLayout_ = 0;
    std::vector<Candidate> kept_;
};

// ---- [PhysicsWorld] ----------------------------------------------------------------------------
class PhysicsWorld {
public:
    static constexpr float kFixedStep = 1.0f / 60.0f;
    // An unlimited ray reaches this far: the whole arena and a wide margin.
    static constexpr float kUnlimited = std::numeric_limits<float>::infinity();
    static constexpr float kMaxRayDistance = 1000.0f;

    explicit PhysicsWorld(Log& log);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Stepping. One call is one step of dt seconds (the world's loop passes kFixedStep).
    void Step(float dt);
    std::uint64_t StepCount() const;
    // Changes whenever a solid (not trigger) static collider appears, moves or is enabled, or a
    // static collider changes layer or trigger flag: someone kept clear of the static scenery
    // stays clear while it holds.
    std::uint64_t StaticLayoutVersion() const;
    void SetGravity(Vec3 gravity);
    Vec3 Gravity() const;
    // A hash of every body's pose and velocities, bit for bit: equal runs give equal hashes.
    std::uint64_t StateHash() const;

    // Layer collision matrix (symmetric). Defaults: every layer collides with every other except
    // PredictWalls, which takes part in queries only. Triggers never collide.
    void SetLayersCollide(Layer a, Layer b, bool collide);
    bool LayersCollide(Layer a, Layer b) const;

    // Static colliders (and the colliders of bodies, through ColliderOf).
    ColliderId CreateCollider(const ColliderDesc& desc);
    void DestroyCollider(ColliderId id);  // a body's collider goes with DestroyBody
    bool IsValid(ColliderId id) const;
    // For a body's collider: a kinematic body moves there (MoveKinematic), a dynamic one jumps.
    void SetColliderPose(ColliderId id, Vec3 position, Quat rotation);
    Pose ColliderPose(ColliderId id) const;
    // The world-space box Bullet keeps around the collider (a plane's reaches to the far limit).
    std::pair<Vec3, Vec3> ColliderBounds(ColliderId id) const;
    void SetColliderEnabled(ColliderId id, bool enabled);  // disabled: out of the world entirely
    bool IsColliderEnabled(ColliderId id) const;
    void SetLayer(ColliderId id, Layer layer);
    Layer LayerOf(ColliderId id) const;
    void SetTrigger(ColliderId id, bool isTrigger);
    bool IsTrigger(ColliderId id) const;
    void SetMaterial(ColliderId id, Material material);
    void SetUserData(ColliderId id, void* userData);
    void* UserData(ColliderId id) const;
    BodyId BodyOf(ColliderId id) const;
    bool IsPlane(ColliderId id) const;  // an endless plane: the same under every point
    std::size_t ColliderCount() const;

    // Rigid bodies.
    BodyId CreateBody(const BodyDesc& desc);
    void DestroyBody(BodyId id);
    bool IsValid(BodyId id) const;
    ColliderId ColliderOf(BodyId id) const;
    Vec3 Position(BodyId id) const;
    Quat Rotation(BodyId id) const;
    // Teleports: no velocity is derived from the jump, and interpolation does not blend across it.
    void SetPosition(BodyId id, Vec3 position);
    void SetRotation(BodyId id, Quat rotation);
    // Kinematic bodies: place at once; the next step gives the body the velocity of that motion,
    // so what it hits is pushed as by a moving object.
    void MoveKinematic(BodyId id, Vec3 position, Quat rotation);
    // Pose between the previous step (alpha 0) and the last (alpha 1) for an interpolating body;
    // the last pose otherwise.
    Pose InterpolatedPose(BodyId id, float alpha) const;
    Vec3 Velocity(BodyId id) const;
    void SetVelocity(BodyId id, Vec3 velocity);  // ignored while kinematic (motion decides it)
    Vec3 AngularVelocity(BodyId id) const;       // rad/s
    void SetAngularVelocity(BodyId id, Vec3 radPerSecond);
    void AddForce(BodyId id, Vec3 value, ForceMode mode = ForceMode::Force);
    // Switching back to dynamic restores the mass; the body starts from rest.
    void SetKinematic(BodyId id, bool kinematic);
    bool IsKinematic(BodyId id) const;
    void SetInterpolate(BodyId id, bool interpolate);
    bool Interpolates(BodyId id) const;
    void SetUseGravity(BodyId id, bool useGravity);
    bool UsesGravity(BodyId id) const;
    void SetDrag(BodyId id, float drag);
    float Drag(BodyId id) const;
    void SetAngularDrag(BodyId id, float drag);
    void SetMass(BodyId id, float mass);
    float Mass(BodyId id) const;
    void SetSleepAllowed(BodyId id, bool allowed);
    bool IsSleeping(BodyId id) const;

    // Bodies that began touching something in the last step (both sides of a body-body contact).
    const std::vector<ContactBegan>& ContactsBegan() const;

    // Queries. Triggers are included unless the filter says otherwise. Results come in the
    // world's own deterministic order.
    std::optional<RayHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = kUnlimited,
                                  LayerMask mask = LayerMask::All(),
                                  QueryTriggers triggers = QueryTriggers::Include) const;
    std::optional<RayHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                  const QueryFilter& filter) const;
    std::vector<OverlapHit> OverlapSphere(Vec3 center, float radius, LayerMask mask = LayerMask::All(),
                                          QueryTriggers triggers = QueryTriggers::Include) const;
    std::vector<OverlapHit> OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation,
                                       LayerMask mask = LayerMask::All(),
                                       QueryTriggers triggers = QueryTriggers::Include) const;
    // Allocation-free forms: clear `out`, fill it, return its size.
    std::size_t OverlapSphere(Vec3 center, float radius, const QueryFilter& filter,
                              std::vector<OverlapHit>& out) const;
    std::size_t OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, const QueryFilter& filter,
                           std::vector<OverlapHit>& out) const;
    // Convex shapes (sphere, box, capsule) swept from `from` to `to` without turning. Surfaces
    // the motion leaves or slides along are not hits.
    std::optional<SweepHit> SweepShape(const Shape& shape, Quat rotation, Vec3 from, Vec3 to,
                                       const QueryFilter& filter, const QueryArea* area = nullptr) const;
    // True when, of what a sweep skipping triggers may meet, only `only` has bounds in the shape's
    // path: a broadphase answer, so the caller may reuse what the sweep gave last time.
    bool SweepCanMeetOnly(const Shape& shape, Quat rotation, Vec3 from, Vec3 to, const QueryFilter& filter,
                          ColliderId only, const QueryArea* area = nullptr) const;
    // Where a convex shape at this pose sinks into colliders, and the way out of each.
    std::size_t Penetrations(const Shape& shape, Vec3 position, Quat rotation, const QueryFilter& filter,
                             std::vector<Penetration>& out, const QueryArea* area = nullptr) const;
    // Fills `area` with what a query skipping triggers through `filter` may meet in [lo, hi]; the
    // sweeps, checks and penetrations given it then look only there (bodiesOnly still applies).
    // Scenery is searched `keep` metres around the box and kept for the next gatherings inside that.
    void GatherArea(Vec3 lo, Vec3 hi, const QueryFilter& filter, QueryArea& area, float keep = 0.0f) const;

    struct Impl;

private:
    // What a query skipping triggers with bounds [lo, hi] may meet, into the impl's candidates:
    // from `area` when the query fits it, else from the scenery tree and the bodies.
    void Candidates(Vec3 lo, Vec3 hi, const QueryFilter& filter, const QueryArea* area) const;

    std::unique_ptr<Impl> impl_;
};

}  // namespace hw
