#pragma once
// Routines: flows that run across frames (the session start, the sheet fetch, the style roll),
// written as C++20 coroutines. A routine runs at once up to its first wait and is then resumed by
// its world after the frame's updates, until it ends or its owner is destroyed.
//
//   Routine StartSession() {
//       co_await WaitSeconds{0.5f};
//       co_await NextFrame{};
//       auto text = co_await fetchTask;     // a Task<T> completed elsewhere
//       co_await OtherRoutine();            // runs the child to its end first
//   }
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace hw {

class Scheduler;

struct RoutineWait {
    enum class Kind : std::uint8_t { Frame, Seconds, Until };
    Kind kind = Kind::Frame;
    std::uint64_t frame = 0;      // Frame: resume on a later frame than this
    double until = 0;             // Seconds: resume when the world's time reaches this
    std::function<bool()> ready;  // Until: resume when this returns true
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        Scheduler* scheduler = nullptr;
        std::shared_ptr<bool> ownerAlive;
        const void* owner = nullptr;
        std::shared_ptr<bool> done = std::make_shared<bool>(false);

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { *done = true; }
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    bool valid() const { return static_cast<bool>(h_); }
    Handle Release() { return std::exchange(h_, {}); }

    // Awaiting a routine starts it as a child and waits for its end.
    bool await_ready() const noexcept { return !h_; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    Handle h_;
};

// Resume on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Resume once this many seconds of world time have passed.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Resume once the condition holds (checked once a frame).
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition && condition(); }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// A value produced later (an HTTP answer, a network start). Completed on the main thread.
template <class T>
class Task {
public:
    struct State {
        bool done = false;
        std::optional<T> value;
    };
    Task() : state_(std::make_shared<State>()) {}

    void Complete(T value) {
        state_->value = std::move(value);
        state_->done = true;
    }
    bool done() const { return state_->done; }
    const T& value() const { return *state_->value; }

    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(Routine::Handle h) {
        auto st = state_;
        WaitUntil{[st] { return st->done; }}.await_suspend(h);
    }
    T await_resume() const { return *state_->value; }

private:
    std::shared_ptr<State> state_;
};

}  // namespace hw
