#pragma once
// Kinematic character controller: an upright capsule that collides and slides against the world
// with convex sweeps, grounds itself, follows the floor down small steps and turns by look angles.
// It needs only a PhysicsWorld; the owner calls Move once per fixed step with that step's dt.
//
// Sections: [Settings] [CharacterController: lifetime, movement, ground, look, velocity]
//
// Position is the feet: the bottom of the capsule, on the floor when standing. The capsule keeps
// a skin of `skinWidth` from every surface it touches (it floats that much above the floor).
// Vertical motion: gravity and jumps build a fall velocity the controller keeps between moves;
// the velocity passed to Move is added on top, each move, and not kept.
#include "platform/engine/Math.h"
#include "platform/physics/PhysicsWorld.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace hw {

// ---- [Settings] --------------------------------------------------------------------------------
struct CharacterControllerSettings {
    float radius = 0.35f;
    float height = 1.9f;  // full capsule height, caps included
    // What the character stands on and runs into; its sweeps ignore triggers.
    LayerMask collideWith = Layer::Ground | Layer::Walls | Layer::Default | Layer::PlayerBlocker;
    float skinWidth = 0.01f;
    float maxSlopeDegrees = 50.0f;  // steeper surfaces are walls
    float snapDistance = 0.3f;      // a grounded character follows the floor down steps this high
    int maxSlideIterations = 5;
    // The capsule the controller keeps in the world (a kinematic body), so the ball bounces off
    // the character and player-check queries find it. Off the controller's own mask by default,
    // so characters pass through each other.
    bool createCapsule = true;
    Layer capsuleLayer = Layer::PlayerCheck;
    void* userData = nullptr;
    std::string name = "character";
};

// ---- [CharacterController] ---------------------------------------------------------------------
class CharacterController {
public:
    struct GroundProjection {
        bool projected = false;  // false while airborne: the velocity is handed back unchanged
        Vec3 velocity{0.0f};
    };

    CharacterController(PhysicsWorld& world, Log& log, Vec3 position,
                        CharacterControllerSettings settings = {});
    ~CharacterController();
    CharacterController(const CharacterController&) = delete;
    CharacterController& operator=(const CharacterController&) = delete;

    // Movement.
    void SetGravity(Vec3 gravity);  // m/s^2, e.g. (0, -40, 0) while falling
    Vec3 Gravity() const { return gravity_; }
    // One step: `velocity` m/s for dt seconds plus the kept fall velocity; `jumpImpulse` m/s
    // upwards replaces the fall velocity (0: no jump).
    void Move(Vec3 velocity, float jumpImpulse, float dt);
    // Teleport: no velocity, and grounded if the floor is right under the new position.
    void SetPosition(Vec3 position);
    Vec3 Position() const { return position_; }
    void SetCollisionMask(LayerMask mask) {
        settings_.collideWith = mask;
        clearOfScenery_ = false;
        onFlatFloor_ = false;
    }
    // Colliders of the character itself (its blocker box) that must not stop it.
    void IgnoreCollider(ColliderId id);

    // Ground.
    bool IsGrounded() const { return grounded_; }
    Vec3 GroundNormal() const { return groundNormal_; }
    GroundProjection ProjectOnGround(Vec3 velocity) const;

    // Look: pitch kept in [-90, 90], yaw in [0, 360); the transform turns with the yaw only.
    void SetLookRotation(float pitch, float yaw);
    void SetLookRotation(Quat rotation);  // its Euler pitch and yaw
    float Pitch() const { return pitch_; }
    float Yaw() const { return yaw_; }
    Quat TransformRotation() const;
    Quat LookRotation() const;
    Vec3 LookDirection() const;

    // What the last Move actually did: displacement / dt.
    Vec3 RealVelocity() const { return realVelocity_; }
    float RealSpeed() const { return glm::length(realVelocity_); }
    Vec3 FallVelocity() const { return fallVelocity_; }

    ColliderId Capsule() const;
    BodyId CapsuleBody() const { return capsule_; }
    const CharacterControllerSettings& Settings() const { return settings_; }

private:
    Vec3 Center(Vec3 feet) const;
    QueryFilter Filter() const;
    bool Walkable(Vec3 normal) const;
    bool Depenetrate();  // true when nothing was in the capsule
    void GatherArea(float length);
    void Slide(Vec3 displacement);
    void ClipAgainst(Vec3& remaining, Vec3 normal, std::vector<Vec3>& planes) const;
    void OnSurface(Vec3 normal);
    void UpdateGround(bool wasGrounded, bool rising);
    Vec3 CapsuleReach() const;
    bool OnlyFloorWithin(Vec3 from, Vec3 to) const;
    std::optional<Vec3> SupportNormal(const SweepHit& hit) const;
    void SyncCapsule(bool teleport);

    PhysicsWorld& world_;
    Log& log_;
    CharacterControllerSettings settings_;
    Shape shape_;
    BodyId capsule_;
    std::vector<ColliderId> ignored_;
    std::vector<Penetration> penetrations_;
    std::vector<Vec3> planes_;
    // What the current move's push-out check, slide and ground probe may meet; cleared when the
    // move ends (the scenery kept in it stays for the next moves).
    QueryArea area_;

    Vec3 position_{0.0f};
    Vec3 gravity_{0.0f, -9.81f, 0.0f};
    Vec3 fallVelocity_{0.0f};
    Vec3 realVelocity_{0.0f};
    bool grounded_ = false;
    bool touchedGround_ = false;  // during the current move
    Vec3 groundNormal_{0.0f, 1.0f, 0.0f};
    bool groundIsScenery_ = false;  // the floor under a grounded character is a static collider
    // The last ground probe settled the feet at floorHeight_ on a level endless plane, floor_, as
    // the scenery stood at floorLayout_: at that height over it the probe finds it again.
    bool onFlatFloor_ = false;
    ColliderId floor_;
    Vec3 floorNormal_{0.0f, 1.0f, 0.0f};
    float floorHeight_ = 0.0f;
    std::uint64_t floorLayout_ = 0;
    // The last move left the capsule clear of the static colliders as they were at layoutSeen_.
    bool clearOfScenery_ = false;
    std::uint64_t layoutSeen_ = 0;
    float pitch_ = 0.0f;
    float yaw_ = 0.0f;
    // TransformRotation for the yaw it was last made for: most moves keep the facing.
    mutable float rotationYaw_ = std::numeric_limits<float>::quiet_NaN();
    mutable Quat rotation_ = math::Identity();
};

}  // namespace hw
