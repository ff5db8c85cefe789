#include "platform/kcc/CharacterController.h"

// Sections: [Lifetime] [Movement] [Collide and slide] [Ground] [Look]

#include "platform/engine/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace hw {

namespace {
const Vec3 kUp{0.0f, 1.0f, 0.0f};
// Hits on surfaces facing down more than this stop a rise (a ceiling).
constexpr float kCeilingY = -0.3f;
// Rising faster than this (m/s) the character leaves the ground and is not snapped back.
constexpr float kRiseSpeed = 0.01f;
}  // namespace

// ---- [Lifetime] --------------------------------------------------------------------------------

namespace {
bool Between(float v, float lo, float hi) {
    return std::isfinite(v) && v >= lo && v <= hi;
}

// Sizes out of any sensible range fall back to the defaults, with a line in the log.
CharacterControllerSettings Sanitized(CharacterControllerSettings s, Log& log) {
    const CharacterControllerSettings defaults;
    const auto fix = [&](float& v, float lo, float hi, float fallback, const char* what) {
        if (Between(v, lo, hi)) return;
        log.Warning(fmt::format("kcc: '{}' {} of {} is out of range; using {}", s.name, what, v, fallback));
        v = fallback;
    };
    fix(s.radius, 0.01f, 10.0f, defaults.radius, "radius");
    fix(s.height, 2.0f * s.radius, 100.0f, std::max(defaults.height, 2.0f * s.radius), "height");
    fix(s.skinWidth, 0.001f, 0.5f * s.radius, std::min(defaults.skinWidth, 0.5f * s.radius), "skin width");
    fix(s.maxSlopeDegrees, 0.0f, 89.0f, defaults.maxSlopeDegrees, "slope limit");
    fix(s.snapDistance, 0.0f, 10.0f, defaults.snapDistance, "snap distance");
    s.maxSlideIterations = std::clamp(s.maxSlideIterations, 1, 16);
    return s;
}
}  // namespace

CharacterController::CharacterController(PhysicsWorld& world, Log& log, Vec3 position,
                                         CharacterControllerSettings settings)
    : world_(world), log_(log), settings_(Sanitized(std::move(settings), log)) {
    shape_ = Shape::Capsule(settings_.radius, settings_.height);
    if (!math::IsFinite(position)) {
        log_.Warning(
            fmt::format("kcc: '{}' created at a non-finite position; placed at the origin", settings_.name));
        position = Vec3(0.0f);
    }
    position_ = position;
    if (settings_.createCapsule) {
        BodyDesc body;
        body.collider.shape = shape_;
        body.collider.position = Center(position_);
        body.collider.layer = settings_.capsuleLayer;
        body.collider.userData = settings_.userData;
        body.collider.name = settings_.name;
        body.kinematic = true;
        body.mass = 70.0f;
        capsule_ = world_.CreateBody(body);
    }
    SetPosition(position_);
}

CharacterController::~CharacterController() {
    if (capsule_) world_.DestroyBody(capsule_);
}

ColliderId CharacterController::Capsule() const {
    return world_.ColliderOf(capsule_);
}

void CharacterController::IgnoreCollider(ColliderId id) {
    if (id && std::find(ignored_.begin(), ignored_.end(), id) == ignored_.end()) ignored_.push_back(id);
    onFlatFloor_ = false;
}

Vec3 CharacterController::Center(Vec3 feet) const {
    return feet + kUp * (settings_.skinWidth + settings_.height * 0.5f);
}

QueryFilter CharacterController::Filter() const {
    return QueryFilter{settings_.collideWith, QueryTriggers::Ignore, Capsule(), ignored_};
}

bool CharacterController::Walkable(Vec3 normal) const {
    return glm::dot(normal, kUp) >= std::cos(settings_.maxSlopeDegrees * math::kDeg2Rad);
}

void CharacterController::SyncCapsule(bool teleport) {
    if (!capsule_) return;
    if (teleport)
        world_.SetPosition(capsule_, Center(position_));
    else
        world_.MoveKinematic(capsule_, Center(position_), math::Identity());
}

// ---- [Movement] --------------------------------------------------------------------------------

void CharacterController::SetGravity(Vec3 gravity) {
    if (!math::IsFinite(gravity)) {
        log_.Warning(fmt::format("kcc: refused a non-finite gravity for '{}'", settings_.name));
        return;
    }
    gravity_ = gravity;
}

void CharacterController::Move(Vec3 velocity, float jumpImpulse, float dt) {
    if (!(std::isfinite(dt) && dt > 0.0f) || !math::IsFinite(velocity) || !std::isfinite(jumpImpulse)) {
        log_.Warning(fmt::format("kcc: refused a move of '{}' (non-finite velocity or jump, or bad dt)",
                                 settings_.name));
        return;
    }
    const Vec3 start = position_;
    const bool jumped = jumpImpulse > 0.0f;
    const bool wasGrounded = grounded_ && !jumped;
    touchedGround_ = false;
    // One gathering for the whole move, however the push-out leaves the fall velocity.
    const float fall = std::max(jumpImpulse, glm::length(fallVelocity_) + glm::length(gravity_) * dt);
    GatherArea((glm::length(velocity) + fall) * dt);
    const bool untouched = Depenetrate();
    // Standing still on unchanged scenery with nothing pushing in: the ground probe would find
    // the same floor a skin below, so the move changes nothing.
    if (untouched && wasGrounded && groundIsScenery_ && velocity == Vec3(0.0f) &&
        glm::dot(fallVelocity_, kUp) <= 0.0f) {
        fallVelocity_ = Vec3(0.0f);
        realVelocity_ = Vec3(0.0f);
        touchedGround_ = true;
        area_.Clear();
        return;
    }
    if (jumped)
        fallVelocity_ = kUp * jumpImpulse;
    else if (wasGrounded && glm::dot(fallVelocity_, kUp) <= 0.0f)
        fallVelocity_ = Vec3(0.0f);  // standing: the floor holds gravity
    if (!wasGrounded) fallVelocity_ += gravity_ * dt;
    const Vec3 total = velocity + fallVelocity_;
    Slide(total * dt);
    UpdateGround(wasGrounded, jumped || glm::dot(total, kUp) > kRiseSpeed);
    area_.Clear();
    if (!math::IsFinite(position_)) {
        log_.Error(fmt::format("kcc: '{}' reached a non-finite position; move undone", settings_.name));
        position_ = start;
        fallVelocity_ = Vec3(0.0f);
        clearOfScenery_ = false;
        onFlatFloor_ = false;
    }
    realVelocity_ = (position_ - start) / dt;
    SyncCapsule(false);
}

void CharacterController::SetPosition(Vec3 position) {
    if (!math::IsFinite(position)) {
        log_.Warning(fmt::format("kcc: refused a non-finite position for '{}'", settings_.name));
        return;
    }
    position_ = position;
    fallVelocity_ = Vec3(0.0f);
    realVelocity_ = Vec3(0.0f);
    touchedGround_ = false;
    clearOfScenery_ = false;  // a teleport may land inside something
    UpdateGround(false, false);
    SyncCapsule(true);
}

// ---- [Collide and slide] -----------------------------------------------------------------------

void CharacterController::OnSurface(Vec3 normal) {
    if (Walkable(normal)) {
        touchedGround_ = true;
        groundNormal_ = normal;
        if (glm::dot(fallVelocity_, kUp) < 0.0f) fallVelocity_ = Vec3(0.0f);  // landed
    } else if (normal.y < kCeilingY && glm::dot(fallVelocity_, kUp) > 0.0f) {
        fallVelocity_ = Vec3(0.0f);  // head against a ceiling
    }
}

bool CharacterController::Depenetrate() {
    // Something moved into the character (another body, a collider set by its transform). A move
    // that touched nothing ends clear of the scenery, so while the scenery stays as it was only
    // bodies can have come in; after the first push anything may be in the way again.
    QueryFilter filter = Filter();
    filter.bodiesOnly = clearOfScenery_ && world_.StaticLayoutVersion() == layoutSeen_;
    bool untouched = true;
    clearOfScenery_ = false;
    for (int i = 0; i < 4; ++i) {
        const Vec3 c = Center(position_);
        if ((filter.bodiesOnly && area_.HoldsNoBody(c - CapsuleReach(), c + CapsuleReach())) ||
            world_.Penetrations(shape_, c, math::Identity(), filter, penetrations_, &area_) == 0) {
            clearOfScenery_ = true;
            layoutSeen_ = world_.StaticLayoutVersion();
            return untouched;
        }
        const auto deepest =
            std::max_element(penetrations_.begin(), penetrations_.end(),
                             [](const Penetration& a, const Penetration& b) { return a.depth < b.depth; });
        position_ += deepest->normal * (deepest->depth + 1e-4f);
        OnSurface(deepest->normal);
        filter.bodiesOnly = false;
        untouched = false;
    }
    return false;
}

void CharacterController::ClipAgainst(Vec3& remaining, Vec3 normal, std::vector<Vec3>& planes) const {
    const auto clip = [](Vec3 v, Vec3 n) {
        const float d = glm::dot(v, n);
        return d < 0.0f ? v - n * d : v;
    };
    remaining = clip(remaining, normal);
    for (const Vec3& p : planes) {
        if (glm::dot(remaining, p) >= -1e-6f) continue;
        // Pressed between two surfaces: only the crease between them is free.
        const Vec3 crease = glm::cross(p, normal);
        const float len = glm::length(crease);
        remaining = len < 1e-4f ? Vec3(0.0f) : crease / len * glm::dot(remaining, crease / len);
        for (const Vec3& q : planes)
            if (glm::dot(remaining, q) < -1e-6f) remaining = Vec3(0.0f);
        break;
    }
    planes.push_back(normal);
}

void CharacterController::GatherArea(float length) {
    // Every sweep of the slide stays within the move's length of the start (each clip only
    // shortens what is left) and one skin beyond; the ground probe reaches below where it ends.
    // A push-out may carry the character out of the box: its queries then search as usual. The
    // pad only keeps rounding at the box's faces from sending a query the long way.
    const float reach = length + settings_.skinWidth + 0.05f;
    const Vec3 half = Vec3(settings_.radius, settings_.height * 0.5f, settings_.radius) + reach;
    const Vec3 c = Center(position_);
    const float probe = settings_.snapDistance + 2.0f * settings_.skinWidth;
    // The scenery a metre around is kept: the next few moves start inside that and search no tree.
    world_.GatherArea(c - half - kUp * probe, c + half, Filter(), area_, 1.0f);
}

void CharacterController::Slide(Vec3 displacement) {
    planes_.clear();
    // Nothing but the level floor around and not going down: no sweep can stop the move.
    if (area_.OnlyLevelFloors() && displacement.y >= 0.0f) {
        if (glm::length(displacement) >= 1e-6f) position_ += displacement;
        return;
    }
    Vec3 remaining = displacement;
    for (int i = 0; i < settings_.maxSlideIterations; ++i) {
        const float len = glm::length(remaining);
        if (len < 1e-6f) return;
        const Vec3 dir = remaining / len;
        const Vec3 from = Center(position_);
        // One skin further than the move: a surface just past the end still keeps its distance.
        const float skin = settings_.skinWidth;
        const auto hit =
            world_.SweepShape(shape_, math::Identity(), from, from + dir * (len + skin), Filter(), &area_);
        if (!hit || hit->distance - skin >= len) {
            position_ += remaining;
            return;
        }
        const float travel = std::max(0.0f, hit->distance - skin);
        position_ += dir * travel;
        clearOfScenery_ = false;  // pressed against something: the next move checks everything
        OnSurface(hit->normal);
        remaining = dir * (len - travel);
        Vec3 n = hit->normal;
        // On foot, a wall or a too-steep slope is a vertical wall: it never lifts the character.
        if (!Walkable(n) && n.y > 0.0f && (grounded_ || touchedGround_))
            n = math::Normalized(Vec3(n.x, 0.0f, n.z));
        if (glm::length(n) < 0.5f) n = hit->normal;
        ClipAgainst(remaining, n, planes_);
    }
}

// ---- [Ground] ----------------------------------------------------------------------------------

void CharacterController::UpdateGround(bool wasGrounded, bool rising) {
    const bool wasOnFlatFloor = onFlatFloor_;
    onFlatFloor_ = false;
    if (rising) {
        grounded_ = false;
        groundNormal_ = kUp;
        groundIsScenery_ = false;
        return;
    }
    const float skin = settings_.skinWidth;
    const float probe = (wasGrounded ? settings_.snapDistance : 0.0f) + 2.0f * skin;
    const Vec3 from = Center(position_);
    const Vec3 to = from - kUp * probe;
    // Still at the height the last probe left it over the level plane it stood on, with nothing
    // else within the probe's reach: the probe would find that floor a skin below again.
    if (wasGrounded && wasOnFlatFloor && position_.y == floorHeight_ &&
        world_.StaticLayoutVersion() == floorLayout_ && OnlyFloorWithin(from, to)) {
        onFlatFloor_ = true;
        grounded_ = true;
        groundNormal_ = floorNormal_;
        groundIsScenery_ = true;
        if (glm::dot(fallVelocity_, kUp) < 0.0f) fallVelocity_ = Vec3(0.0f);
        return;
    }
    const auto hit = world_.SweepShape(shape_, math::Identity(), from, to, Filter(), &area_);
    const std::optional<Vec3> floor = hit ? SupportNormal(*hit) : std::nullopt;
    if (floor) {
        position_ -= kUp * std::max(-skin, hit->distance - skin);  // settle a skin above the floor
        grounded_ = true;
        groundNormal_ = *floor;
        groundIsScenery_ = !world_.BodyOf(hit->collider);
        if (glm::dot(fallVelocity_, kUp) < 0.0f) fallVelocity_ = Vec3(0.0f);
        // Over a level plane the height alone decides what the probe finds.
        if (groundIsScenery_ && hit->normal == kUp && world_.IsPlane(hit->collider)) {
            onFlatFloor_ = true;
            floor_ = hit->collider;
            floorNormal_ = *floor;
            floorHeight_ = position_.y;
            floorLayout_ = world_.StaticLayoutVersion();
        }
        return;
    }
    grounded_ = false;
    groundNormal_ = kUp;
    groundIsScenery_ = false;
}

Vec3 CharacterController::CapsuleReach() const {
    // Half the capsule's bounds, padded past any rounding in the physics' own.
    return Vec3(settings_.radius, settings_.height * 0.5f, settings_.radius) + 1e-3f;
}

bool CharacterController::OnlyFloorWithin(Vec3 from, Vec3 to) const {
    // The move's area answers when it holds the floor alone and the probe's path lies inside it.
    const Vec3 half = CapsuleReach();
    if (area_.HoldsOnly(floor_, glm::min(from, to) - half, glm::max(from, to) + half)) return true;
    return world_.SweepCanMeetOnly(shape_, math::Identity(), from, to, Filter(), floor_, &area_);
}

std::optional<Vec3> CharacterController::SupportNormal(const SweepHit& hit) const {
    if (Walkable(hit.normal)) return hit.normal;
    // Resting on the edge of a step the contact normal is steep, yet the surface beside the
    // contact, away from the capsule's axis, is the floor the character stands on.
    const Vec3 out = math::Normalized(Vec3(hit.point.x - position_.x, 0.0f, hit.point.z - position_.z));
    const Vec3 origin = hit.point + out * 0.01f + kUp * 0.02f;
    const auto under = world_.Raycast(origin, -kUp, 0.05f, Filter());
    if (under && Walkable(under->normal)) return under->normal;
    return std::nullopt;
}

CharacterController::GroundProjection CharacterController::ProjectOnGround(Vec3 velocity) const {
    if (!grounded_) return GroundProjection{false, velocity};
    return GroundProjection{true, math::ProjectOnPlane(velocity, groundNormal_)};
}

// ---- [Look] ------------------------------------------------------------------------------------

void CharacterController::SetLookRotation(float pitch, float yaw) {
    if (!std::isfinite(pitch) || !std::isfinite(yaw)) {
        log_.Warning(fmt::format("kcc: refused non-finite look angles for '{}'", settings_.name));
        return;
    }
    pitch_ = math::Clamp(math::DeltaAngle(0.0f, pitch), -90.0f, 90.0f);
    yaw_ = math::Repeat(yaw, 360.0f);
    if (yaw_ >= 360.0f) yaw_ = 0.0f;
}

void CharacterController::SetLookRotation(Quat rotation) {
    if (!math::IsFinite(rotation) || glm::length(rotation) < 1e-6f) {
        log_.Warning(fmt::format("kcc: refused a non-finite look rotation for '{}'", settings_.name));
        return;
    }
    const Vec3 e = math::ToEuler(rotation);
    SetLookRotation(e.x, e.y);
}

Quat CharacterController::TransformRotation() const {
    // Bit for bit, so a yaw of -0 keeps its own rotation.
    if (std::bit_cast<std::uint32_t>(yaw_) != std::bit_cast<std::uint32_t>(rotationYaw_)) {
        rotationYaw_ = yaw_;
        rotation_ = math::FromEuler(0.0f, yaw_, 0.0f);
    }
    return rotation_;
}
Quat CharacterController::LookRotation() const {
    return math::FromEuler(pitch_, yaw_, 0.0f);
}
Vec3 CharacterController::LookDirection() const {
    return math::Forward(LookRotation());
}

}  // namespace hw
