#pragma once
// A typed announcement with any number of listeners. Connect returns a Connection that
// disconnects when it goes out of scope, so a listener that owns its connection is never called
// after it is destroyed. A listener removed while the signal fires is skipped at once; one added
// while it fires hears the next emission.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace hw {

class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
    Connection(Connection&& o) noexcept : disconnect_(std::exchange(o.disconnect_, {})) {}
    Connection& operator=(Connection&& o) noexcept {
        if (this != &o) {
            Disconnect();
            disconnect_ = std::exchange(o.disconnect_, {});
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }

    void Disconnect() {
        if (auto d = std::exchange(disconnect_, {})) d();
    }
    bool connected() const { return static_cast<bool>(disconnect_); }

private:
    std::function<void()> disconnect_;
};

// The connections one listener holds; all of them end with it.
class Connections {
public:
    void operator+=(Connection c) { all_.push_back(std::move(c)); }
    void Clear() { all_.clear(); }

private:
    std::vector<Connection> all_;
};

template <class... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;

    [[nodiscard]] Connection Connect(Listener listener) {
        const std::uint64_t id = state_->next++;
        state_->slots.push_back({id, std::move(listener), true});
        return Connection([weak = std::weak_ptr<State>(state_), id] {
            if (auto s = weak.lock()) Remove(*s, id);
        });
    }

    // Listeners run in the order they connected.
    void Emit(Args... args) const {
        const std::shared_ptr<State> keep = state_;  // a listener may destroy the signal's owner
        ++keep->emitting;
        const std::size_t n = keep->slots.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (!keep->slots[i].live) continue;
            const Listener call = keep->slots[i].listener;  // the table may grow during the call
            call(args...);
        }
        if (--keep->emitting == 0) Compact(*keep);
    }

    std::size_t listenerCount() const {
        std::size_t n = 0;
        for (const Slot& s : state_->slots) n += s.live;
        return n;
    }

private:
    struct Slot {
        std::uint64_t id;
        Listener listener;
        bool live;
    };
    struct State {
        std::vector<Slot> slots;
        std::uint64_t next = 1;
        int emitting = 0;
    };

    static void Remove(State& s, std::uint64_t id) {
        for (Slot& slot : s.slots)
            if (slot.id == id) slot.live = false;
        if (s.emitting == 0) Compact(s);
    }
    static void Compact(State& s) {
        std::erase_if(s.slots, [](const Slot& slot) { return !slot.live; });
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace hw
