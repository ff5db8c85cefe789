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

// The one filter behind the queries here. The ignoreAlso search is linear and runs last, after the
// cheap tests have thrown out most mismatches; an unset ignore matches nothing.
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

// Visitor for the scenery tree. Each leaf carries an index into entries, and those that pass the
// filter are appended to impl.candidates, which is not cleared here.
struct CollectLeaves : btDbvt::ICollide {
    CollectLeaves(const PhysicsWorld::Impl& m, const QueryFilter& f) : impl(m), filter(f) {}
    using btDbvt::ICollide::Process;
    void Process(const btDbvtNode* leaf) override {
        const auto i = static_cast<std::uint32_t>(leaf->dataAsInt);
        // This overload of Passes reads through the proxy, so an object in the tree must have a
        // broadphase handle.
        if (impl.Passes(impl.entries[i].object->getBroadphaseHandle(), filter)) impl.candidates.push_back(i);
    }
    const PhysicsWorld::Impl& impl;
    const QueryFilter& filter;
};

}  // namespace

// Appends to candidates, so the caller clears the list first and sorts it afterwards. The
// traversal stack is a member handed to Bullet, which lets its storage be reused from query to
// query.
void PhysicsWorld::Impl::SceneryCandidates(const btVector3& lo, const btVector3& hi, const QueryFilter& filter) {
    if (filter.bodiesOnly) return;
    CollectLeaves collect(*this, filter);
    scenery.collideTVNoStackAlloc(scenery.m_root, btDbvtVolume::FromMM(lo, hi), sceneryStack, collect);
}

void PhysicsWorld::Impl::BodyBounds(const PhysicsEntry& e, btVector3& lo, btVector3& hi) const {
    // A moving body's broadphase bounds are from before the last step: take them where it is.
    // A kinematic one's follow each placement.
    if (e.kinematic) {
        const btBroadphaseProxy* proxy = e.object->getBroadphaseHandle();
        lo = proxy->m_aabbMin, hi = proxy->m_aabbMax;
    } else {
        e.shape->getAabb(e.object->getWorldTransform(), lo, hi);
    }
}

// Leaves in candidates the indices of scenery and bodies whose bounds meet lo..hi. The list is
// scratch space shared by the queries: use it up before starting another one.
void PhysicsWorld::Impl::SolidCandidates(const btVector3& lo, const btVector3& hi, const QueryFilter& filter) {
    candidates.clear();
    SceneryCandidates(lo, hi, filter);
    for (const std::uint32_t i : bodies) {
        const PhysicsEntry& e = entries[i];
        const btBroadphaseProxy* proxy = e.object->getBroadphaseHandle();
        // A body without a proxy has to be skipped before Passes reads through it.
        if (!proxy || !Passes(proxy, filter)) continue;
        btVector3 bodyLo, bodyHi;
        BodyBounds(e, bodyLo, bodyHi);
        if (TestAabbAgainstAabb2(bodyLo, bodyHi, lo, hi)) candidates.push_back(i);
    }
    // Tree order depends on how the tree was built. Index order makes ties between equal hits come
    // out the same, and matches the order a QueryArea gives.
    std::sort(candidates.begin(), candidates.end());
}

namespace {

// The overlap test of the scenery tree and the bodies' bounds, so a list filtered by it holds what
// a search of the same bounds finds.
bool Meets(Vec3 lo, Vec3 hi, Vec3 boxLo, Vec3 boxHi) {
    // Bounds that only touch still meet: a box ending at x = 1 meets one that starts at x = 1.
    return lo.x <= boxHi.x && hi.x >= boxLo.x && lo.y <= boxHi.y && hi.y >= boxLo.y && lo.z <= boxHi.z &&
           hi.z >= boxLo.z;
}

}  // namespace

// Leaves out bodiesOnly and triggers: GatherArea collects as if bodiesOnly were off and refuses
// trigger queries, and Candidates handles both itself. The same ignored ids in another order count
// as a different filter, which costs a new gathering but gives no wrong result.
bool QueryArea::SameFilter(const QueryFilter& f) const {
    return mask_ == f.mask && ignore_ == f.ignore &&
           std::equal(ignoreAlso_.begin(), ignoreAlso_.end(), f.ignoreAlso.begin(), f.ignoreAlso.end());
}

// A valid area with no candidates also answers true. An invalid one has an empty list as well, so
// the loop finds nothing and valid_ decides.
bool QueryArea::OnlyLevelFloors() const {
    for (const Candidate& c : candidates_)
        if (!c.levelFloor) return false;
    return valid_;
}

// True means nothing but id can be met within lo..hi; the collider itself may still lie outside
// those bounds, as the list covers the whole area. Bounds that reach past the area give false,
// since nothing is known there.
bool QueryArea::HoldsOnly(ColliderId id, Vec3 lo, Vec3 hi) const {
    return valid_ && candidates_.size() == 1 && candidates_.front().id == id && Inside(lo, hi, lo_, hi_);
}

bool QueryArea::HoldsNoBody(Vec3 lo, Vec3 hi) const {
    if (!valid_ || !Inside(lo, hi, lo_, hi_)) return false;
    for (const Candidate& c : candidates_)
        if (c.body) return false;
    return true;
}

// Works in two layers. Scenery is searched in bounds widened by keep and held in kept_ across
// calls; candidates_ is rebuilt each time from kept_ and the current bodies. With keep = 2, a
// request for 0..1 on an axis keeps -2..3, so a later 1..2.5 is served without searching the tree
// again.
void PhysicsWorld::GatherArea(Vec3 lo, Vec3 hi, const QueryFilter& filter, QueryArea& area, float keep) const {
    Impl& m = *impl_;
    // Cleared before the checks, so a refused request leaves an area that Candidates will not use.
    area.valid_ = false;
    area.candidates_.clear();
    if (filter.triggers == QueryTriggers::Include || !math::IsFinite(lo) || !math::IsFinite(hi) ||
        !std::isfinite(keep))
        return;
    // kept_ was filtered with the old settings and cannot serve new ones. The ignored ids are
    // copied, so the area does not depend on the caller's list living on.
    if (!area.SameFilter(filter)) {
        area.mask_ = filter.mask;
        area.ignore_ = filter.ignore;
        area.ignoreAlso_.assign(filter.ignoreAlso.begin(), filter.ignoreAlso.end());
        area.keptValid_ = false;
    }
    // Collecting scenery even for a bodiesOnly filter lets one area serve both kinds of query;
    // Candidates drops the scenery when it is not wanted.
    QueryFilter all = filter;
    all.bodiesOnly = false;
    if (!area.keptValid_ || area.keptLayout_ != m.staticLayout ||
        !QueryArea::Inside(lo, hi, area.keptLo_, area.keptHi_)) {
        // A negative keep counts as zero, otherwise the kept bounds would be smaller than the ones
        // asked for and miss colliders at the edges.
        area.keptLo_ = lo - std::max(0.0f, keep);
        area.keptHi_ = hi + std::max(0.0f, keep);
        area.kept_.clear();
        m.candidates.clear();
        m.SceneryCandidates(ToBt(area.keptLo_), ToBt(area.keptHi_), all);
        std::sort(m.candidates.begin(), m.candidates.end());
        for (const std::uint32_t i : m.candidates) {
            const PhysicsEntry& e = m.entries[i];
            QueryArea::Candidate c;
            c.id = m.IdOf(e);
            c.lo = FromBt(e.sceneryLeaf->volume.Mins());  // the bounds the tree tests
            c.hi = FromBt(e.sceneryLeaf->volume.Maxs());
            const btCollisionShape* target = e.object->getCollisionShape();
            if (target->getShapeType() == STATIC_PLANE_PROXYTYPE) {
                // Its normal as the sweep takes it: one of a rising or level motion passes over it.
                const btVector3 n = e.object->getWorldTransform().getBasis() *
                                    static_cast<const btStaticPlaneShape*>(target)->getPlaneNormal();
                // The comparison with zero is exact, so a plane tilted even slightly is not a
                // level floor.
                c.levelFloor = n.x() == 0.0f && n.z() == 0.0f && n.y() > 0.0f;
            }
            area.kept_.push_back(c);
        }
        area.keptLayout_ = m.staticLayout;
        area.keptValid_ = true;
    }
    // A collider disabled or destroyed since leaves the tree without changing the layout.
    for (const QueryArea::Candidate& c : area.kept_) {
        const PhysicsEntry& e = m.entries[c.id.index];
        // The generation tells the gathered collider from a later one in the same slot, and a
        // missing leaf means it is no longer in the tree.
        if (e.generation == c.id.generation && e.sceneryLeaf && Meets(c.lo, c.hi, lo, hi))
            area.candidates_.push_back(c);
    }
    bool bodyMet = false;
    for (const std::uint32_t i : m.bodies) {
        const PhysicsEntry& e = m.entries[i];
        if (!e.object->getBroadphaseHandle() || !m.Passes(e, all)) continue;
        btVector3 bodyLo, bodyHi;
        m.BodyBounds(e, bodyLo, bodyHi);
        QueryArea::Candidate c;
        c.id = m.IdOf(e);
        c.lo = FromBt(bodyLo);
        c.hi = FromBt(bodyHi);
        c.body = true;
        if (!Meets(c.lo, c.hi, lo, hi)) continue;
        area.candidates_.push_back(c);
        bodyMet = true;
    }
    // kept_ is already in index order and filtering preserves that, so a sort is needed only when
    // bodies were appended.
    if (bodyMet)
        std::sort(area.candidates_.begin(), area.candidates_.end(),
                  [](const QueryArea::Candidate& a, const QueryArea::Candidate& b) { return a.id.index < b.id.index; });
    area.lo_ = lo;
    area.hi_ = hi;
    // Body bounds hold only until the bodies move, so the list is tied to the current step count;
    // Candidates ignores it after the next step.
    area.steps_ = m.steps;
    area.valid_ = true;
}

// Fills m.candidates in ascending index order, from the area when it fits and from a full search
// otherwise. The area is only a shortcut: it must match the layout, step and filter and enclose
// the bounds, and passing null is fine.
void PhysicsWorld::Candidates(Vec3 lo, Vec3 hi, const QueryFilter& filter, const QueryArea* area) const {
    Impl& m = *impl_;
    const bool fits = area && area->valid_ && area->keptLayout_ == m.staticLayout && area->steps_ == m.steps &&
                      filter.triggers == QueryTriggers::Ignore && area->SameFilter(filter) &&
                      QueryArea::Inside(lo, hi, area->lo_, area->hi_);
    if (!fits) return m.SolidCandidates(ToBt(lo), ToBt(hi), filter);
    m.candidates.clear();
    // The area is usually larger than this query, so its members are tested again against the
    // query's own bounds.
    for (const QueryArea::Candidate& c : area->candidates_)
        if ((c.body || !filter.bodiesOnly) && Meets(c.lo, c.hi, lo, hi)) m.candidates.push_back(c.id.index);
}

namespace {

// Called before any value reaches Bullet. The argument's name goes into the warning, so a refused
// query can be traced in the log.
bool ValidQueryPoint(PhysicsWorld::Impl& m, Vec3 v, std::string_view what) {
    if (math::IsFinite(v)) return true;
    m.log.Warning(fmt::format("physics: refused a query with a non-finite {}", what));
    return false;
}

// ---- [Query shapes] ----------------------------------------------------------------------------

// A convex shape built on the stack for one query.
class QueryShape {
public:
    // A size that is zero, negative, infinite or NaN leaves the variant empty. Get then returns
    // null and the queries report nothing found.
    explicit QueryShape(const Shape& s) {
        switch (s.type) {
            case ShapeType::Sphere:
                if (s.radius > 0.0f && std::isfinite(s.radius)) shape_.emplace<btSphereShape>(s.radius);
                break;
            case ShapeType::Box: {
                const Vec3 h = s.halfExtents;
                // Written as a negated "greater than zero" so that NaN, which fails every
                // comparison, is refused too.
                if (!(h.x > 0.0f && h.y > 0.0f && h.z > 0.0f) || !math::IsFinite(h)) break;
                auto& box = shape_.emplace<btBoxShape>(ToBt(h));
                // The margin is capped at a quarter of the thinnest half extent to stay small
                // beside a thin box: 0.08 gives 0.02, while 0.16 and above give the full 0.04.
                box.setMargin(std::min(0.04f, std::min({h.x, h.y, h.z}) * 0.25f));
                break;
            }
            case ShapeType::Capsule:
                // Height here is the total, but Bullet wants the distance between the cap centres:
                // radius 0.3 and height 1.8 give 1.2. A height below the diameter gives 0, which
                // makes a sphere.
                if (s.radius > 0.0f && s.height > 0.0f && std::isfinite(s.radius) && std::isfinite(s.height))
                    shape_.emplace<btCapsuleShape>(s.radius, std::max(0.0f, s.height - 2.0f * s.radius));
                break;
            default:
                break;
        }
    }
    // The pointer refers to storage inside this object, so the QueryShape must outlive any
    // collision object or cast that uses it.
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
    // Holds references to the filter and the world, so it must not outlive the call that built it.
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

// Finds the nearest hit by testing the world first and triggers second through one callback. The
// direction may have any length, as it is normalised here.
std::optional<RayHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                            const QueryFilter& filter) const {
    Impl& m = *impl_;
    if (!ValidQueryPoint(m, origin, "ray origin") || !ValidQueryPoint(m, direction, "ray direction"))
        return {};
    // NaN is tested by itself because it would slip past the comparison. Infinity is allowed and
    // is cut to kMaxRayDistance below.
    if (std::isnan(maxDistance) || maxDistance <= 0.0f) return {};
    const float len = glm::length(direction);
    // Dividing by a length this close to zero would give a meaningless direction.
    if (len <= 1e-8f) return {};
    const Vec3 dir = direction / len;
    const float range = std::min(maxDistance, kMaxRayDistance);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * range);
    RayCallback cb(from, to, m, filter);
    m.world->rayTest(from, to, cb);
    // The ray can run towards negative coordinates, so its bounds are sorted per axis: from x = 5
    // to x = -3 gives -3..5.
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const btTransform fromPose(btQuaternion::getIdentity(), from), toPose(btQuaternion::getIdentity(), to);
    // The callback still holds the closest fraction from the world test, so a trigger replaces
    // that hit only when it is nearer.
    m.ForTriggers(lo, hi, filter, [&](PhysicsEntry& t) {
        btCollisionWorld::rayTestSingle(fromPose, toPose, t.object.get(), t.shape.get(), t.object->getWorldTransform(), cb);
    });
    if (!cb.hasHit()) return {};
    const PhysicsEntry& e = m.EntryOf(cb.m_collisionObject);
    RayHit hit;
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = math::Normalized(FromBt(cb.m_hitNormalWorld));
    // Keeps the normal facing back towards the origin, also when the surface is hit from behind.
    if (glm::dot(hit.normal, dir) > 0.0f) hit.normal = -hit.normal;
    // The fraction is relative to the clamped range, not to maxDistance: 0.25 of a range of 40 is
    // 10.
    hit.distance = cb.m_closestHitFraction * range;
    hit.collider = m.IdOf(e);
    // A body shares index and generation with its collider, so its id is built from the
    // collider's. Scenery gets an empty BodyId.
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
        // Bullet can also report points where the shapes are close but still apart. Touching at
        // exactly zero counts as an overlap, whereas Penetrations leaves it out.
        if (cp.getDistance() > 0.0f) return 0;
        // The query object can arrive on either side of the pair, so the other side is found by
        // comparing pointers.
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

// Common to spheres and boxes. A temporary collision object that is never added to the world
// carries the shape; a null shape gives an empty result.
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
    // Triggers are tested pair by pair into the same callback, so the check for duplicates covers
    // both passes.
    m.ForTriggers(lo, hi, filter, [&](PhysicsEntry& t) { m.world->contactPairTest(&query, t.object.get(), cb); });
    return out.size();
}

}  // namespace

std::size_t PhysicsWorld::OverlapSphere(Vec3 center, float radius, const QueryFilter& filter,
                                        std::vector<OverlapHit>& out) const {
    // Cleared before the checks, so a refused query does not leave the hits of the previous one
    // behind.
    out.clear();
    if (!ValidQueryPoint(*impl_, center, "sphere centre") || !(radius > 0.0f) || !std::isfinite(radius))
        return 0;
    QueryShape shape(Shape::Sphere(radius));
    return Overlap(*impl_, shape.Get(), ToBt(center, math::Identity()), filter, out);
}

std::size_t PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, const QueryFilter& filter,
                                     std::vector<OverlapHit>& out) const {
    out.clear();
    // The rotation need not be of unit length, but one near zero cannot be normalised and is
    // refused.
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
    // Normalising needs two different points; SweepShape returns before this when the motion is
    // too short.
    SweepCallback(const btVector3& from, const btVector3& to, const PhysicsWorld::Impl& m,
                  const QueryFilter& f)
        : ClosestConvexResultCallback(from, to), impl(m), filter(f), direction((to - from).normalized()) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return impl.Passes(proxy, filter); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // Bullet may hand over the normal in the target's local space, and it must be in world
        // space to compare with the direction.
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces the shape slides along or moves away from do not stop it.
        if (n.dot(direction) > -1e-3f * n.length()) return m_closestHitFraction;
        // Reached only by surfaces that face the motion. Moving along (1,0,0) over a floor with
        // normal (0,1,0) gives a dot product of 0 and is dropped; falling onto it gives -1 and is
        // kept.
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const PhysicsWorld::Impl& impl;
    const QueryFilter& filter;
    btVector3 direction;
};

}  // namespace

namespace {

// The bounds of the shape over its whole path.
std::pair<Vec3, Vec3> SweptBounds(const btConvexShape& cast, const btTransform& start, const btTransform& end) {
    // Callers use the same rotation at both ends, so the bounds only shift along a straight line
    // and the union of the two ends covers everything between.
    btVector3 lo, hi, endLo, endHi;
    cast.getAabb(start, lo, hi);
    cast.getAabb(end, endLo, endHi);
    lo.setMin(endLo);
    hi.setMax(endHi);
    return {FromBt(lo), FromBt(hi)};
}

}  // namespace

// A cheap test on bounds alone, with no narrow phase. True promises that a sweep with this filter
// can hit nothing but "only", not that it will hit it. Unusable input gives false, so the caller
// cannot rule anything out.
bool PhysicsWorld::SweepCanMeetOnly(const Shape& shape, Quat rotation, Vec3 from, Vec3 to,
                                    const QueryFilter& filter, ColliderId only, const QueryArea* area) const {
    Impl& m = *impl_;
    if (filter.triggers == QueryTriggers::Include || !m.Find(only) || !math::IsFinite(from) ||
        !math::IsFinite(to) || !math::IsFinite(rotation) || glm::length(rotation) < 1e-6f)
        return false;
    QueryShape cast(shape);
    if (!cast.Get()) return false;
    const Quat q = glm::normalize(rotation);
    const auto [lo, hi] = SweptBounds(*cast.Get(), ToBt(from, q), ToBt(to, q));
    Candidates(lo, hi, filter, area);
    // An empty list gives false as well. Comparing the index is enough because the full id was
    // looked up above.
    return m.candidates.size() == 1 && m.candidates.front() == only.index;
}

// Moves the shape from one point to the other without turning it and returns the first surface
// that stops it. Queries with triggers go through Bullet's own world sweep; the rest test just the
// gathered candidates and can reuse an area.
std::optional<SweepHit> PhysicsWorld::SweepShape(const Shape& shape, Quat rotation, Vec3 from, Vec3 to,
                                                 const QueryFilter& filter, const QueryArea* area) const {
    Impl& m = *impl_;
    if (!ValidQueryPoint(m, from, "sweep start") || !ValidQueryPoint(m, to, "sweep end") ||
        !math::IsFinite(rotation) || glm::length(rotation) < 1e-6f)
        return {};
    const float length = glm::length(to - from);
    // A motion this short reports no hit, even if the shape already overlaps something;
    // Penetrations answers that case.
    if (length <= 1e-7f) return {};
    QueryShape cast(shape);
    if (!cast.Get()) return {};
    const Quat q = glm::normalize(rotation);
    SweepCallback cb(ToBt(from), ToBt(to), m, filter);
    const btTransform start = ToBt(from, q), end = ToBt(to, q);
    if (filter.triggers == QueryTriggers::Include) {
        m.world->convexSweepTest(cast.Get(), start, end, cb);
        const auto [lo, hi] = SweptBounds(*cast.Get(), start, end);
        const float allowed = m.world->getDispatchInfo().m_allowedCcdPenetration;
        m.ForTriggers(ToBt(lo), ToBt(hi), filter, [&](PhysicsEntry& t) {
            btCollisionWorld::objectQuerySingle(cast.Get(), start, end, t.object.get(), t.shape.get(),
                                                t.object->getWorldTransform(), cb, allowed);
        });
    } else {
        // The same narrow phase as Bullet's sweep, over the solid colliders the swept bounds meet.
        const auto [lo, hi] = SweptBounds(*cast.Get(), start, end);
        Candidates(lo, hi, filter, area);
        for (const std::uint32_t i : m.candidates) {
            btCollisionObject* object = m.entries[i].object.get();
            const btCollisionShape* target = object->getCollisionShape();
            // A floor the motion runs along or leaves can only give a hit the callback drops.
            if (target->getShapeType() == STATIC_PLANE_PROXYTYPE) {
                const btVector3 n =
                    object->getWorldTransform().getBasis() * static_cast<const btStaticPlaneShape*>(target)->getPlaneNormal();
                // The same threshold as in SweepCallback, so the skip saves the cast without
                // changing the result. The two must be changed together.
                if (n.dot(cb.direction) > -1e-3f * n.length()) continue;
            }
            btCollisionWorld::objectQuerySingle(cast.Get(), start, end, object, target, object->getWorldTransform(), cb,
                                                0.0f);
            // Nothing can be nearer than fraction 0. Of several colliders met right at the start,
            // the one with the lowest index therefore wins.
            if (cb.m_closestHitFraction == 0.0f) break;
        }
    }
    if (!cb.hasHit() || !cb.m_hitCollisionObject) return {};
    const PhysicsEntry& e = m.EntryOf(cb.m_hitCollisionObject);
    SweepHit hit;
    hit.fraction = cb.m_closestHitFraction;
    // The distance the shape itself travels: fraction 0.25 of a 2 unit motion is 0.5. The point
    // below is the contact on the surface, not the shape's centre at that moment.
    hit.distance = hit.fraction * length;
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = math::Normalized(FromBt(cb.m_hitNormalWorld));
    hit.collider = m.IdOf(e);
    hit.userData = e.userData;
    return hit;
}

// ---- [Penetrations] ----------------------------------------------------------------------------

namespace {

// Gathers one way out per collider: a unit normal leading the query shape away and the depth along
// it.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    PenetrationCallback(const PhysicsWorld::Impl& m, const QueryFilter& f, const btCollisionObject* q,
                        std::vector<Penetration>& o)
        : impl(m), filter(f), query(q), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return impl.Passes(proxy, filter); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // Bullet gives overlap as a negative distance, so -0.03 becomes a depth of 0.03. Mere
        // touching gives 0 and is left out.
        const float depth = -cp.getDistance();
        if (depth <= 0.0f) return 0;
        // The normal on B points from B towards A: the way out when the query shape is A.
        const bool queryIsA = a->getCollisionObject() == query;
        const btCollisionObject* other = queryIsA ? b->getCollisionObject() : a->getCollisionObject();
        const Vec3 normal = math::Normalized(FromBt(queryIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB));
        const ColliderId id = impl.IdOf(impl.EntryOf(other));
        // Contacts at 0.01 and 0.03 with one collider leave a single entry of 0.03, in whichever
        // order they arrive.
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

// Measures how deep the shape sits in each collider at one pose. The character controller can pass
// a gathered area to avoid a search; with triggers included the area is not used.
std::size_t PhysicsWorld::Penetrations(const Shape& shape, Vec3 position, Quat rotation,
                                       const QueryFilter& filter, std::vector<Penetration>& out,
                                       const QueryArea* area) const {
    Impl& m = *impl_;
    out.clear();
    if (!ValidQueryPoint(m, position, "position") || !math::IsFinite(rotation) ||
        glm::length(rotation) < 1e-6f)
        return 0;
    QueryShape cast(shape);
    if (!cast.Get()) return 0;
    const btTransform pose = ToBt(position, glm::normalize(rotation));
    const bool all = filter.triggers == QueryTriggers::Include;
    btVector3 lo, hi;
    cast.Get()->getAabb(pose, lo, hi);
    if (!all) {
        Candidates(FromBt(lo), FromBt(hi), filter, area);
        if (m.candidates.empty()) return 0;  // the usual answer: no query object to build
    }
    btCollisionObject query;
    query.setCollisionShape(cast.Get());
    query.setWorldTransform(pose);
    PenetrationCallback cb(m, filter, &query, out);
    if (all) {
        m.world->contactTest(&query, cb);
        m.ForTriggers(lo, hi, filter, [&](PhysicsEntry& t) { m.world->contactPairTest(&query, t.object.get(), cb); });
        return out.size();
    }
    // The candidates were filtered while being gathered, so each pair goes straight to the narrow
    // phase.
    for (const std::uint32_t i : m.candidates) m.world->contactPairTest(&query, m.entries[i].object.get(), cb);
    return out.size();
}

}  // namespace hw
