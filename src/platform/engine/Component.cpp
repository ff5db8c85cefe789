/*
 * Forwards what a component asks for to its game object and that object's world, whose scheduler
 * takes the delayed calls and routines. These paths go through gameObject_, which is null until
 * GameObject::Attach sets it, so a component's constructor must not use them. Enabling and calling
 * by name work on state kept in the behaviour itself.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Hook.h"
#include "platform/engine/World.h"

namespace hw {

Transform& Component::transform() const {
    return gameObject_->transform();
}
World& Component::world() const {
    return gameObject_->world();
}
const std::string& Component::name() const {
    return gameObject_->name();
}

// The flag changes before the hooks run, so a hook reads the new state. Enabling an awoken
// behaviour on an inactive object sets only the flag; GameObject::PropagateActive enables its
// hooks on activation.
void Behaviour::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!awoken_) return;
    if (on && gameObject().activeInHierarchy())
        world().EnableHooks(this);
    else if (!on)
        world().DisableHooks(this);
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject().activeInHierarchy();
}

// Behaviour::InvokeRepeating raises a negative period to 0 beforehand, so a repeating call cannot
// turn into a single one here.
void Behaviour::Schedule(MethodKey key, std::function<void()> call, float first, float period) {
    if (period < 0)
        world().scheduler().Invoke(*this, key, std::move(call), first);
    else
        world().scheduler().InvokeRepeating(*this, key, std::move(call), first, period);
}
void Behaviour::Cancel(const MethodKey& key) {
    world().scheduler().CancelInvoke(*this, key);
}
bool Behaviour::Pending(const MethodKey& key) const {
    return world().scheduler().IsInvoking(*this, key);
}
void Behaviour::ReportForeignMethod(const char* what) {
    log().Error(std::string(what) + " on " + name() + ": the method is not of this behaviour's class");
}
void Behaviour::CancelInvoke() {
    world().scheduler().CancelInvoke(*this);
}
bool Behaviour::IsInvoking() const {
    return world().scheduler().IsInvoking(*this);
}

bool Behaviour::HasMethod(std::string_view method) const {
    return methods_.find(method) != methods_.end();
}

// True means the method was found, not that it succeeded: GuardHook logs an exception and its
// result is not passed on.
bool Behaviour::CallMethod(std::string_view method) {
    auto it = methods_.find(method);
    if (it == methods_.end()) return false;
    auto fn = it->second;  // the call may register or replace methods
    GuardHook(*this, "call by name " + std::string(method), fn);
    return true;
}

RoutineId Behaviour::StartCoroutine(Routine routine) {
    return world().scheduler().StartRoutine(*this, std::move(routine));
}
// Only the id is handed over; the behaviour this is called on merely selects the world.
void Behaviour::StopCoroutine(RoutineId id) {
    world().scheduler().StopRoutine(id);
}
void Behaviour::StopAllCoroutines() {
    world().scheduler().StopRoutines(*this);
}

const Time& Behaviour::time() const {
    return world().time();
}
Log& Behaviour::log() const {
    return world().log();
}
Random& Behaviour::random() const {
    return world().random();
}

}  // namespace hw
