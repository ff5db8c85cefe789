// Queries of PhysicsWorld: ray casts, sphere and oriented-box overlaps (real narrow phase through
// contactTest, not bounding boxes), convex sweeps and penetrations for the character controller.
//
// Sections: [Filtering] [Query shapes] [Rays] [Overlaps] [Sweeps] [Penetrations]

#include "platform/physics/PhysicsWorldImpl.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <variant>

namespace hw {

// ---- [Filtering] -------------------------------------------------------------------------------

bool PhysicsWorld::Impl::Passes(const btBroadphaseProxy* proxy, const QueryFilter& filter) const {
    return Passes(EntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)), filter);
}

bool PhysicsWorld::Impl::Passes(const PhysicsEntry& e, const QueryFilter& filter) const {
    // Queries ignore the objects' own collision masks: a query-only wall is still found.
    if (!filter.mask.Contains(e.layer)) return false;
    if (filter.bodiesOnly && !e.isBody) return false;
    if (filter.triggers == QueryTriggers::Ignore && e.isTrigger) return false;
    const ColliderId id = IdOf(e);
    if (filter.ignore && id == filter.ignore) return false;
    return std::find(filter.ignoreAlso.begin(), filter.ignoreAlso.end(), id) == filter.ignoreAlso.end();
}

namespace {

struct CollectLeaves : btDbvt::ICollide {
    CollectLeaves(const PhysicsWorld::Impl& m, const QueryFilter& f) : impl(m), filter(f) {}
    using btDbvt::ICollide::Process;
    void Process(const btDbvtNode* leaf) override {
        const auto i = static_cast<std::uint32_t>(leaf->dataAsInt);
        if (impl.Passes(impl.entries[i].object->getBroadphaseHandle(), filter)) impl.candidates.push_back(i);
    }
    const PhysicsWorld::Impl& impl;
    const QueryFilter& filter;
};

}  // namespace

void PhysicsWorld::Impl::SolidCandidates(const btVector3& lo, const btVector3& hi, const QueryFilter& filter) {
    candidates.clear();
    if (!filter.bodiesOnly) {
        CollectLeaves collect(*this, filter);
        scenery.collideTVNoStackAlloc(scenery.m_root, btDbvtVolume::FromMM(lo, hi), sceneryStack, collect);
    }
    for (const std::uint32_t i : bodies) {
        const PhysicsEntry& e = entries[i];
        const btBroadphaseProxy* proxy = e.object->getBroadphaseHandle();
        if (!proxy || !Passes(proxy, filter)) continue;
        // A moving body's broadphase bounds are from before the last step: take them where it is.
        // A kinematic one's follow each placement.
        btVector3 bodyLo = proxy->m_aabbMin, bodyHi = proxy->m_aabbMax;
        if (!e.kinematic) e.shape->getAabb(e.object->getWorldTransform(), bodyLo, bodyHi);
        if (TestAabbAgainstAabb2(bodyLo, bodyHi, lo, hi)) candidates.push_back(i);
    }
    std::sort(candidates.begin(), candidates.end());
}

namespace {

bool ValidQueryPoint(PhysicsWorld::Impl& m, Vec3 v, std::string_view what) {
    if (math::IsFinite(v)) return true;
    m.log.Warning(fmt::format("physics: refused a query with a non-finite {}", what));
    return false;
}

// ---- [Query shapes] ----------------------------------------------------------------------------

// A convex shape built on the stack for one query.
class QueryShape {
public:
    explicit QueryShape(const Shape& s) {
        switch (s.type) {
            case ShapeType::Sphere:
                if (s.radius > 0.0f && std::isfinite(s.radius)) shape_.emplace<btSphereShape>(s.radius);
                break;
            case ShapeType::Box: {
                const Vec3 h = s.halfExtents;
                if (!(h.x > 0.0f && h.y > 0.0f && h.z > 0.0f) || !math::IsFinite(h)) break;
                auto& box = shape_.emplace<btBoxShape>(ToBt(h));
                box.setMargin(std::min(0.04f, std::min({h.x, h.y, h.z}) * 0.25f));
                break;
            }
            case ShapeType::Capsule:
                if (s.radius > 0.0f && s.height > 0.0f && std::isfinite(s.radius) && std::isfinite(s.height))
                    shape_.emplace<btCapsuleShape>(s.radius, std::max(0.0f, s.height - 2.0f * s.radius));
                break;
            default:
                break;
        }
    }
    btConvexShape* Get() {
        if (auto* p = std::get_if<btSphereShape>(&shape_)) return p;
        if (auto* p = std::get_if<btBoxShape>(&shape_)) return p;
        if (auto* p = std::get_if<btCapsuleShape>(&shape_)) return p;
        return nullptr;
    }

private:
    std::variant<std::monostate, btSphereShape, btBoxShape, btCapsuleShape> shape_;
};

// ---- [Rays] ------------------------------------------------------------------------------------

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, const PhysicsWorld::Impl& m, const QueryFilter& f)
        : ClosestRayResultCallback(from, to), impl(m), filter(f) {
        m_flags |=
            btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // exact hit points on convex shapes
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return impl.Passes(proxy, filter); }
    const PhysicsWorld::Impl& impl;
    const QueryFilter& filter;
};

}  // namespace

std::optional<RayHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                            QueryTriggers triggers) const {
    return Raycast(origin, direction, maxDistance, QueryFilter{mask, triggers, {}});
}

std::optional<RayHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                            const QueryFilter& filter) const {
    Impl& m = *impl_;
    if (!ValidQueryPoint(m, origin, "ray origin") || !ValidQueryPoint(m, direction, "ray direction"))
        return {};
    if (std::isnan(maxDistance) || maxDistance <= 0.0f) return {};
    const float len = glm::length(direction);
    if (len <= 1e-8f) return {};
    const Vec3 dir = direction / len;
    const float range = std::min(maxDistance, kMaxRayDistance);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * range);
    RayCallback cb(from, to, m, filter);
    m.world->rayTest(from, to, cb);
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const btTransform fromPose(btQuaternion::getIdentity(), from), toPose(btQuaternion::getIdentity(), to);
    m.ForTriggers(lo, hi, filter, [&](PhysicsEntry& t) {
        btCollisionWorld::rayTestSingle(fromPose, toPose, t.object.get(), t.shape.get(), t.object->getWorldTransform(), cb);
    });
    if (!cb.hasHit()) return {};
    const PhysicsEntry& e = m.EntryOf(cb.m_collisionObject);
    RayHit hit;
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = math::Normalized(FromBt(cb.m_hitNormalWorld));
    if (glm::dot(hit.normal, dir) > 0.0f) hit.normal = -hit.normal;
    hit.distance = cb.m_closestHitFraction * range;
    hit.collider = m.IdOf(e);
    hit.body = e.isBody ? BodyId{hit.collider.index, hit.collider.generation} : BodyId{};
    hit.userData = e.userData;
    hit.layer = e.layer;
    return hit;
}

// ---- [Overlaps] --------------------------------------------------------------------------------

namespace {

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const PhysicsWorld::Impl& m, const QueryFilter& f, const btCollisionObject* q,
                    std::vector<OverlapHit>& o)
        : impl(m), filter(f), query(q), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return impl.Passes(proxy, filter); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        if (cp.getDistance() > 0.0f) return 0;
        const btCollisionObject* other =
            a->getCollisionObject() == query ? b->getCollisionObject() : a->getCollisionObject();
        const PhysicsEntry& e = impl.EntryOf(other);
        const ColliderId id = impl.IdOf(e);
        // A compound reports once per touching child; its collider is listed once.
        for (const auto& h : out)
            if (h.collider == id) return 0;
        const BodyId body = e.isBody ? BodyId{id.index, id.generation} : BodyId{};
        out.push_back(OverlapHit{id, body, e.userData, e.layer, e.isTrigger});
        return 0;
    }
    const PhysicsWorld::Impl& impl;
    const QueryFilter& filter;
    const btCollisionObject* query;
    std::vector<OverlapHit>& out;
};

std::size_t Overlap(PhysicsWorld::Impl& m, btConvexShape* shape, const btTransform& pose,
                    const QueryFilter& filter, std::vector<OverlapHit>& out) {
    out.clear();
    if (!shape) return 0;
    btCollisionObject query;
    query.setCollisionShape(shape);
    query.setWorldTransform(pose);
    OverlapCallback cb(m, filter, &query, out);
    m.world->contactTest(&query, cb);
    btVector3 lo, hi;
    shape->getAabb(pose, lo, hi);
    m.ForTriggers(lo, hi, filter, [&](PhysicsEntry& t) { m.world->contactPairTest(&query, t.object.get(), cb); });
    return out.size();
}

}  // namespace

std::size_t PhysicsWorld::OverlapSphere(Vec3 center, float radius, const QueryFilter& filter,
                                        std::vector<OverlapHit>& out) const {
    out.clear();
    if (!ValidQueryPoint(*impl_, center, "sphere centre") || !(radius > 0.0f) || !std::isfinite(radius))
        return 0;
    QueryShape shape(Shape::Sphere(radius));
    return Overlap(*impl_, shape.Get(), ToBt(center, math::Identity()), filter, out);
}

std::size_t PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, const QueryFilter& filter,
                                     std::vector<OverlapHit>& out) const {
    out.clear();
    if (!ValidQueryPoint(*impl_, center, "box centre") || !ValidQueryPoint(*impl_, halfExtents, "box size") ||
        !math::IsFinite(rotation) || glm::length(rotation) < 1e-6f)
        return 0;
    QueryShape shape(Shape::Box(halfExtents));
    return Overlap(*impl_, shape.Get(), ToBt(center, glm::normalize(rotation)), filter, out);
}

std::vector<OverlapHit> PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerMask mask,
                                                    QueryTriggers triggers) const {
    std::vector<OverlapHit> out;
    OverlapSphere(center, radius, QueryFilter{mask, triggers, {}}, out);
    return out;
}

std::vector<OverlapHit> PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, LayerMask mask,
                                                 QueryTriggers triggers) const {
    std::vector<OverlapHit> out;
    OverlapBox(center, halfExtents, rotation, QueryFilter{mask, triggers, {}}, out);
    return out;
}

// ---- [Sweeps] ----------------------------------------------------------------------------------

namespace {

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, const PhysicsWorld::Impl& m,
                  const QueryFilter& f)
        : ClosestConvexResultCallback(from, to), impl(m), filter(f), direction((to - from).normalized()) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return impl.Passes(proxy, filter); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces the shape slides along or moves away from do not stop it.
        if (n.dot(direction) > -1e-3f * n.length()) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const PhysicsWorld::Impl& impl;
    const QueryFilter& filter;
    btVector3 direction;
};

}  // namespace

namespace {

void SweptCandidates(PhysicsWorld::Impl& m, const btConvexShape& cast, const btTransform& start,
                     const btTransform& end, const QueryFilter& filter) {
    btVector3 lo, hi, endLo, endHi;
    cast.getAabb(start, lo, hi);
    cast.getAabb(end, endLo, endHi);
    lo.setMin(endLo);
    hi.setMax(endHi);
    m.SolidCandidates(lo, hi, filter);
}

}  // namespace

bool PhysicsWorld::SweepCanMeetOnly(const Shape& shape, Quat rotation, Vec3 from, Vec3 to,
                                    const QueryFilter& filter, ColliderId only) const {
    Impl& m = *impl_;
    if (filter.triggers == QueryTriggers::Include || !m.Find(only) || !math::IsFinite(from) ||
        !math::IsFinite(to) || !math::IsFinite(rotation) || glm::length(rotation) < 1e-6f)
        return false;
    QueryShape cast(shape);
    if (!cast.Get()) return false;
    const Quat q = glm::normalize(rotation);
    SweptCandidates(m, *cast.Get(), ToBt(from, q), ToBt(to, q), filter);
    return m.candidates.size() == 1 && m.candidates.front() == only.index;
}

std::optional<SweepHit> PhysicsWorld::SweepShape(const Shape& shape, Quat rotation, Vec3 from, Vec3 to,
                                                 const QueryFilter& filter) const {
    Impl& m = *impl_;
    if (!ValidQueryPoint(m, from, "sweep start") || !ValidQueryPoint(m, to, "sweep end") ||
        !math::IsFinite(rotation) || glm::length(rotation) < 1e-6f)
        return {};
    const float length = glm::length(to - from);
    if (length <= 1e-7f) return {};
    QueryShape cast(shape);
    if (!cast.Get()) return {};
    const Quat q = glm::normalize(rotation);
    SweepCallback cb(ToBt(from), ToBt(to), m, filter);
    const btTransform start = ToBt(from, q), end = ToBt(to, q);
    if (filter.triggers == QueryTriggers::Include) {
        m.world->convexSweepTest(cast.Get(), start, end, cb);
        btVector3 lo, hi, endLo, endHi;
        cast.Get()->getAabb(start, lo, hi);
        cast.Get()->getAabb(end, endLo, endHi);
        lo.setMin(endLo);
        hi.setMax(endHi);
        const float allowed = m.world->getDispatchInfo().m_allowedCcdPenetration;
        m.ForTriggers(lo, hi, filter, [&](PhysicsEntry& t) {
            btCollisionWorld::objectQuerySingle(cast.Get(), start, end, t.object.get(), t.shape.get(),
                                                t.object->getWorldTransform(), cb, allowed);
        });
    } else {
        // The same narrow phase as Bullet's sweep, over the solid colliders the swept bounds meet.
        SweptCandidates(m, *cast.Get(), start, end, filter);
        for (const std::uint32_t i : m.candidates) {
            btCollisionObject* object = m.entries[i].object.get();
            const btCollisionShape* target = object->getCollisionShape();
            // A floor the motion runs along or leaves can only give a hit the callback drops.
            if (target->getShapeType() == STATIC_PLANE_PROXYTYPE) {
                const btVector3 n =
                    object->getWorldTransform().getBasis() * static_cast<const btStaticPlaneShape*>(target)->getPlaneNormal();
                if (n.dot(cb.direction) > -1e-3f * n.length()) continue;
            }
            btCollisionWorld::objectQuerySingle(cast.Get(), start, end, object, target, object->getWorldTransform(), cb,
                                                0.0f);
            if (cb.m_closestHitFraction == 0.0f) break;
        }
    }
    if (!cb.hasHit() || !cb.m_hitCollisionObject) return {};
    const PhysicsEntry& e = m.EntryOf(cb.m_hitCollisionObject);
    SweepHit hit;
    hit.fraction = cb.m_closestHitFraction;
    hit.distance = hit.fraction * length;
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = math::Normalized(FromBt(cb.m_hitNormalWorld));
    hit.collider = m.IdOf(e);
    hit.userData = e.userData;
    return hit;
}

// ---- [Penetrations] ----------------------------------------------------------------------------

namespace {

struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    PenetrationCallback(const PhysicsWorld::Impl& m, const QueryFilter& f, const btCollisionObject* q,
                        std::vector<Penetration>& o)
        : impl(m), filter(f), query(q), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return impl.Passes(proxy, filter); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        const float depth = -cp.getDistance();
        if (depth <= 0.0f) return 0;
        // The normal on B points from B towards A: the way out when the query shape is A.
        const bool queryIsA = a->getCollisionObject() == query;
        const btCollisionObject* other = queryIsA ? b->getCollisionObject() : a->getCollisionObject();
        const Vec3 normal = math::Normalized(FromBt(queryIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB));
        const ColliderId id = impl.IdOf(impl.EntryOf(other));
        for (auto& p : out)
            if (p.collider == id) {
                if (depth > p.depth) p = Penetration{normal, depth, id};  // keep the deepest per collider
                return 0;
            }
        out.push_back(Penetration{normal, depth, id});
        return 0;
    }
    const PhysicsWorld::Impl& impl;
    const QueryFilter& filter;
    const btCollisionObject* query;
    std::vector<Penetration>& out;
};

}  // namespace

std::size_t PhysicsWorld::Penetrations(const Shape& shape, Vec3 position, Quat rotation,
                                       const QueryFilter& filter, std::vector<Penetration>& out) const {
    Impl& m = *impl_;
    out.clear();
    if (!ValidQueryPoint(m, position, "position") || !math::IsFinite(rotation) ||
        glm::length(rotation) < 1e-6f)
        return 0;
    QueryShape cast(shape);
    if (!cast.Get()) return 0;
    btCollisionObject query;
    query.setCollisionShape(cast.Get());
    query.setWorldTransform(ToBt(position, glm::normalize(rotation)));
    PenetrationCallback cb(m, filter, &query, out);
    btVector3 lo, hi;
    cast.Get()->getAabb(query.getWorldTransform(), lo, hi);
    if (filter.triggers == QueryTriggers::Include) {
        m.world->contactTest(&query, cb);
        m.ForTriggers(lo, hi, filter, [&](PhysicsEntry& t) { m.world->contactPairTest(&query, t.object.get(), cb); });
        return out.size();
    }
    m.SolidCandidates(lo, hi, filter);
    for (const std::uint32_t i : m.candidates) m.world->contactPairTest(&query, m.entries[i].object.get(), cb);
    return out.size();
}

}  // namespace hw
