#pragma once
// Handles that know when their target is gone: a destroyed object reads as empty.
#include <memory>
#include <type_traits>

namespace hw {

// Base of everything a Ref can point at (game objects and components). The life token is shared
// with every Ref, so a handle stays safe to test after its target has been freed.
class Object {
public:
    Object() : alive_(std::make_shared<bool>(true)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { *alive_ = false; }

    bool IsAlive() const { return *alive_; }
    const std::shared_ptr<bool>& LifeToken() const { return alive_; }

protected:
    void MarkDead() { *alive_ = false; }

private:
    std::shared_ptr<bool> alive_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr_(other.RawUnchecked()), alive_(other.Token()) {}

    void Reset(T* target = nullptr) {
        ptr_ = target;
        alive_ = target ? static_cast<const Object*>(target)->LifeToken() : nullptr;
    }

    T* get() const { return (alive_ && *alive_) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // Identity comparison: two empty handles are equal, a dead handle equals an empty one.
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return get() == o.get();
    }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    T* RawUnchecked() const { return ptr_; }
    const std::shared_ptr<bool>& Token() const { return alive_; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<bool> alive_;
};

}  // namespace hw
