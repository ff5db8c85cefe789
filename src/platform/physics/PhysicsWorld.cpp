/*
 * Wraps a Bullet dynamics world behind index-plus-generation ids. Colliders and bodies live in one
 * slot array, where each entry owns its Bullet object and shapes, and a body and its collider
 * share the same index and generation. Setters check their input, change the entry, then bring
 * Bullet's flags, bounds and filters back in line with it. A step first finds pairs for moved
 * kinematic bodies, records poses and velocities and applies drag, then runs Bullet once, repairs
 * non-finite bodies and gathers new contacts. Triggers that are not bodies stay out of Bullet in a
 * sorted list, and solid colliders are mirrored in a separate bounds tree. Pointers to entries
 * last only until a slot is allocated, because the array may grow.
 */
#include "platform/physics/PhysicsWorld.h"

// Sections:
//   [Setup]         the Bullet world, the pair filter, slots and look-ups
//   [Refusals]      non-finite input
//   [Shapes]        building Bullet shapes from Shape
//   [Membership]    adding to and removing from the world with layer filtering
//   [Stepping]      drag, the step, the non-finite guard, determinism hash
//   [Contacts]      bodies that began touching
//   [Layer matrix]
//   [Colliders]
//   [Bodies]
// Queries are in PhysicsQueries.cpp.

#include "platform/physics/PhysicsWorldImpl.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hw {

// ---- [Setup] -----------------------------------------------------------------------------------

bool LayerPairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    // Both directions must agree: each side's layer bit has to be in the other side's mask. A mask
    // of 0, as triggers get, therefore refuses every pair whatever the other object allows.
    if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0) return false;
    if ((b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0) return false;
    // Two objects that the solver cannot push have no response to compute, so their pair is
    // dropped before any contact work. This is also why a kinematic body needs to be paired with
    // dynamic bodies alone.
    const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
    const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
    return !(oa->isStaticOrKinematicObject() && ob->isStaticOrKinematicObject());
}

// Drops the previous step's predictive contacts and makes no new ones, so no manifold comes from a
// predicted position.
void CourtDynamicsWorld::createPredictiveContacts(btScalar) {
    releasePredictiveContacts();
}

// Refreshes moving rigid bodies only. Kinematic bodies are skipped because the calls that move
// them update their bounds on the spot, and plain colliders are not in this list at all.
void CourtDynamicsWorld::updateAabbs() {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (!body->isKinematicObject() && (m_forceUpdateAllAabbs || body->isActive())) updateSingleAabb(body);
    }
}

// Gives each kinematic body the velocity implied by its move since the last step, which is what
// lets it push dynamic bodies. Moving 0.1 units in a step of 0.02 s gives 5 units per second.
// Bodies without rotation take a short path that skips the angular derivation.
void CourtDynamicsWorld::saveKinematicState(btScalar timeStep) {
    // The displacement is divided by the time step below.
    if (timeStep == btScalar(0)) return;
    const btMatrix3x3& unturned = btMatrix3x3::getIdentity();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (!body->isKinematicObject() || body->getActivationState() == ISLAND_SLEEPING) continue;
        const btTransform& from = body->getInterpolationWorldTransform();
        const btTransform& to = body->getWorldTransform();
        // The short path needs both rotations to equal the identity exactly. A body with any turn,
        // or with a motion state, goes through Bullet's own derivation.
        if (body->getMotionState() || !(from.getBasis() == unturned) || !(to.getBasis() == unturned)) {
            body->saveKinematicState(timeStep);
            continue;
        }
        // What Bullet's own derivation gives for an unturned body, bit for bit.
        const btVector3 velocity = (to.getOrigin() - from.getOrigin()) / timeStep;
        body->setLinearVelocity(velocity);
        body->setAngularVelocity(btVector3(0, 0, 0));
        body->setInterpolationLinearVelocity(velocity);
        body->setInterpolationAngularVelocity(btVector3(0, 0, 0));
        // The current pose becomes the start of the next step's displacement. Without this, a body
        // that stopped moving would keep being given its old velocity.
        body->setInterpolationWorldTransform(to);
    }
}

// The pair filter is installed before the world exists, so no pair can be formed without it.
PhysicsWorld::Impl::Impl(Log& l) : log(l) {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter);
    world = std::make_unique<CourtDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    world->setGravity(ToBt(gravity));
    // Static colliders update their bounds when moved; only moving bodies need it every step.
    world->setForceUpdateAllAabbs(false);
    // One bit per layer: a count of 8 would give 0xFF. The PredictWalls row starts empty and its
    // bit is cleared from the other rows, so that layer collides with nothing until
    // SetLayersCollide says otherwise.
    const std::uint32_t all = (1u << kLayerCount) - 1u;
    const std::uint32_t predict = LayerMask::Bit(Layer::PredictWalls);
    for (int i = 0; i < kLayerCount; ++i)
        collisionRows[i] = static_cast<Layer>(i) == Layer::PredictWalls ? 0u : (all & ~predict);
}

// Bullet holds raw pointers to objects that the entries own, so they are taken out while the world
// still exists.
PhysicsWorld::Impl::~Impl() {
    for (auto& e : entries)
        if (e.alive) RemoveFromWorld(e);
    // The world refers to the dispatcher, broadphase, solver and configuration held here, so it is
    // destroyed before them.
    world.reset();
}

// An id is good only while its slot is alive and has the same generation. Once slot 3 moves from
// generation 4 to 5, id {3, 4} yields null even though the slot is in use again. The returned
// pointer must not be kept across AllocateSlot.
PhysicsEntry* PhysicsWorld::Impl::Find(ColliderId id) {
    if (id.index >= entries.size()) return nullptr;
    PhysicsEntry& e = entries[id.index];
    return e.alive && e.generation == id.generation ? &e : nullptr;
}

const PhysicsEntry* PhysicsWorld::Impl::Find(ColliderId id) const {
    // The cast is sound because the look-up changes nothing.
    return const_cast<Impl*>(this)->Find(id);
}

// A body id carries the same index and generation as its collider id, so one look-up serves both;
// the isBody check keeps plain colliders out.
PhysicsEntry* PhysicsWorld::Impl::FindBody(BodyId id) {
    PhysicsEntry* e = Find(ColliderId{id.index, id.generation});
    return e && e->isBody ? e : nullptr;
}

const PhysicsEntry* PhysicsWorld::Impl::FindBody(BodyId id) const {
    return const_cast<Impl*>(this)->FindBody(id);
}

// The index comes from the entry's address, so the entry must be an element of the slot array. A
// local probe entry must not be passed here.
ColliderId PhysicsWorld::Impl::IdOf(const PhysicsEntry& e) const {
    return ColliderId{static_cast<std::uint32_t>(&e - entries.data()), e.generation};
}

// Reuses the most recently freed slot first. When the array grows, its entries may move, which
// breaks references taken earlier; the Bullet objects are allocated separately and keep their
// addresses.
std::uint32_t PhysicsWorld::Impl::AllocateSlot() {
    if (!freeSlots.empty()) {
        const std::uint32_t i = freeSlots.back();
        freeSlots.pop_back();
        return i;
    }
    entries.emplace_back();
    return static_cast<std::uint32_t>(entries.size() - 1);
}

// The order matters: the index is taken and the object leaves the world while the entry is still
// intact, because resetting the entry destroys the Bullet object and its shapes.
void PhysicsWorld::Impl::ReleaseSlot(PhysicsEntry& e) {
    const auto index = static_cast<std::uint32_t>(&e - entries.data());
    RemoveFromWorld(e);
    // RemoveFromWorld returns early for an entry with no broadphase proxy, so pair keys are
    // dropped here as well. A leftover key would make the slot's next occupant seem to be touching
    // already.
    ForgetContacts(index);
    // Erasing with a shift keeps the remaining bodies in their order, and so the order in which
    // each step visits them.
    if (e.isBody) bodies.erase(std::remove(bodies.begin(), bodies.end(), index), bodies.end());
    // The generation outlives the reset so that old ids stop matching. If the increment wraps to
    // 0, 1 is used instead, so a released slot never comes back with generation 0.
    const std::uint32_t nextGeneration = e.generation + 1 == 0 ? 1 : e.generation + 1;
    e = PhysicsEntry{};
    e.generation = nextGeneration;
    freeSlots.push_back(index);
}

PhysicsWorld::PhysicsWorld(Log& log) : impl_(std::make_unique<Impl>(log)) {}
PhysicsWorld::~PhysicsWorld() = default;

// ---- [Refusals] --------------------------------------------------------------------------------

void PhysicsWorld::Impl::Refuse(const PhysicsEntry* e, std::string_view what) {
    // A missing entry, as for world gravity, or one with an empty name is reported as '?'.
    const std::string_view name = e && !e->name.empty() ? std::string_view(e->name) : std::string_view("?");
    log.Warning(fmt::format("physics: refused {} for '{}'", what, name));
}

bool PhysicsWorld::Impl::CheckFinite(const PhysicsEntry* e, std::string_view what, Vec3 v) {
    if (math::IsFinite(v)) return true;
    Refuse(e, fmt::format("non-finite {}", what));
    return false;
}

bool PhysicsWorld::Impl::CheckFinite(const PhysicsEntry* e, std::string_view what, Quat q) {
    // Callers normalise the rotation afterwards, so a quaternion of almost zero length is refused
    // too; dividing by its length would give useless values. It is reported with the same
    // "non-finite" wording.
    if (math::IsFinite(q) && glm::length(q) > 1e-6f) return true;
    Refuse(e, fmt::format("non-finite {}", what));
    return false;
}

bool PhysicsWorld::Impl::CheckFinite(const PhysicsEntry* e, std::string_view what, float v) {
    if (std::isfinite(v)) return true;
    Refuse(e, fmt::format("non-finite {}", what));
    return false;
}

// ---- [Shapes] ----------------------------------------------------------------------------------

namespace {
bool Positive(float v) {
    return std::isfinite(v) && v > 0.0f;
}

}  // namespace

// Decides whether BuildShape may be given this shape. Children are checked with both permissions
// off, so a compound cannot hold a plane or another compound, and an empty compound is refused.
bool PhysicsWorld::Impl::ValidShape(const Shape& s, bool allowPlane, bool allowCompound) const {
    switch (s.type) {
        case ShapeType::Sphere:
            return Positive(s.radius);
        case ShapeType::Box:
            return Positive(s.halfExtents.x) && Positive(s.halfExtents.y) && Positive(s.halfExtents.z);
        case ShapeType::Capsule:
            return Positive(s.radius) && Positive(s.height);
        case ShapeType::Plane:
            // The normal need not have unit length, just a usable one; BuildShape normalises it
            // and scales the offset to match.
            return allowPlane && math::IsFinite(s.normal) && glm::length(s.normal) > 1e-6f &&
                   std::isfinite(s.offset);
        case ShapeType::Compound:
            if (!allowCompound || s.children.empty()) return false;
            for (const auto& c : s.children)
                if (!ValidShape(c.shape, false, false) || !math::IsFinite(c.position) ||
                    !math::IsFinite(c.rotation))
                    return false;
            return true;
    }
    return false;
}

// Expects a shape that ValidShape accepted. The caller owns the returned shape, while the children
// of a compound are stored in the entry.
std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::BuildShape(const Shape& s, PhysicsEntry& e,
                                                                 bool allowPlane) {
    switch (s.type) {
        case ShapeType::Sphere:
            return std::make_unique<btSphereShape>(s.radius);
        case ShapeType::Box: {
            auto box = std::make_unique<btBoxShape>(ToBt(s.halfExtents));
            // The margin lies inside the box; keep it small against the box so thin walls stay exact.
            const float smallest = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
            // A smallest half-size of 0.1 gives a margin of 0.025; from 0.16 upwards the cap of
            // 0.04 applies.
            box->setMargin(std::min(0.04f, smallest * 0.25f));
            return box;
        }
        case ShapeType::Capsule:
            // The height includes both round caps, while Bullet wants the length between the cap
            // centres. Height 1.8 with radius 0.3 gives 1.2. Height 0.5 with radius 0.3 would give
            // -0.1, so it is clamped to 0 and the capsule becomes a sphere.
            return std::make_unique<btCapsuleShape>(s.radius, std::max(0.0f, s.height - 2.0f * s.radius));
        case ShapeType::Plane: {
            if (!allowPlane) return nullptr;
            const Vec3 n = glm::normalize(s.normal);
            // Scaling the normal to unit length means the offset must shrink by the same factor to
            // describe the same plane. Normal (0, 2, 0) with offset 4 becomes (0, 1, 0) with
            // offset 2.
            return std::make_unique<btStaticPlaneShape>(ToBt(n), s.offset / glm::length(s.normal));
        }
        case ShapeType::Compound: {
            auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.children.size()));
            for (const auto& c : s.children) {
                auto child = BuildShape(c.shape, e, false);
                // Bullet keeps a bare pointer to the child, so the entry must own it for as long
                // as the compound is in use. Moving the unique_ptr afterwards does not change the
                // child's address.
                compound->addChildShape(ToBt(c.position, glm::normalize(c.rotation)), child.get());
                e.children.push_back(std::move(child));
            }
            return compound;
        }
    }
    return nullptr;
}

// ---- [Membership] ------------------------------------------------------------------------------

int PhysicsWorld::Impl::GroupOf(const PhysicsEntry& e) const {
    return static_cast<int>(LayerMask::Bit(e.layer));
}

int PhysicsWorld::Impl::MaskOf(const PhysicsEntry& e) const {
    // Triggers and query-only layers are in no pair at all; queries filter on their own.
    if (e.isTrigger) return 0;
    return static_cast<int>(collisionRows[static_cast<int>(e.layer)]);
}

void PhysicsWorld::Impl::AddToWorld(PhysicsEntry& e) {
    // Does nothing for a disabled entry or one that is already in, so callers may call it again
    // without adding an object twice.
    if (!e.enabled || e.object->getBroadphaseHandle() || e.listedTrigger) return;
    // A trigger that is not a body gets no broadphase proxy. Its slot index goes into a sorted
    // list, and its bounds are marked stale so that they are worked out when needed.
    if (e.isTrigger && !e.isBody) {
        const auto index = IdOf(e).index;
        // Inserting at the lower bound keeps the list sorted: 5 goes between 2 and 7.
        // RemoveFromWorld finds the index by binary search and depends on this order.
        triggers.insert(std::lower_bound(triggers.begin(), triggers.end(), index), index);
        e.listedTrigger = true;
        e.triggerBoundsStale = true;
        return;
    }
    // Bodies must go in as rigid bodies to be simulated. A trigger body enters as well, but with
    // mask 0, so it has a proxy and forms no pairs.
    if (btRigidBody* body = e.Body())
        world->addRigidBody(body, GroupOf(e), MaskOf(e));
    else
        world->addCollisionObject(e.object.get(), GroupOf(e), MaskOf(e));
    if (e.isBody) {
        ApplyActivation(e);
    } else {
        // A collider moves only through SetColliderPose, which refreshes its bounds there. Asleep,
        // as Bullet keeps its own static bodies, it is left out of every step's bounds update;
        // its bounds get the contact margin that update would have added.
        e.object->forceActivationState(ISLAND_SLEEPING);
        // The proxy's bounds must be current before IndexScenery copies them into the tree.
        world->updateSingleAabb(e.object.get());
        IndexScenery(e);
    }
}

// Keeps a second tree that holds just the solid, non-body colliders now in the world. It can be
// called after any change: an entry that no longer qualifies loses its leaf, and one that does has
// its leaf updated or created.
void PhysicsWorld::Impl::IndexScenery(PhysicsEntry& e) {
    const btBroadphaseProxy* proxy = e.object->getBroadphaseHandle();
    if (e.isBody || e.isTrigger || !proxy) return UnindexScenery(e);
    btDbvtVolume bounds = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
    if (e.sceneryLeaf)
        scenery.update(e.sceneryLeaf, bounds);
    else
        e.sceneryLeaf = scenery.insert(bounds, nullptr);
    // The leaf stores the slot index rather than a pointer, because entries can move when the
    // array grows. It is set after the insertion, which fills the leaf's data with null.
    e.sceneryLeaf->dataAsInt = static_cast<int>(IdOf(e).index);
}

void PhysicsWorld::Impl::UnindexScenery(PhysicsEntry& e) {
    if (!e.sceneryLeaf) return;
    scenery.remove(e.sceneryLeaf);
    e.sceneryLeaf = nullptr;
}

// Takes an entry out of whichever structures it is in: the scenery tree, the trigger list or the
// Bullet world. An entry that is already out is left as it is, so callers need not check first.
void PhysicsWorld::Impl::RemoveFromWorld(PhysicsEntry& e) {
    UnindexScenery(e);
    if (e.listedTrigger) {
        const auto at = std::lower_bound(triggers.begin(), triggers.end(), IdOf(e).index);
        if (at != triggers.end() && *at == IdOf(e).index) triggers.erase(at);
        e.listedTrigger = false;
    }
    if (!e.object || !e.object->getBroadphaseHandle()) return;
    if (btRigidBody* body = e.Body())
        world->removeRigidBody(body);
    else
        world->removeCollisionObject(e.object.get());
    // The pair is forgotten along with the object. If the entry is added again while still
    // touching something, the next step reports that contact as newly begun.
    ForgetContacts(IdOf(e).index);
}

void PhysicsWorld::Impl::Refilter(PhysicsEntry& e) {
    // Re-adding drops the pairs the new filter forbids and finds the ones it now allows.
    RemoveFromWorld(e);
    // The response flag is changed while the object is out of the world. AddToWorld then reads the
    // entry's current layer and trigger state for its new group and mask, or leaves a disabled
    // entry out.
    int flags = e.object->getCollisionFlags();
    if (e.isTrigger)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    else
        flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    e.object->setCollisionFlags(flags);
    AddToWorld(e);
    // Raised for triggers as well as solid colliders, since the entry may just have turned from
    // one into the other.
    if (!e.isBody) ++staticLayout;
}

// ---- [Stepping] --------------------------------------------------------------------------------

void PhysicsWorld::Impl::PairMovedKinematics() {
    // Looks up pairs once for each kinematic body moved since the last step, however often it was
    // moved. MoveKinematic updates the bounds with Bullet's own pair search held back, so without
    // this pass a moved body could miss dynamic bodies it has newly reached.
    btOverlappingPairCache& pairs = *broadphase.getOverlappingPairCache();
    for (const std::uint32_t k : movedKinematic) {
        PhysicsEntry& e = entries[k];
        if (!e.pairsPending) continue;  // destroyed since, or listed twice
        e.pairsPending = false;
        auto* moved = static_cast<btDbvtProxy*>(e.object->getBroadphaseHandle());
        if (!e.alive || !e.kinematic || !moved) continue;
        // Comparing against the body list is enough: static colliders and other kinematic bodies
        // could not form a pair with this one anyway.
        for (const std::uint32_t i : bodies) {
            const PhysicsEntry& other = entries[i];
            auto* proxy = static_cast<btDbvtProxy*>(other.object->getBroadphaseHandle());
            // The pair filter and the cache's own look-up decide the rest, as at a broadphase move.
            if (!other.kinematic && proxy && Intersect(moved->leaf->volume, proxy->leaf->volume))
                pairs.addOverlappingPair(moved, proxy);
        }
    }
    movedKinematic.clear();
}

void PhysicsWorld::Impl::BeforeStep(float dt) {
    // Records what the step is about to overwrite. The pose serves InterpolatedPose and the
    // recovery in GuardNonFinite; the velocity gives CollectContacts the speed of impact, which
    // the solver will have changed by then.
    for (const std::uint32_t i : bodies) {
        PhysicsEntry& e = entries[i];
        btRigidBody* body = e.enabled ? e.Body() : nullptr;
        if (!body) continue;
        const btTransform& t = body->getWorldTransform();
        e.previous = Pose{FromBt(t.getOrigin()), FromBt(t.getRotation())};
        e.preStepVelocity = FromBt(body->getLinearVelocity());
        // A kinematic body's velocity follows from how it is moved, so drag does not apply to it.
        if (e.kinematic) continue;
        // Drag as the engine players know it, rather than Bullet's (1 - d)^dt damping.
        if (e.drag > 0.0f) body->setLinearVelocity(body->getLinearVelocity() * (1.0f / (1.0f + e.drag * dt)));
        // A drag of 2 over 0.02 s scales the velocity by 1 / 1.04, about 0.96. As the drag is not
        // negative, the factor stays between 0 and 1, so even a huge drag slows a body without
        // reversing it.
        if (e.angularDrag > 0.0f)
            body->setAngularVelocity(body->getAngularVelocity() * (1.0f / (1.0f + e.angularDrag * dt)));
    }
}

void PhysicsWorld::Impl::GuardNonFinite() {
    // Each enabled body is checked after the step, and one with a non-finite pose or velocity goes
    // back to the pose BeforeStep recorded. Left alone, such values would spread to other bodies
    // through contacts and to the broadphase through the bounds.
    for (const std::uint32_t i : bodies) {
        PhysicsEntry& e = entries[i];
        btRigidBody* body = e.enabled ? e.Body() : nullptr;
        if (!body) continue;
        const btTransform& t = body->getWorldTransform();
        if (math::IsFinite(FromBt(t.getOrigin())) && math::IsFinite(FromBt(t.getRotation())) &&
            math::IsFinite(FromBt(body->getLinearVelocity())) &&
            math::IsFinite(FromBt(body->getAngularVelocity())))
            continue;
        log.Error(fmt::format("physics: '{}' left the step non-finite; put back at rest", e.name));
        const btTransform back = ToBt(e.previous.position, e.previous.rotation);
        body->setWorldTransform(back);
        // Setting both transforms keeps a velocity or blend from being derived from the jump back.
        body->setInterpolationWorldTransform(back);
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
        body->clearForces();
    }
}

void PhysicsWorld::Step(float dt) {
    Impl& m = *impl_;
    // The test is written as a negation so that NaN is refused along with zero, negative and
    // infinite steps. A refused step changes nothing, and the contacts of the last step remain.
    if (!(std::isfinite(dt) && dt > 0.0f)) {
        m.log.Warning(fmt::format("physics: refused a step of {} s", dt));
        return;
    }
    // The pairs must be in the cache before Bullet's collision pass, and BeforeStep must see
    // velocities the solver has not touched yet.
    m.PairMovedKinematics();
    m.BeforeStep(dt);
    // maxSubSteps 0: exactly one step of dt, no accumulator of Bullet's own.
    m.world->stepSimulation(dt, 0);
    // Repairs come before contacts are gathered, and both come before the step is counted.
    m.GuardNonFinite();
    m.CollectContacts();
    ++m.steps;
}

std::uint64_t PhysicsWorld::StepCount() const {
    return impl_->steps;
}

std::uint64_t PhysicsWorld::StaticLayoutVersion() const {
    return impl_->staticLayout;
}

void PhysicsWorld::SetGravity(Vec3 gravity) {
    if (!impl_->CheckFinite(nullptr, "gravity", gravity)) return;
    // The stored value is set first because ApplyBodyFlags reads it when it gives each body its
    // gravity.
    impl_->gravity = gravity;
    impl_->world->setGravity(ToBt(gravity));
    // Bodies keep their own gravity (so one can opt out): hand them the new one.
    for (auto& e : impl_->entries)
        if (e.alive && e.isBody) impl_->ApplyBodyFlags(e);
}

Vec3 PhysicsWorld::Gravity() const {
    return impl_->gravity;
}

// Hashes the pose and velocities of live bodies in slot order, disabled ones included; plain
// colliders are left out. Two worlds agree only if the same bodies sit in the same slots, so the
// order of creation and destruction matters.
std::uint64_t PhysicsWorld::StateHash() const {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the raw float bits
    auto mix = [&h](float f) {
        std::uint32_t bits;
        // The bits are hashed rather than the value, so even 0.0 and -0.0 differ. Shifting out the
        // lowest byte first gives the same result whatever the machine's byte order.
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            h ^= (bits >> (8 * i)) & 0xFFu;
            h *= 1099511628211ull;
        }
    };
    auto mixVec = [&mix](const btVector3& v) {
        mix(v.x());
        mix(v.y());
        mix(v.z());
    };
    for (const auto& e : impl_->entries) {
        const btRigidBody* body = e.alive ? e.Body() : nullptr;
        if (!body) continue;
        const btTransform& t = body->getWorldTransform();
        mixVec(t.getOrigin());
        const btQuaternion q = t.getRotation();
        mix(q.x());
        mix(q.y());
        mix(q.z());
        mix(q.w());
        mixVec(body->getLinearVelocity());
        mixVec(body->getAngularVelocity());
    }
    return h;
}

// ---- [Contacts] --------------------------------------------------------------------------------

namespace {
// A new contact counts as touching when this close, or when the solver pushed on it (a fast
// bounce is resolved a few millimetres early); an existing one lasts while Bullet keeps it.
constexpr float kTouchDistance = 0.005f;

// The smaller index goes into the high half, so the order of the arguments does not matter: (7, 3)
// and (3, 7) both give 3 in the high 32 bits and 7 in the low ones. ForgetContacts takes the key
// apart the same way.
std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// Distance is signed and negative when the shapes overlap, so the lowest value is the deepest
// point. Returns null for a manifold without points.
const btManifoldPoint* DeepestPoint(const btPersistentManifold& m) {
    const btManifoldPoint* best = nullptr;
    for (int i = 0; i < m.getNumContacts(); ++i)
        if (!best || m.getContactPoint(i).getDistance() < best->getDistance()) best = &m.getContactPoint(i);
    return best;
}

bool Touches(const btPersistentManifold& m) {
    for (int i = 0; i < m.getNumContacts(); ++i) {
        const btManifoldPoint& p = m.getContactPoint(i);
        if (p.getDistance() <= kTouchDistance || p.getAppliedImpulse() > 0.0f) return true;
    }
    return false;
}
}  // namespace

bool PhysicsWorld::Impl::Ours(const btCollisionObject* object) const {
    // The user index alone proves nothing, since another object may carry any number. The slot
    // must also hold this very object. This check has to pass before EntryOf is used.
    const int i = object->getUserIndex();
    return i >= 0 && static_cast<std::size_t>(i) < entries.size() && entries[i].object.get() == object;
}

void PhysicsWorld::Impl::CollectContacts() {
    // Holds the contacts of the latest step only, so the list ContactsBegan returns must be read
    // before the next step replaces its contents.
    began.clear();
    touchingScratch.clear();
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold& m = *dispatcher.getManifoldByIndexInternal(i);
        const btManifoldPoint* p = DeepestPoint(m);
        if (!p || !Ours(m.getBody0()) || !Ours(m.getBody1())) continue;
        const PhysicsEntry& a = EntryOf(m.getBody0());
        const PhysicsEntry& b = EntryOf(m.getBody1());
        const std::uint64_t key = PairKey(IdOf(a).index, IdOf(b).index);
        // The list of touching pairs was sorted at the end of the previous step, which this binary
        // search relies on.
        const bool was = std::binary_search(touching.begin(), touching.end(), key);
        // A new pair must really touch, while a known one lasts as long as it has a contact point.
        // A gap of 0.01 without any impulse does not begin a contact, but neither does it end one,
        // so a jittering body does not report the same contact again and again.
        if (!was && !Touches(m)) continue;
        touchingScratch.push_back(key);
        if (was) continue;
        // Uses the velocities from before the step, because the solver has already absorbed the
        // impact. This is the full relative speed, not just the part along the normal: a body
        // moving at 3 past a static wall reports 3.
        const float speed = glm::length((a.isBody ? a.preStepVelocity : Vec3(0.0f)) -
                                        (b.isBody ? b.preStepVelocity : Vec3(0.0f)));
        // The normal on b points from b towards a.
        const Vec3 normal = FromBt(p->m_normalWorldOnB);
        const Vec3 point = FromBt(p->getPositionWorldOnB());
        if (a.isBody)
            began.push_back(
                {BodyId{IdOf(a).index, a.generation}, IdOf(a), IdOf(b), b.userData, point, normal, speed});
        // When both sides are bodies, each gets its own record. The normal is flipped for this
        // one, so in either record it points towards the body the record belongs to.
        if (b.isBody)
            began.push_back(
                {BodyId{IdOf(b).index, b.generation}, IdOf(b), IdOf(a), a.userData, point, -normal, speed});
    }
    std::sort(touchingScratch.begin(), touchingScratch.end());
    // A pair can appear in more than one manifold, so repeated keys are removed.
    touchingScratch.erase(std::unique(touchingScratch.begin(), touchingScratch.end()), touchingScratch.end());
    // Swapping lets both lists keep their memory for the next step.
    touching.swap(touchingScratch);
}

void PhysicsWorld::Impl::ForgetContacts(std::uint32_t index) {
    // The key is split into its two indices and goes if either matches. The remaining keys keep
    // their order, so the list stays sorted for the binary search.
    std::erase_if(touching, [index](std::uint64_t key) {
        return static_cast<std::uint32_t>(key >> 32) == index || static_cast<std::uint32_t>(key) == index;
    });
}

const std::vector<ContactBegan>& PhysicsWorld::ContactsBegan() const {
    return impl_->began;
}

// ---- [Layer matrix] ----------------------------------------------------------------------------

void PhysicsWorld::SetLayersCollide(Layer a, Layer b, bool collide) {
    Impl& m = *impl_;
    const int ia = static_cast<int>(a), ib = static_cast<int>(b);
    if (ia >= kLayerCount || ib >= kLayerCount) return;
    // Both rows change together, which keeps the matrix symmetric. The pair filter needs agreement
    // from both sides, and LayersCollide reads a single row.
    if (collide) {
        m.collisionRows[ia] |= LayerMask::Bit(b);
        m.collisionRows[ib] |= LayerMask::Bit(a);
    } else {
        m.collisionRows[ia] &= ~LayerMask::Bit(b);
        m.collisionRows[ib] &= ~LayerMask::Bit(a);
    }
    // Bullet copies the group and mask into the proxy when an object is added, so live entries on
    // either layer have to be added again to pick up the new rows.
    for (auto& e : m.entries)
        if (e.alive && (e.layer == a || e.layer == b)) m.Refilter(e);
}

bool PhysicsWorld::LayersCollide(Layer a, Layer b) const {
    const int ia = static_cast<int>(a);
    // The row of the first layer is enough because the rows are kept symmetric.
    return ia < kLayerCount && (impl_->collisionRows[ia] & LayerMask::Bit(b)) != 0;
}

// ---- [Colliders] -------------------------------------------------------------------------------

namespace {
// Places a body without deriving a velocity from the jump or blending across it.
void Teleport(PhysicsEntry& e, const btTransform& t) {
    // Sets the current, interpolation and previous poses alike, so the jump is neither turned into
    // a velocity nor blended on screen. The body keeps the velocity it had. Callers refresh the
    // bounds and wake the body themselves.
    btRigidBody* body = e.Body();
    body->setWorldTransform(t);
    body->setInterpolationWorldTransform(t);
    e.previous = Pose{FromBt(t.getOrigin()), FromBt(t.getRotation())};
}
}  // namespace

ColliderId PhysicsWorld::CreateCollider(const ColliderDesc& desc) {
    Impl& m = *impl_;
    // A throwaway entry that only supplies the name for warnings, so that a refused description
    // never takes a slot.
    PhysicsEntry probe;
    probe.name = desc.name;
    if (!m.ValidShape(desc.shape, true, true)) {
        m.Refuse(&probe, "a shape with a non-positive or non-finite size");
        return {};
    }
    if (!m.CheckFinite(&probe, "position", desc.position) ||
        !m.CheckFinite(&probe, "rotation", desc.rotation))
        return {};
    // The reference below stays usable because no other slot is allocated before this function
    // returns.
    const std::uint32_t index = m.AllocateSlot();
    PhysicsEntry& e = m.entries[index];
    e.alive = true;
    e.layer = desc.layer;
    e.isTrigger = desc.isTrigger;
    e.userData = desc.userData;
    e.name = desc.name;
    e.shape = m.BuildShape(desc.shape, e, true);
    e.object = std::make_unique<btCollisionObject>();
    // The object keeps a bare pointer to the shape, which the entry owns and which therefore has
    // to be built first.
    e.object->setCollisionShape(e.shape.get());
    e.object->setWorldTransform(ToBt(desc.position, glm::normalize(desc.rotation)));
    e.object->setFriction(desc.material.friction);
    e.object->setRestitution(desc.material.restitution);
    // Links the Bullet object back to its slot; contact gathering finds the entry through this
    // index.
    e.object->setUserIndex(static_cast<int>(index));
    e.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                (e.isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    m.AddToWorld(e);
    // A trigger does not block anything, so adding one leaves the layout version alone.
    if (!e.isTrigger) ++m.staticLayout;
    return m.IdOf(e);
}

void PhysicsWorld::DestroyCollider(ColliderId id) {
    PhysicsEntry* e = impl_->Find(id);
    if (!e) return;
    if (e->isBody) {
        impl_->Refuse(e, "DestroyCollider on a body's collider (use DestroyBody)");
        return;
    }
    impl_->ReleaseSlot(*e);
}

bool PhysicsWorld::IsValid(ColliderId id) const {
    return impl_->Find(id) != nullptr;
}

void PhysicsWorld::SetColliderPose(ColliderId id, Vec3 position, Quat rotation) {
    PhysicsEntry* e = impl_->Find(id);
    if (!e) return;
    if (e->isBody) {
        // A transform sync: kinematic bodies move (pushing what they meet), dynamic ones jump.
        const BodyId body{id.index, id.generation};
        if (e->kinematic) {
            MoveKinematic(body, position, rotation);
        } else if (impl_->CheckFinite(e, "position", position) &&
                   impl_->CheckFinite(e, "rotation", rotation)) {
            Teleport(*e, ToBt(position, glm::normalize(rotation)));
            if (e->object->getBroadphaseHandle()) impl_->world->updateSingleAabb(e->object.get());
            // A sleeping body would otherwise hang at its new place without falling or reacting.
            e->Body()->activate(true);
        }
        return;
    }
    if (!impl_->CheckFinite(e, "position", position) || !impl_->CheckFinite(e, "rotation", rotation)) return;
    e->object->setWorldTransform(ToBt(position, glm::normalize(rotation)));
    if (e->isTrigger) {
        // Triggers follow characters every step: their bounds wait for a query, and the scenery
        // that characters are kept clear of has not changed.
        e->triggerBoundsStale = true;
        return;
    }
    // The proxy's bounds are refreshed first because IndexScenery copies them. A disabled collider
    // has no proxy: its pose is still stored, and it is indexed when it is enabled again.
    if (e->object->getBroadphaseHandle()) impl_->world->updateSingleAabb(e->object.get());
    impl_->IndexScenery(*e);
    ++impl_->staticLayout;
}

Pose PhysicsWorld::ColliderPose(ColliderId id) const {
    const PhysicsEntry* e = impl_->Find(id);
    if (!e) return {};
    const btTransform& t = e->object->getWorldTransform();
    return Pose{FromBt(t.getOrigin()), FromBt(t.getRotation())};
}

std::pair<Vec3, Vec3> PhysicsWorld::ColliderBounds(ColliderId id) const {
    const PhysicsEntry* e = impl_->Find(id);
    if (!e) return {};
    btVector3 lo, hi;
    // Computed from the shape and pose rather than read from the broadphase, so it also works for
    // disabled colliders and for triggers, whose stored bounds may be stale.
    e->object->getCollisionShape()->getAabb(e->object->getWorldTransform(), lo, hi);
    return {FromBt(lo), FromBt(hi)};
}

void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled) {
    PhysicsEntry* e = impl_->Find(id);
    if (!e || e->enabled == enabled) return;
    if (!enabled) impl_->RemoveFromWorld(*e);
    // The flag is set before adding because AddToWorld ignores entries marked as disabled.
    e->enabled = enabled;
    if (enabled) impl_->AddToWorld(*e);
    // Counts solid scenery coming back; bodies and triggers are not part of the static layout.
    if (enabled && !e->isBody && !e->isTrigger) ++impl_->staticLayout;
}

bool PhysicsWorld::IsColliderEnabled(ColliderId id) const {
    const PhysicsEntry* e = impl_->Find(id);
    return e && e->enabled;
}

void PhysicsWorld::SetLayer(ColliderId id, Layer layer) {
    PhysicsEntry* e = impl_->Find(id);
    if (!e || e->layer == layer || static_cast<int>(layer) >= kLayerCount) return;
    e->layer = layer;
    impl_->Refilter(*e);
}

Layer PhysicsWorld::LayerOf(ColliderId id) const {
    const PhysicsEntry* e = impl_->Find(id);
    return e ? e->layer : Layer::Default;
}

void PhysicsWorld::SetTrigger(ColliderId id, bool isTrigger) {
    PhysicsEntry* e = impl_->Find(id);
    if (!e || e->isTrigger == isTrigger) return;
    e->isTrigger = isTrigger;
    // For a plain collider this moves it between the Bullet world and the trigger list; a body
    // stays in Bullet with its mask and response flag changed.
    impl_->Refilter(*e);
}

bool PhysicsWorld::IsTrigger(ColliderId id) const {
    const PhysicsEntry* e = impl_->Find(id);
    return e && e->isTrigger;
}

void PhysicsWorld::SetMaterial(ColliderId id, Material material) {
    PhysicsEntry* e = impl_->Find(id);
    if (!e || !impl_->CheckFinite(e, "friction", material.friction) ||
        !impl_->CheckFinite(e, "restitution", material.restitution))
        return;
    e->object->setFriction(material.friction);
    e->object->setRestitution(material.restitution);
}

void PhysicsWorld::SetUserData(ColliderId id, void* userData) {
    if (PhysicsEntry* e = impl_->Find(id)) e->userData = userData;
}

void* PhysicsWorld::UserData(ColliderId id) const {
    const PhysicsEntry* e = impl_->Find(id);
    return e ? e->userData : nullptr;
}

BodyId PhysicsWorld::BodyOf(ColliderId id) const {
    const PhysicsEntry* e = impl_->Find(id);
    return e && e->isBody ? BodyId{id.index, id.generation} : BodyId{};
}

bool PhysicsWorld::IsPlane(ColliderId id) const {
    const PhysicsEntry* e = impl_->Find(id);
    return e && e->shape && e->shape->getShapeType() == STATIC_PLANE_PROXYTYPE;
}

std::size_t PhysicsWorld::ColliderCount() const {
    // Counts the slots in use, so bodies and disabled colliders are included.
    return impl_->entries.size() - impl_->freeSlots.size();
}

// ---- [Bodies] ----------------------------------------------------------------------------------

void PhysicsWorld::Impl::ApplyMass(PhysicsEntry& e) {
    btRigidBody* body = e.Body();
    // Bullet expects a kinematic body to have no mass. The configured mass stays in the entry, so
    // it is there again when the body turns dynamic.
    if (e.kinematic) {
        body->setMassProps(0.0f, btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        e.shape->calculateLocalInertia(e.mass, inertia);
        body->setMassProps(e.mass, inertia);
    }
    // Recomputes the world-space inertia from the new values and the current rotation.
    body->updateInertiaTensor();
}

void PhysicsWorld::Impl::ApplyBodyFlags(PhysicsEntry& e) {
    btRigidBody* body = e.Body();
    // Has to run after ApplyMass. Bullet marks a body of zero mass as static, and that mark is
    // cleared here so that a kinematic body counts as kinematic and is listed among the non-static
    // bodies when added.
    int flags = body->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (e.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (e.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body->setCollisionFlags(flags);
    // Our own flag decides gravity, not the world's setGravity.
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Bullet turns this acceleration into a force using the current mass, which is another reason
    // the mass must be set first. Bodies that opt out, and kinematic ones, get zero.
    body->setGravity(e.useGravity && !e.kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
}

void PhysicsWorld::Impl::ApplyActivation(PhysicsEntry& e) {
    btRigidBody* body = e.Body();
    // Kinematic bodies must stay awake, since saveKinematicState passes over sleeping ones. The
    // state is forced because Bullet's ordinary setter will not replace DISABLE_DEACTIVATION once
    // it is set.
    if (e.kinematic || !e.allowSleep)
        body->forceActivationState(DISABLE_DEACTIVATION);
    else
        body->forceActivationState(ACTIVE_TAG);
    body->activate(true);
}

void PhysicsWorld::Impl::ApplyContinuous(PhysicsEntry& e) {
    btRigidBody* body = e.Body();
    // The thinnest half-size of the shape's bounds: how far it may move in a step unswept.
    btVector3 lo, hi;
    e.shape->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 half = (hi - lo) * 0.5f;
    const float r = std::min({half.x(), half.y(), half.z()});
    if (e.continuous && !e.kinematic && r > 0.0f) {
        // With a thinnest half-size of 0.1, the sweep starts when a step moves the body more than
        // 0.05, using a sphere of radius 0.09 that fits inside the shape. A threshold of 0, as set
        // below, turns the sweep off.
        body->setCcdMotionThreshold(r * 0.5f);
        body->setCcdSweptSphereRadius(r * 0.9f);
    } else {
        body->setCcdMotionThreshold(0.0f);
        body->setCcdSweptSphereRadius(0.0f);
    }
}

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
    Impl& m = *impl_;
    const ColliderDesc& c = desc.collider;
    PhysicsEntry probe;
    probe.name = c.name;
    if (!m.ValidShape(c.shape, false, true)) {
        m.Refuse(&probe, "a body shape that is a plane or has a non-positive or non-finite size");
        return {};
    }
    // Required of kinematic bodies too, as the mass comes into use if the body is later made
    // dynamic.
    if (!Positive(desc.mass)) {
        m.Refuse(&probe, fmt::format("a mass of {}", desc.mass));
        return {};
    }
    if (!m.CheckFinite(&probe, "position", c.position) || !m.CheckFinite(&probe, "rotation", c.rotation) ||
        !m.CheckFinite(&probe, "velocity", desc.velocity) ||
        !m.CheckFinite(&probe, "angular velocity", desc.angularVelocity) ||
        !m.CheckFinite(&probe, "drag", desc.drag) || !m.CheckFinite(&probe, "angular drag", desc.angularDrag))
        return {};
    const std::uint32_t index = m.AllocateSlot();
    PhysicsEntry& e = m.entries[index];
    e.alive = true;
    e.isBody = true;
    e.layer = c.layer;
    e.isTrigger = c.isTrigger;
    e.userData = c.userData;
    e.name = c.name;
    e.mass = desc.mass;
    // A negative drag would speed the body up, so it is raised to 0.
    e.drag = std::max(0.0f, desc.drag);
    e.angularDrag = std::max(0.0f, desc.angularDrag);
    e.kinematic = desc.kinematic;
    e.useGravity = desc.useGravity;
    e.interpolate = desc.interpolate;
    e.allowSleep = desc.allowSleep;
    e.continuous = desc.continuous;
    e.shape = m.BuildShape(c.shape, e, false);

    // There is no motion state: poses are read straight from the body. Inertia is left out here
    // because ApplyMass sets it below.
    btRigidBody::btRigidBodyConstructionInfo info(desc.mass, nullptr, e.shape.get());
    info.m_friction = c.material.friction;
    info.m_restitution = c.material.restitution;
    info.m_startWorldTransform = ToBt(c.position, glm::normalize(c.rotation));
    auto body = std::make_unique<btRigidBody>(info);
    body->setUserIndex(static_cast<int>(index));
    // Bullet's own damping is off because BeforeStep applies the drag; with both, bodies would be
    // slowed twice.
    body->setDamping(0.0f, 0.0f);
    e.object = std::move(body);
    // Mass comes before the flags, for the static mark and the gravity force, and all of it is
    // settled before the body enters the world.
    m.ApplyMass(e);
    m.ApplyBodyFlags(e);
    m.ApplyContinuous(e);
    // Starting velocities given for a kinematic body are ignored, since its velocity is derived
    // from its motion.
    if (!e.kinematic) {
        e.Body()->setLinearVelocity(ToBt(desc.velocity));
        e.Body()->setAngularVelocity(ToBt(desc.angularVelocity));
    }
    e.previous = Pose{c.position, glm::normalize(c.rotation)};
    m.AddToWorld(e);
    m.bodies.push_back(index);
    return BodyId{index, e.generation};
}

void PhysicsWorld::DestroyBody(BodyId id) {
    if (PhysicsEntry* e = impl_->FindBody(id)) impl_->ReleaseSlot(*e);
}

bool PhysicsWorld::IsValid(BodyId id) const {
    return impl_->FindBody(id) != nullptr;
}

ColliderId PhysicsWorld::ColliderOf(BodyId id) const {
    return IsValid(id) ? ColliderId{id.index, id.generation} : ColliderId{};
}

Vec3 PhysicsWorld::Position(BodyId id) const {
    const PhysicsEntry* e = impl_->FindBody(id);
    return e ? FromBt(e->object->getWorldTransform().getOrigin()) : Vec3(0.0f);
}

Quat PhysicsWorld::Rotation(BodyId id) const {
    const PhysicsEntry* e = impl_->FindBody(id);
    return e ? FromBt(e->object->getWorldTransform().getRotation()) : math::Identity();
}

void PhysicsWorld::SetPosition(BodyId id, Vec3 position) {
    PhysicsEntry* e = impl_->FindBody(id);
    if (!e || !impl_->CheckFinite(e, "position", position)) return;
    // Starts from the current transform so that the rotation is kept. Unlike MoveKinematic, this
    // gives even a kinematic body no velocity from the change.
    btTransform t = e->object->getWorldTransform();
    t.setOrigin(ToBt(position));
    Teleport(*e, t);
    if (e->object->getBroadphaseHandle()) impl_->world->updateSingleAabb(e->object.get());
    e->Body()->activate(true);
}

void PhysicsWorld::SetRotation(BodyId id, Quat rotation) {
    PhysicsEntry* e = impl_->FindBody(id);
    if (!e || !impl_->CheckFinite(e, "rotation", rotation)) return;
    btTransform t = e->object->getWorldTransform();
    t.setRotation(ToBt(glm::normalize(rotation)));
    Teleport(*e, t);
    if (e->object->getBroadphaseHandle()) impl_->world->updateSingleAabb(e->object.get());
    e->Body()->activate(true);
}

void PhysicsWorld::MoveKinematic(BodyId id, Vec3 position, Quat rotation) {
    PhysicsEntry* e = impl_->FindBody(id);
    if (!e || !impl_->CheckFinite(e, "position", position) || !impl_->CheckFinite(e, "rotation", rotation))
        return;
    if (!e->kinematic) {
        impl_->Refuse(e, "MoveKinematic on a dynamic body");
        return;
    }
    // Only the current transform: Bullet derives the step's velocity from the interpolation one.
    e->object->setWorldTransform(ToBt(position, glm::normalize(rotation)));
    // A disabled body keeps the new pose but has no bounds to refresh and no pairs to find.
    if (!e->object->getBroadphaseHandle()) return;
    // New bounds now, for the queries; its pairs are looked for once, before the step.
    impl_->broadphase.m_deferedcollide = true;
    impl_->world->updateSingleAabb(e->object.get());
    impl_->broadphase.m_deferedcollide = false;
    // The flag keeps a body from being queued twice. Moved from x 0 to 1 and then to 3 before one
    // step, it is listed once, and its velocity comes from the whole way from 0 to 3.
    if (!e->pairsPending) {
        e->pairsPending = true;
        impl_->movedKinematic.push_back(id.index);
    }
}

Pose PhysicsWorld::InterpolatedPose(BodyId id, float alpha) const {
    const PhysicsEntry* e = impl_->FindBody(id);
    if (!e) return {};
    const btTransform& t = e->object->getWorldTransform();
    const Pose now{FromBt(t.getOrigin()), FromBt(t.getRotation())};
    // Without interpolation the current pose is returned and alpha is ignored. Otherwise the pose
    // lies between the start and end of the last step: alpha 0.25 between x 2 and x 4 gives 2.5.
    if (!e->interpolate) return now;
    return Pose{math::Lerp(e->previous.position, now.position, alpha),
                math::Slerp(e->previous.rotation, now.rotation, alpha)};
}

Vec3 PhysicsWorld::Velocity(BodyId id) const {
    const PhysicsEntry* e = impl_->FindBody(id);
    return e ? FromBt(e->Body()->getLinearVelocity()) : Vec3(0.0f);
}

void PhysicsWorld::SetVelocity(BodyId id, Vec3 velocity) {
    PhysicsEntry* e = impl_->FindBody(id);
    // Kinematic bodies are passed over without a warning, because the next step would derive their
    // velocity anew anyway.
    if (!e || !impl_->CheckFinite(e, "velocity", velocity) || e->kinematic) return;
    e->Body()->setLinearVelocity(ToBt(velocity));
    // A sleeping body would hold the new velocity without moving.
    e->Body()->activate(true);
}

Vec3 PhysicsWorld::AngularVelocity(BodyId id) const {
    const PhysicsEntry* e = impl_->FindBody(id);
    return e ? FromBt(e->Body()->getAngularVelocity()) : Vec3(0.0f);
}

void PhysicsWorld::SetAngularVelocity(BodyId id, Vec3 radPerSecond) {
    PhysicsEntry* e = impl_->FindBody(id);
    if (!e || !impl_->CheckFinite(e, "angular velocity", radPerSecond) || e->kinematic) return;
    e->Body()->setAngularVelocity(ToBt(radPerSecond));
    e->Body()->activate(true);
}

void PhysicsWorld::AddForce(BodyId id, Vec3 value, ForceMode mode) {
    PhysicsEntry* e = impl_->FindBody(id);
    if (!e || !impl_->CheckFinite(e, "force", value) || e->kinematic) return;
    btRigidBody* body = e->Body();
    // Force and Acceleration build up until the next step and act over its length; Impulse and
    // VelocityChange alter the velocity at once. For a mass of 2, a value of 10 and a step of 0.02
    // s, the velocity changes by 0.1, 0.2, 5 and 10 in the order Force, Acceleration, Impulse,
    // VelocityChange.
    switch (mode) {
        case ForceMode::Force:
            body->applyCentralForce(ToBt(value));
            break;
        case ForceMode::Acceleration:
            body->applyCentralForce(ToBt(value * e->mass));
            break;
        case ForceMode::Impulse:
            body->applyCentralImpulse(ToBt(value));
            break;
        case ForceMode::VelocityChange:
            body->setLinearVelocity(body->getLinearVelocity() + ToBt(value));
            break;
    }
    body->activate(true);
}

void PhysicsWorld::SetKinematic(BodyId id, bool kinematic) {
    Impl& m = *impl_;
    PhysicsEntry* e = m.FindBody(id);
    if (!e || e->kinematic == kinematic) return;
    // Out of the world, new flags, mass and inertia, back in: Bullet keeps stale state otherwise.
    m.RemoveFromWorld(*e);
    e->kinematic = kinematic;
    btRigidBody* body = e->Body();
    // Neither a velocity derived from kinematic motion nor a dynamic body's momentum and pending
    // forces carry over the switch.
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->clearForces();
    m.ApplyMass(*e);
    m.ApplyBodyFlags(*e);
    m.ApplyContinuous(*e);
    // Makes the next step measure displacement from here, so a body that has just become kinematic
    // starts with no derived velocity.
    body->setInterpolationWorldTransform(body->getWorldTransform());
    m.AddToWorld(*e);
}

bool PhysicsWorld::IsKinematic(BodyId id) const {
    const PhysicsEntry* e = impl_->FindBody(id);
    return e && e->kinematic;
}

void PhysicsWorld::SetInterpolate(BodyId id, bool interpolate) {
    if (PhysicsEntry* e = impl_->FindBody(id)) e->interpolate = interpolate;
}

bool PhysicsWorld::Interpolates(BodyId id) const {
    const PhysicsEntry* e = impl_->FindBody(id);
    return e && e->interpolate;
}

void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity) {
    PhysicsEntry* e = impl_->FindBody(id);
    if (!e) return;
    e->useGravity = useGravity;
    impl_->ApplyBodyFlags(*e);
}

bool PhysicsWorld::UsesGravity(BodyId id) const {
    const PhysicsEntry* e = impl_->FindBody(id);
    return e && e->useGravity;
}

void PhysicsWorld::SetDrag(BodyId id, float drag) {
    PhysicsEntry* e = impl_->FindBody(id);
    if (e && impl_->CheckFinite(e, "drag", drag)) e->drag = std::max(0.0f, drag);
}

float PhysicsWorld::Drag(BodyId id) const {
    const PhysicsEntry* e = impl_->FindBody(id);
    return e ? e->drag : 0.0f;
}

void PhysicsWorld::SetAngularDrag(BodyId id, float drag) {
    PhysicsEntry* e = impl_->FindBody(id);
    if (e && impl_->CheckFinite(e, "angular drag", drag)) e->angularDrag = std::max(0.0f, drag);
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
    PhysicsEntry* e = impl_->FindBody(id);
    if (!e) return;
    if (!Positive(mass)) {
        impl_->Refuse(e, fmt::format("a mass of {}", mass));
        return;
    }
    e->mass = mass;
    // For a kinematic body the new mass is just remembered; Bullet's mass stays 0 until the body
    // is made dynamic.
    impl_->ApplyMass(*e);
    impl_->ApplyBodyFlags(*e);  // Bullet stores gravity as a force: it scales with the mass
}

float PhysicsWorld::Mass(BodyId id) const {
    const PhysicsEntry* e = impl_->FindBody(id);
    return e ? e->mass : 0.0f;
}

void PhysicsWorld::SetSleepAllowed(BodyId id, bool allowed) {
    PhysicsEntry* e = impl_->FindBody(id);
    if (!e) return;
    e->allowSleep = allowed;
    // This also wakes the body, so a sleeping one starts moving again whichever way the setting
    // changes.
    impl_->ApplyActivation(*e);
}

bool PhysicsWorld::IsSleeping(BodyId id) const {
    const PhysicsEntry* e = impl_->FindBody(id);
    // False for a body that is merely about to fall asleep, and for kinematic bodies, which are
    // held awake.
    return e && e->object->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace hw
