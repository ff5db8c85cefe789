#pragma once
// Position, rotation and scale of a game object in a parent/child hierarchy.
// World values are derived from the parent chain on demand; setters keep children attached.
#include <array>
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
    Vec3 position() const;
    Quat rotation() const;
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

    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0.f};
    Quat localRotation_{1.f, 0.f, 0.f, 0.f};
    Vec3 localScale_{1.f};
    unsigned version_ = 0;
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
