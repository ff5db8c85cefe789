#pragma once
// A widget's event (a click, a changed value): listeners run in the order they were added.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace hw {

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;
    using Id = std::uint32_t;

    Id AddListener(Listener listener) {
        listeners_.emplace_back(next_, std::move(listener));
        return next_++;
    }
    void RemoveListener(Id id) {
        std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    // Runs on a copy of the list, so a listener may add or remove listeners, or destroy the
    // widget that owns this event, while it runs.
    void Invoke(Args... args) const {
        auto snapshot = listeners_;
        for (auto& entry : snapshot)
            if (entry.second) entry.second(args...);
    }

private:
    std::vector<std::pair<Id, Listener>> listeners_;
    Id next_ = 1;
};

}  // namespace hw
