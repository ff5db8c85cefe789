/*
 * Runs delayed calls and coroutines for behaviours, both driven by RunDue against the world's time
 * and frame count. Awaiting stores a RoutineWait in the coroutine's promise; RunDue tests it and
 * resumes the routine once it holds. Cancelling or stopping only marks an entry, and the lists are
 * compacted later, when no index or running coroutine frame depends on them. Each entry can reach
 * its owner's life token, which is checked before the owner is used, so work for a destroyed
 * behaviour is dropped.
 */
#include "platform/engine/Scheduler.h"

#include <fmt/format.h>
#include <algorithm>

#include "platform/engine/Component.h"
#include "platform/engine/Hook.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace hw {

namespace {
constexpr double kTimeEpsilon = 1e-9;  // absorbs float frame times summed in double
}

Scheduler::~Scheduler() {
    // The scheduler owns every adopted handle, so routines still waiting are destroyed here along
    // with their locals.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
}

double Scheduler::now() const {
    return time_.time;
}
std::uint64_t Scheduler::frame() const {
    return time_.frameCount;
}

void Scheduler::ReportException(const Behaviour* owner, std::string_view what) {
    if (owner)
        ReportHookFailure(*owner, "a routine", what);
    else
        log_.Error(fmt::format("a routine threw: {}; the frame goes on", what));
}

// --- delayed calls ---------------------------------------------------------------------------

void Scheduler::Schedule(Behaviour& owner, MethodKey method, std::function<void()> call, double due,
                         double period) {
    // The entry shares the life token, so it can still be tested after the owner is freed, when
    // the raw pointer must not be followed.
    invokes_.push_back(
        InvokeEntry{&owner, owner.LifeToken(), method, std::move(call), due, period, nextSeq_++});
}

void Scheduler::Invoke(Behaviour& owner, MethodKey method, std::function<void()> call, float delay) {
    // A negative period marks a one-shot; a negative delay counts as zero.
    Schedule(owner, method, std::move(call), now() + std::max(0.f, delay), -1.0);
}

void Scheduler::InvokeRepeating(Behaviour& owner, MethodKey method, std::function<void()> call, float first,
                                float period) {
    // A period of zero would run every frame forever at no cost to the caller; keep it a frame apart.
    Schedule(owner, method, std::move(call), now() + std::max(0.f, first),
             std::max(1e-4, static_cast<double>(period)));
}

void Scheduler::CancelInvoke(const Behaviour& owner, const MethodKey& method) {
    // Only marks the entries: RunDue may be walking invokes_ by index, and erasing here would
    // shift them.
    for (auto& e : invokes_)
        if (e.owner == &owner && e.method == method) e.cancelled = true;
}

void Scheduler::CancelInvoke(const Behaviour& owner) {
    for (auto& e : invokes_)
        if (e.owner == &owner) e.cancelled = true;
}

bool Scheduler::IsInvoking(const Behaviour& owner, const MethodKey& method) const {
    return std::any_of(invokes_.begin(), invokes_.end(), [&](const InvokeEntry& e) {
        // The life check also keeps a new behaviour at a reused address from matching a dead one's
        // entry.
        return !e.cancelled && *e.alive && e.owner == &owner && e.method == method;
    });
}

bool Scheduler::IsInvoking(const Behaviour& owner) const {
    return std::any_of(invokes_.begin(), invokes_.end(),
                       [&](const InvokeEntry& e) { return !e.cancelled && *e.alive && e.owner == &owner; });
}

std::size_t Scheduler::InvokeCount() const {
    return static_cast<std::size_t>(std::count_if(
        invokes_.begin(), invokes_.end(), [](const InvokeEntry& e) { return !e.cancelled && *e.alive; }));
}

// --- routines --------------------------------------------------------------------------------

RoutineId Scheduler::Adopt(Routine::Handle h) {
    const RoutineId id = nextRoutine_++;
    routines_.push_back(RoutineEntry{h, id});
    return id;
}

void Scheduler::Resume(Routine::Handle h) {
    // Counts nesting, since a routine can start others while it runs; Sweep frees nothing until
    // the outermost resume has returned.
    ++resumeDepth_;
    h.resume();
    --resumeDepth_;
}

RoutineId Scheduler::StartRoutine(Behaviour& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return 0;
    auto& p = h.promise();
    // The promise must be filled in before the first resume: awaits read the scheduler from it,
    // and the exception handler reads the owner. Nothing has run yet, because a routine is created
    // suspended.
    p.scheduler = this;
    p.ownerAlive = owner.LifeToken();
    p.owner = &owner;
    const RoutineId id = Adopt(h);
    Resume(h);
    // Frees a routine that ended without waiting; the returned id then matches no entry. Inside
    // another routine's step this does nothing, and a later Sweep does the work.
    Sweep();
    return id;
}

RoutineId Scheduler::StartChild(Routine::Handle child, const Routine::promise_type& parent) {
    auto& p = child.promise();
    p.scheduler = this;
    // A child shares its parent's owner, so StopRoutines or the owner's death ends both. There is
    // no Sweep here because the parent is still in the middle of its step.
    p.ownerAlive = parent.ownerAlive;
    p.owner = parent.owner;
    const RoutineId id = Adopt(child);
    Resume(child);
    return id;
}

void Scheduler::StopRoutine(RoutineId id) {
    for (auto& r : routines_)
        if (r.id == id) r.stopped = true;
    Sweep();
}

void Scheduler::StopRoutines(const Behaviour& owner) {
    for (auto& r : routines_)
        if (r.handle.promise().owner == &owner) r.stopped = true;
    Sweep();
}

std::size_t Scheduler::RoutineCount() const {
    return static_cast<std::size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) {
            // Leaves out entries that are over but not yet swept. A parent and the child it awaits
            // count as two.
            return !r.stopped && !r.handle.done() && *r.handle.promise().ownerAlive;
        }));
}

bool Scheduler::Ready(const RoutineWait& w) const {
    switch (w.kind) {
        case RoutineWait::Kind::Frame:
            return frame() > w.frame;
        case RoutineWait::Kind::Seconds:
            // The tolerance lets a wait end on the intended frame when summed frame times fall
            // just short of the deadline.
            return now() + kTimeEpsilon >= w.until;
        case RoutineWait::Kind::Until:
            // An empty condition counts as met, so it cannot block a routine forever.
            return !w.ready || w.ready();
    }
    return true;
}

// Frees finished, stopped and orphaned routines. Never while one is running: a routine may stop
// itself or its owner mid-step, and its frame must outlive that step.
void Scheduler::Sweep() {
    if (resumeDepth_ > 0) return;
    auto dead = [](const RoutineEntry& r) {
        return r.stopped || r.handle.done() || !*r.handle.promise().ownerAlive;
    };
    // Destroying and erasing are separate passes: the test reads the promise, which is gone after
    // destroy, so the handle is cleared to mark the entry for removal.
    for (auto& r : routines_)
        if (dead(r)) {
            r.handle.destroy();
            r.handle = {};
        }
    routines_.erase(
        std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) { return !r.handle; }),
        routines_.end());
}

// --- the frame's due work ----------------------------------------------------------------------

void Scheduler::RunDue() {
    const double t = now();
    const std::uint64_t seqLimit = nextSeq_;  // calls scheduled from here on wait for the next frame
    std::vector<std::size_t> due;
    for (std::size_t i = 0; i < invokes_.size(); ++i) {
        const auto& e = invokes_[i];
        if (!e.cancelled && *e.alive && e.seq < seqLimit && e.due <= t + kTimeEpsilon) due.push_back(i);
    }
    // Calls run in order of due time, then of scheduling. On a late frame at 1.0, a call due at
    // 0.4 runs before one due at 0.9, whichever was scheduled first.
    std::stable_sort(due.begin(), due.end(), [&](std::size_t a, std::size_t b) {
        return invokes_[a].due != invokes_[b].due ? invokes_[a].due < invokes_[b].due
                                                  : invokes_[a].seq < invokes_[b].seq;
    });
    for (std::size_t i : due) {
        auto& e = invokes_[i];
        // Checked again because an earlier call in this pass may have cancelled this one or
        // destroyed its owner.
        if (e.cancelled || !*e.alive) continue;
        if (e.period < 0)
            e.cancelled = true;  // a one-shot is no longer pending while it runs
        else
            e.due += e.period;
        Behaviour* owner = e.owner;
        const auto call = e.call;  // the list may grow during the call
        GuardHook(*owner, "a delayed call", call);
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                  [](const InvokeEntry& e) { return e.cancelled || !*e.alive; }),
                   invokes_.end());

    // The count is fixed first, so routines started during this pass wait for the next one.
    // Entries are reached by index, as a resumed routine may grow the vector.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Routine::Handle h = routines_[i].handle;
        if (routines_[i].stopped || h.done() || !*h.promise().ownerAlive) continue;
        if (Ready(h.promise().wait)) Resume(h);
    }
    Sweep();
}

void Scheduler::DropDead() {
    // Cancelled calls with a living owner stay until RunDue removes them.
    invokes_.erase(
        std::remove_if(invokes_.begin(), invokes_.end(), [](const InvokeEntry& e) { return !*e.alive; }),
        invokes_.end());
    Sweep();
}

// --- awaitables ---------------------------------------------------------------------------------

void Routine::promise_type::unhandled_exception() {
    // Routines start only from a behaviour (StartRoutine, or as the child of one of its routines).
    const auto* by = ownerAlive && *ownerAlive ? static_cast<const Behaviour*>(owner) : nullptr;
    try {
        // Rethrows the exception in flight so that the handlers below can tell its type.
        throw;
    } catch (const std::exception& e) {
        if (scheduler) scheduler->ReportException(by, e.what());
    } catch (...) {
        if (scheduler) scheduler->ReportException(by, "an exception that is not a std::exception");
    }
    *done = true;
}

bool Routine::await_suspend(Handle parent) {
    Handle child = Release();
    // Holds the flag by shared pointer, because the child's frame may be freed before the parent
    // looks at it. A child that throws sets it as well, so the parent still goes on.
    auto done = child.promise().done;
    auto& pp = parent.promise();
    pp.scheduler->StartChild(child, pp);
    // A child that ended without waiting lets the parent continue at once. Otherwise the parent,
    // which sits earlier in the list, sees the flag on the pass after the child ends.
    if (*done) return false;
    pp.wait = RoutineWait{RoutineWait::Kind::Until, 0, 0, [done] { return *done; }};
    return true;
}

void NextFrame::await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    // Ready needs a greater frame number, so a wait begun on frame 10 cannot end before frame 11,
    // even if RunDue is still to come on frame 10.
    p.wait = RoutineWait{RoutineWait::Kind::Frame, p.scheduler->frame(), 0, nullptr};
}

void WaitSeconds::await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    // Stores a deadline: half a second from time 10 is 10.5. A wait of zero ends at the next
    // RunDue that visits the routine, which may be in the same frame.
    p.wait = RoutineWait{RoutineWait::Kind::Seconds, 0, p.scheduler->now() + seconds, nullptr};
}

void WaitUntil::await_suspend(Routine::Handle h) {
    // The condition is copied into the promise and tested once per RunDue; await_ready has already
    // tried it, so a condition that holds from the start costs no wait.
    h.promise().wait = RoutineWait{RoutineWait::Kind::Until, 0, 0, condition};
}

}  // namespace hw
