/*
 * Drives one world through its frames and controls how its objects are born and die. New
 * behaviours get Awake on registration or when the outermost build ends, and Start before a later
 * hook pass once they are enabled and active. Frame runs input, hooks, due calls, fixed steps,
 * network and rendering in a fixed order. Destroy only marks and queues; the end of the frame runs
 * the farewell hooks, clears the pointers held in lists and the scheduler, and then frees the
 * memory.
 */
#include "platform/engine/World.h"

#include <fmt/format.h>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/engine/Hook.h"

namespace hw {

// --- application services ---------------------------------------------------------------------

void Application::OpenURL(const std::string& url) {
    // Recorded before the host is called, and the host callback may be unset, so a request is kept
    // even where nothing can open it.
    openedURLs.push_back(url);
    if (openURL) openURL(url);
}

void Application::SetClipboardText(const std::string& text) {
    clipboard = text;
    if (setClipboard) setClipboard(text);
}

void Application::Quit() {
    quitRequested = true;
    if (quit) quit();
}

// --- construction ------------------------------------------------------------------------------

World::World(WorldConfig config)
    : config_(std::move(config)), random_(config_.seed), scheduler_(log_, time_) {
    log_.SetEchoLevel(config_.echoLevel);
    log_.SetPrefix("[" + config_.name + "] ");
}

World::~World() {
    tearingDown_ = true;
    // Roots are gathered first because DestroyNow erases from objects_ and runs hooks. Each Ref is
    // tested again before use, as its object may have gone with an earlier tree.
    std::vector<Ref<GameObject>> roots;
    for (auto& o : objects_)
        if (!o->transform().parent()) roots.emplace_back(o.get());
    for (auto& r : roots)
        if (r) DestroyNow(r.get());
    // Systems outlive the objects, so OnDestroy can still reach them. They are then popped one by
    // one, because a vector promises no destruction order for its elements.
    scheduler_.DropDead();
    while (!systems_.empty()) systems_.pop_back();  // last added goes first
}

// --- objects -----------------------------------------------------------------------------------

std::size_t World::NextTypeSlot() {
    // Shared by all worlds in the process, which may run on different threads, so the counter is
    // atomic and no two callers draw the same slot.
    static std::atomic<std::size_t> next{0};
    return next++;
}

GameObject* World::CreateObject(std::string name, GameObject* parent) {
    // Objects are held by pointer, so their addresses stay valid when this vector grows.
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject* o = objects_.back().get();
    // Passing false keeps the default local pose, so a new child sits at its parent's origin.
    if (parent) o->transform().SetParent(&parent->transform(), false);
    return o;
}

GameObject* World::Find(std::string_view name) const {
    for (const auto& o : objects_)
        if (!o->destroyPending_ && o->activeInHierarchy() && o->name() == name) return o.get();
    return nullptr;
}

void World::Register(Component* c) {
    auto* b = dynamic_cast<Behaviour*>(c);
    if (!b) return;
    behaviours_.push_back(b);
    // It joins all three frame lists; RunFrameHook later drops it from those whose hook it leaves
    // at the default.
    for (auto& list : hookLists_) list.push_back(b);
    // Inside a build, Awake waits for EndBuild. Outside one it runs at once, but only on an active
    // object.
    if (buildDepth_ > 0)
        pendingAwake_.push_back(b);
    else if (c->gameObject().activeInHierarchy())
        Awaken(b);
}

void World::Awaken(Behaviour* b) {
    if (b->awoken_ || b->destroyPending_) return;
    // Set before the call, so activation triggered from within Awake cannot run it a second time.
    b->awoken_ = true;
    CallHook(b, "Awake", &Behaviour::Awake);
    pendingStart_.push_back(b);
    // Checked after Awake, which may have disabled the behaviour, destroyed it or deactivated its
    // object.
    if (b->enabled_ && !b->destroyPending_ && b->gameObject().activeInHierarchy()) EnableHooks(b);
}

void World::EnableHooks(Behaviour* b) {
    // enabledCalled_ pairs the two hooks: OnEnable cannot run twice without OnDisable between, and
    // OnDisable runs only after an OnEnable.
    if (b->enabledCalled_) return;
    b->enabledCalled_ = true;
    CallHook(b, "OnEnable", &Behaviour::OnEnable);
}

void World::DisableHooks(Behaviour* b) {
    if (!b->enabledCalled_) return;
    b->enabledCalled_ = false;
    CallHook(b, "OnDisable", &Behaviour::OnDisable);
}

void World::EndBuild() {
    if (buildDepth_ > 0) --buildDepth_;
    // Builds nest, as when a scene builder instantiates a template; only the outermost end wakes
    // the group.
    if (buildDepth_ > 0) return;
    while (!pendingAwake_.empty()) {
        std::vector<Behaviour*> batch;
        // Swapped out before iterating, since an Awake that instantiates a template fills and
        // drains pendingAwake_ itself.
        batch.swap(pendingAwake_);
        for (Behaviour* b : batch)
            if (b->IsAlive() && b->gameObject().activeInHierarchy()) Awaken(b);
    }
}

void World::CallHook(Behaviour* b, const char* hook, void (Behaviour::*fn)()) {
    GuardHook(*b, hook, [&] { (b->*fn)(); });
}

void World::Destroy(GameObject* object) {
    if (!object || object->destroyPending_) return;
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // The whole subtree is marked at once, so look-ups and hook passes skip it for the rest of
        // the frame. Only the top object is queued, because DestroyNow walks the subtree again.
        o->destroyPending_ = true;
        for (Transform* c : o->transform().children()) stack.push_back(&c->gameObject());
    }
    destroyObjects_.push_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->destroyPending_) return;
    component->destroyPending_ = true;
    destroyComponents_.push_back(component);
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    Transform* root = object->transform().root();
    // A reload tests only roots for this flag, so marking the root saves the whole tree the object
    // stands in.
    root->gameObject().survivesReload_ = true;
}

// --- destruction -------------------------------------------------------------------------------

void World::DestroyComponentNow(Component* c) {
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        // The order matters: hooks run while the component is still alive, then it is marked dead,
        // then the lists and the scheduler let go of it, and only then is its memory freed.
        DisableHooks(b);
        if (b->awoken_) CallHook(b, "OnDestroy", &Behaviour::OnDestroy);
    }
    c->MarkDead();
    CompactLists();
    scheduler_.DropDead();
    auto& list = c->gameObject_->components_;
    list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }),
               list.end());
    // Cached type look-ups hold raw component pointers; the new version makes them rebuild before
    // their next use.
    SceneChanged();
}

void World::DestroyNow(GameObject* root) {
    std::vector<GameObject*> subtree;
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->destroyPending_ = true;
        subtree.push_back(o);
        const auto& kids = o->transform().children();
        // Pushed in reverse so that they pop in sibling order: children A, B go on as B, A, and A
        // with its descendants comes off before B.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    for (GameObject* o : subtree)
        for (auto& c : o->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                // Hooks run for the whole subtree before any of it is marked dead, so an OnDestroy
                // can still use its relatives.
                DisableHooks(b);
                if (b->awoken_) CallHook(b, "OnDestroy", &Behaviour::OnDestroy);
            }
    for (GameObject* o : subtree) {
        for (auto& c : o->components_) c->MarkDead();
        o->MarkDead();
    }
    CompactLists();
    scheduler_.DropDead();
    // Removes the pointer the surviving parent holds. Descendants need no such step, since their
    // parents die with them.
    root->transform().Detach();
    objects_.erase(
        std::remove_if(objects_.begin(), objects_.end(), [](const auto& o) { return !o->IsAlive(); }),
        objects_.end());
    SceneChanged();
}

// Drops handles to destroyed behaviours while their memory is still valid.
void World::CompactLists() {
    auto dead = [](Behaviour* b) { return !b->IsAlive(); };
    behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(), dead), behaviours_.end());
    for (auto& list : hookLists_) {
        // A running pass holds indices into its list, and erasing would shift the entries under
        // it. The blanks are removed by that pass or by a later compaction.
        if (hookPasses_ > 0)
            std::replace_if(list.begin(), list.end(), [&](Behaviour* b) { return b && dead(b); }, nullptr);
        else
            list.erase(std::remove_if(list.begin(), list.end(), [&](Behaviour* b) { return !b || dead(b); }),
                       list.end());
    }
    pendingAwake_.erase(std::remove_if(pendingAwake_.begin(), pendingAwake_.end(), dead),
                        pendingAwake_.end());
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), dead),
                        pendingStart_.end());
}

void World::ProcessDestroyed() {
    // OnDestroy may destroy more; keep going until nothing is pending.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        // Both queues are copied and cleared before any hook runs, so new requests land in the
        // next round. As Refs, entries already freed in this round test false, for instance a
        // child queued along with its parent.
        std::vector<Ref<Component>> comps(destroyComponents_.begin(), destroyComponents_.end());
        std::vector<Ref<GameObject>> objs(destroyObjects_.begin(), destroyObjects_.end());
        destroyComponents_.clear();
        destroyObjects_.clear();
        for (auto& c : comps)
            if (c) DestroyComponentNow(c.get());
        for (auto& o : objs)
            if (o) DestroyNow(o.get());
    }
}

// --- templates and the scene ---------------------------------------------------------------------

void World::RegisterTemplate(std::string name, Template build) {
    // Registering a name again replaces the earlier template.
    templates_[std::move(name)] = std::move(build);
}

bool World::HasTemplate(std::string_view name) const {
    return templates_.find(name) != templates_.end();
}

GameObject* World::Instantiate(std::string_view templateName, Vec3 position, Quat rotation) {
    auto it = templates_.find(templateName);
    if (it == templates_.end()) {
        log_.Error(fmt::format("Instantiate: no template named {}", templateName));
        return nullptr;
    }
    BeginBuild();
    GameObject* root = it->second(*this);
    // Posed inside the build, so Awake already sees the final position and rotation.
    if (root) root->transform().SetPositionAndRotation(position, rotation);
    EndBuild();
    return root;
}

void World::LoadScene() {
    BeginBuild();
    if (sceneBuilder_) sceneBuilder_(*this);
    EndBuild();
    ++sceneLoads_;
}

void World::DoReload() {
    // Cleared first, so a reload requested by a hook during this one stays pending for the next
    // frame.
    reloadRequested_ = false;
    ForEachSystem([&](WorldSystem& s) { s.OnSceneUnload(); });
    std::vector<Ref<GameObject>> roots;
    // Only roots are tested; children share the fate of their root.
    for (auto& o : objects_)
        if (!o->transform().parent() && !o->survivesReload_) roots.emplace_back(o.get());
    for (auto& r : roots)
        if (r) DestroyNow(r.get());
    // Finishes what the OnDestroy hooks queued before the new scene is built.
    ProcessDestroyed();
    LoadScene();
}

// --- the frame loop ------------------------------------------------------------------------------

void World::RunPendingStarts() {
    bool progressed = true;
    // A Start may create behaviours that must start in this same phase, so rounds repeat. A round
    // that starts nothing ends the loop; otherwise waiting behaviours would keep it spinning.
    while (progressed && !pendingStart_.empty()) {
        progressed = false;
        std::vector<Behaviour*> batch;
        batch.swap(pendingStart_);
        std::vector<Behaviour*> waiting;
        for (Behaviour* b : batch) {
            // Entries skipped here leave the queue for good.
            if (!b->IsAlive() || b->destroyPending_ || b->started_) continue;
            if (b->enabled_ && b->gameObject().activeInHierarchy()) {
                b->started_ = true;
                progressed = true;
                CallHook(b, "Start", &Behaviour::Start);
            } else {
                waiting.push_back(b);  // starts when first enabled and active
            }
        }
        // Put in front of those added during the round, so older behaviours keep their turn.
        pendingStart_.insert(pendingStart_.begin(), waiting.begin(), waiting.end());
    }
}

// By index: a hook may add a system (a service installed on first use), which then joins in.
template <class Fn>
void World::ForEachSystem(Fn&& fn) {
    for (std::size_t i = 0; i < systems_.size(); ++i) fn(*systems_[i]);
}

// One guard around the whole pass rather than one per call: a hook that throws is reported as
// CallHook would, and the pass goes on with the next behaviour.
template <void (Behaviour::*Fn)()>
void World::RunFrameHook(FrameHook hook, const char* name) {
    // Indexed by FrameHook, so the order must match that enum.
    static constexpr std::uint8_t kIdleBits[kFrameHooks] = {Behaviour::kIdleUpdate, Behaviour::kIdleFixedUpdate,
                                                            Behaviour::kIdleLateUpdate};
    const std::uint8_t idleBit = kIdleBits[hook];
    const bool drawn = screen_.drawn;
    std::vector<Behaviour*>& list = hookLists_[hook];
    const std::size_t n = list.size();  // behaviours added during the pass wait for the next
    ++hookPasses_;
    // The list is compacted in place: kept is the write position and never passes i, so no unread
    // entry is overwritten.
    std::size_t kept = 0;
    std::size_t i = 0;
    // Keeps the entry unless it was destroyed or turned out to keep the default.
    auto keep = [&](Behaviour* b) {
        // The entry is read again after the call, because the hook may have destroyed its own
        // behaviour and blanked the slot.
        if (list[i] && !(b->idleHooks_ & idleBit)) list[kept++] = b;
    };
    while (i < n) {
        // Declared outside the try so that the handlers know which behaviour threw.
        Behaviour* b = nullptr;
        try {
            for (; i < n; ++i) {
                b = list[i];
                if (!b || (b->idleHooks_ & idleBit)) continue;  // dropped: destroyed, or keeps the default
                const GameObject& o = b->gameObject();
                if (b->started_ && b->enabled_ && !b->destroyPending_ && !o.destroyPending_ &&
                    (drawn || !b->pictureOnly_) && o.activeInHierarchy())
                    (b->*Fn)();
                keep(b);
            }
        } catch (const std::exception& e) {
            ReportHookFailure(*b, name, e.what());
            keep(b);
            // Steps past the behaviour that threw; otherwise the outer loop would call it again
            // without end.
            ++i;
        } catch (...) {
            ReportHookFailure(*b, name, "an exception that is not a std::exception");
            keep(b);
            ++i;
        }
    }
    --hookPasses_;
    // Erases only the gap left by dropped entries and keeps those added during the pass. With n =
    // 5, kept = 3 and one addition, slots 3 and 4 go and the new entry moves to slot 3.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.begin() + static_cast<std::ptrdiff_t>(n));
}

void World::Frame(float dt) {
    // A NaN, infinite or negative frame time counts as zero, so it cannot corrupt the running
    // clocks.
    if (!std::isfinite(dt) || dt < 0.f) dt = 0.f;
    // With the default settings, a 2 s stall is cut to 1/3 s, about 20 fixed steps.
    dt = std::min(dt, time_.maximumDeltaTime);
    time_.deltaTime = dt;
    time_.frameTime += dt;
    time_.time = time_.frameTime;
    ++time_.frameCount;
    log_.SetTime(time_.time);

    ForEachSystem([&](WorldSystem& s) { s.OnInput(); });

    RunPendingStarts();
    RunFrameHook<&Behaviour::Update>(kUpdateHook, "Update");
    scheduler_.RunDue();

    const double fixed = time_.fixedDeltaTime;
    // Time left over carries into the next frame: starting from zero, a frame of 0.04 s runs two
    // 1/60 s steps and leaves about 0.0067 s.
    physicsAccumulator_ += dt;
    // A microsecond of slack: 1/60 s frames summed as floats must not lose a step to rounding.
    while (fixed > 0 && physicsAccumulator_ + 1e-6 >= fixed) {
        physicsAccumulator_ -= fixed;
        time_.fixedTime += fixed;
        time_.inFixedStep = true;
        // The shared clocks show fixed time during the step and are put back after it, so hooks
        // read the clock of their phase.
        time_.deltaTime = time_.fixedDeltaTime;
        time_.time = time_.fixedTime;
        // Behaviours created in an earlier step or by a due call get Start before their first
        // FixedUpdate.
        RunPendingStarts();
        RunFrameHook<&Behaviour::FixedUpdate>(kFixedUpdateHook, "FixedUpdate");
        ForEachSystem([&](WorldSystem& s) { s.OnPhysicsStep(time_.fixedDeltaTime); });
        time_.inFixedStep = false;
        time_.deltaTime = dt;
        time_.time = time_.frameTime;
    }
    // The slack can let a step begin slightly early and leave a tiny negative remainder, which is
    // dropped.
    if (physicsAccumulator_ < 0) physicsAccumulator_ = 0;

    ForEachSystem([&](WorldSystem& s) { s.OnNetwork(dt); });

    RunPendingStarts();
    RunFrameHook<&Behaviour::LateUpdate>(kLateUpdateHook, "LateUpdate");

    ForEachSystem([&](WorldSystem& s) { s.OnRender(); });

    // Freed only after rendering, so objects destroyed during the frame stay in memory through its
    // earlier phases. A reload follows, and OnFrameEnd then sees the rebuilt scene.
    ProcessDestroyed();
    if (reloadRequested_) DoReload();
    ForEachSystem([&](WorldSystem& s) { s.OnFrameEnd(dt); });
}

}  // namespace hw
