/*
 * Keeps each object's local pose and its place in the hierarchy, and derives world values from
 * them. World setters convert their argument into the parent's space and go through the local
 * setters, which bump the version and drop cached world values here and below. Reads climb the
 * parent chain and refill the cache. Reparenting takes the world pose before relinking, and the
 * stamp at the end compares versions along the chain to tell whether anything moved.
 */
#include "platform/engine/Transform.h"

#include <algorithm>

#include "platform/engine/GameObject.h"

namespace hw {

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    ++version_;
    ForgetWorld();
}
void Transform::SetLocalRotation(Quat q) {
    // Normalised on each write, so rounding from repeated products, as in Rotate, cannot build up.
    localRotation_ = glm::normalize(q);
    ++version_;
    ForgetWorld();
}
void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    ++version_;
    ForgetWorld();
}

// Computed as they always were (the parent chain's TransformPoint, the parents' rotations
// composed), so a cached value is the very value a fresh read gives.
void Transform::CachePosition() const {
    // position() answers for a root itself, so parent_ is never null here; CacheRotation relies on
    // the same.
    worldPosition_ = parent_->TransformPoint(localPosition_);
    MarkCached(kPositionCached);
}

void Transform::CacheRotation() const {
    worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    MarkCached(kRotationCached);
}

void Transform::MarkCached(std::uint8_t what) const {
    cached_ |= what;
    // The climb stops at the first ancestor already flagged, because those above it are flagged
    // too. Reading C in A/B/C sets kBelowCached on B and A.
    for (const Transform* t = parent_; t && !(t->cached_ & kBelowCached); t = t->parent_) t->cached_ |= kBelowCached;
}

void Transform::ForgetWorld() {
    // Zero means nothing is cached here or below, so repeated writes without a read between them
    // skip the subtree walk.
    if (!cached_) return;
    const bool below = cached_ & kBelowCached;
    cached_ = 0;
    if (below)
        for (Transform* c : children_) c->ForgetWorld();
}

Vec3 Transform::lossyScale() const {
    // Scales multiply axis by axis and rotations are ignored, so under a rotated, unevenly scaled
    // parent this only approximates the real stretch.
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(Vec3 p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(Quat q) {
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    SetPosition(p);
    SetRotation(q);
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    // Scale, then rotation, then offset; InverseTransformPoint undoes them in reverse, outermost
    // parent first. With a root at x = 10 and scale 2, local x = 1 gives 12, and back (12 - 10) /
    // 2 = 1.
    Vec3 p = localPosition_ + localRotation_ * (localScale_ * local);
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vec3 unrotated = glm::inverse(localRotation_) * (p - localPosition_);
    // An axis scaled to zero has no inverse; it yields 0 rather than infinity or NaN.
    auto safeDiv = [](float a, float s) { return s != 0.f ? a / s : 0.f; };
    return Vec3(safeDiv(unrotated.x, localScale_.x), safeDiv(unrotated.y, localScale_.y),
                safeDiv(unrotated.z, localScale_.z));
}

glm::mat4 Transform::localToWorldMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                  glm::scale(glm::mat4(1.f), localScale_);
    return parent_ ? parent_->localToWorldMatrix() * m : m;
}

void Transform::LookAt(Vec3 worldTarget, Vec3 worldUp) {
    Vec3 dir = worldTarget - position();
    // A target closer than about 1e-6 gives no usable direction, so the rotation stays.
    if (glm::dot(dir, dir) < 1e-12f) return;
    SetRotation(math::LookRotation(dir, worldUp));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    const bool wasActive = owner_.activeInHierarchy();
    // Read before Detach, since these getters go through the old parent.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    Detach();
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    // Cached values came from the old chain. Without worldPositionStays no setter runs below, so
    // they must be dropped here.
    ForgetWorld();
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.f);
        auto safeDiv = [](float a, float s) { return s != 0.f ? a / s : 0.f; };
        // World scale 2 under a parent of scale 4 becomes local scale 0.5.
        SetLocalScale(Vec3(safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)));
    }
    ++version_;
    owner_.RefreshActive();
    owner_.PropagateActive(wasActive);
}

void Transform::Detach() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

Transform* Transform::Find(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (Transform* c : children_) {
        if (c->gameObject().name() != head) continue;
        // A last path part returns the first match. Otherwise a same-named sibling is still tried
        // when the rest of the path is not found under this one.
        if (slash == std::string_view::npos) return c;
        if (Transform* found = c->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

bool TransformStamp::Unchanged(const Transform& t) {
    int n = 0;
    bool same = count_ >= 0;
    for (const Transform* link = &t; link; link = link->parent(), ++n) {
        // A chain of more than eight links does not fit, so it counts as changed on each call.
        if (n == kDepth) {
            count_ = -1;
            return false;
        }
        const auto i = static_cast<std::size_t>(n);
        // n is checked against count_ first, so entries left from an older, longer stamp are not
        // compared. The walk goes on after a mismatch to store the new stamp whole.
        if (same && (n >= count_ || links_[i] != link || versions_[i] != link->version())) same = false;
        links_[i] = link;
        versions_[i] = link->version();
    }
    // Catches a chain shorter than the stored one, whose remaining links could all match.
    same = same && n == count_;
    count_ = n;
    return same;
}

}  // namespace hw
