#pragma once
// Position, rotation and scale of a game object in a parent/child hierarchy.
// World values are derived from the parent chain when first read after a change and kept until
// this transform or one above it changes; setters keep children attached.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace hw {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }

    // --- local values -----------------------------------------------------------------------
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return math::ToEuler(localRotation_); }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    void SetLocalEulerAngles(Vec3 deg) { SetLocalRotation(math::FromEuler(deg)); }

    // --- world values -----------------------------------------------------------------------
    Vec3 position() const {
        if (!parent_) return localPosition_;
        if (!(cached_ & kPositionCached)) CachePosition();
        return worldPosition_;
    }
    Quat rotation() const {
        if (!parent_) return localRotation_;
        if (!(cached_ & kRotationCached)) CacheRotation();
        return worldRotation_;
    }
    Vec3 eulerAngles() const { return math::ToEuler(rotation()); }
    Vec3 lossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    void SetEulerAngles(Vec3 deg) { SetRotation(math::FromEuler(deg)); }
    void SetPositionAndRotation(Vec3 p, Quat q);

    // --- directions (unit vectors in world space) -------------------------------------------
    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    void SetForward(Vec3 dir) { SetRotation(math::LookRotation(dir, Vec3(0, 1, 0))); }

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return glm::inverse(rotation()) * world; }
    Vec3 TransformVector(Vec3 local) const { return rotation() * (lossyScale() * local); }
    glm::mat4 localToWorldMatrix() const;

    void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }
    // Rotates by Euler angles about the object's own axes.
    void Rotate(Vec3 eulerDeg) { SetLocalRotation(localRotation_ * math::FromEuler(eulerDeg)); }
    void LookAt(Vec3 worldTarget, Vec3 worldUp = Vec3(0, 1, 0));

    // --- hierarchy ---------------------------------------------------------------------------
    Transform* parent() const { return parent_; }
    // worldPositionStays keeps the world pose; otherwise the local values carry over.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    std::size_t childCount() const { return children_.size(); }
    Transform* GetChild(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    const std::vector<Transform*>& children() const { return children_; }
    // Child by name, or by path "a/b/c" through descendants.
    Transform* Find(std::string_view path) const;
    Transform* root();
    bool IsChildOf(const Transform* other) const;

    // Bumped on every change of this transform (not of its parents); physics uses it to resync.
    unsigned version() const { return version_; }

private:
    friend class GameObject;
    friend class World;
    void Detach();
    void CachePosition() const;
    void CacheRotation() const;
    void MarkCached(std::uint8_t what) const;
    // After a change here: the cached world values of this transform and all below are dropped.
    void ForgetWorld();

    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0.f};
    Quat localRotation_{1.f, 0.f, 0.f, 0.f};
    Vec3 localScale_{1.f};
    unsigned version_ = 0;
    // World values read since the last change. kBelowCached: some transform below may hold one,
    // so a change here must visit the children; none below holds one without it set here.
    static constexpr std::uint8_t kPositionCached = 1, kRotationCached = 2, kBelowCached = 4;
    mutable std::uint8_t cached_ = 0;
    mutable Vec3 worldPosition_{0.f};
    mutable Quat worldRotation_{1.f, 0.f, 0.f, 0.f};
};

// Remembers a transform's chain up to the root, each link with its version, to tell cheaply
// whether its world pose can have moved since: a static collider is then not recomputed.
class TransformStamp {
public:
    // True when no link of the chain changed (nor the chain itself) since the last call, which
    // took the stamp; false otherwise, and the stamp is taken anew.
    bool Unchanged(const Transform& t);

private:
    static constexpr int kDepth = 8;
    std::array<const Transform*, kDepth> links_{};
    std::array<unsigned, kDepth> versions_{};
    int count_ = -1;  // -1: never taken, or the chain was too deep to remember
};

}  // namespace hw
