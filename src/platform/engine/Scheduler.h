#pragma once
// Delayed calls of behaviours' methods and routines of one world. Both are local to the world
// that scheduled them and die with their owner.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Routine.h"

namespace hw {

class Behaviour;
class Log;
struct Time;

using RoutineId = std::uint64_t;

// Which method a delayed call runs: its class and its member pointer, compared as bytes (the
// cancel and query of a call name the same member the scheduling did).
struct MethodKey {
    const void* type = nullptr;
    unsigned char bytes[2 * sizeof(void*)] = {};

    template <class T>
    static MethodKey Of(void (T::*fn)()) {
        static_assert(sizeof(fn) <= sizeof(MethodKey::bytes), "member pointers of this ABI do not fit");
        static constexpr char kTypeTag = 0;
        MethodKey key;
        key.type = &kTypeTag;
        std::memcpy(key.bytes, &fn, sizeof(fn));
        return key;
    }
    friend bool operator==(const MethodKey& a, const MethodKey& b) {
        return a.type == b.type && std::memcmp(a.bytes, b.bytes, sizeof(a.bytes)) == 0;
    }
};

class Scheduler {
public:
    Scheduler(Log& log, const Time& time) : log_(log), time_(time) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // `call` runs `method` of `owner`; the key names it for cancelling and queries.
    void Invoke(Behaviour& owner, MethodKey method, std::function<void()> call, float delay);
    void InvokeRepeating(Behaviour& owner, MethodKey method, std::function<void()> call, float first,
                         float period);
    void CancelInvoke(const Behaviour& owner, const MethodKey& method);
    void CancelInvoke(const Behaviour& owner);
    bool IsInvoking(const Behaviour& owner, const MethodKey& method) const;
    bool IsInvoking(const Behaviour& owner) const;

    RoutineId StartRoutine(Behaviour& owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutines(const Behaviour& owner);
    std::size_t RoutineCount() const;
    std::size_t InvokeCount() const;

    // Runs the due calls, then resumes the routines whose wait is over.
    void RunDue();
    // Frees everything whose owner has been destroyed.
    void DropDead();

    double now() const;
    std::uint64_t frame() const;
    // A routine of `owner` threw; reported as its hook failing.
    void ReportException(const Behaviour* owner, std::string_view what);

    // Starts a routine under the owner of a parent (used when a routine awaits a child).
    RoutineId StartChild(Routine::Handle child, const Routine::promise_type& parent);

private:
    struct InvokeEntry {
        Behaviour* owner;
        std::shared_ptr<bool> alive;
        MethodKey method;
        std::function<void()> call;
        double due;
        double period;  // < 0: one-shot
        std::uint64_t seq;
        bool cancelled = false;
    };
    struct RoutineEntry {
        Routine::Handle handle;
        RoutineId id;
        bool stopped = false;
    };

    void Schedule(Behaviour& owner, MethodKey method, std::function<void()> call, double due, double period);
    RoutineId Adopt(Routine::Handle h);
    bool Ready(const RoutineWait& w) const;
    void Sweep();
    void Resume(Routine::Handle h);

    Log& log_;
    std::vector<InvokeEntry> invokes_;
    std::vector<RoutineEntry> routines_;
    std::uint64_t nextSeq_ = 1;
    RoutineId nextRoutine_ = 1;
    const Time& time_;
    int resumeDepth_ = 0;
};

}  // namespace hw
