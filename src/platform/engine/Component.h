#pragma once
// Components and behaviours: the parts attached to game objects.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scheduler.h"

namespace hw {

class GameObject;
class Transform;
class World;
class Log;
class Random;
struct Time;
using RoutineId = std::uint64_t;

// Lets maps keyed by std::string be searched with a string_view.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    World& world() const;
    const std::string& name() const;

    bool destroyPending() const { return destroyPending_; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    bool destroyPending_ = false;
};

class Behaviour : public Component {
public:
    // --- lifecycle hooks, in frame order ------------------------------------------------------
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The frame hooks' defaults mark the behaviour as not having them, so the frame loop skips it
    // from then on without a call (an override must not call these defaults).
    virtual void Update() { idleHooks_ |= kIdleUpdate; }
    virtual void FixedUpdate() { idleHooks_ |= kIdleFixedUpdate; }
    virtual void LateUpdate() { idleHooks_ |= kIdleLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }

    // --- delayed calls of this behaviour's own methods ---------------------------------------------
    // Invoke(&Player::ShootBall2, 0.2f): a misspelt method does not compile. The method must be
    // one of this object's class (an error in the log otherwise, and nothing is scheduled).
    template <class T>
    void Invoke(void (T::*method)(), float delay);
    template <class T>
    void InvokeRepeating(void (T::*method)(), float first, float period);
    template <class T>
    void CancelInvoke(void (T::*method)());
    void CancelInvoke();
    template <class T>
    bool IsInvoking(void (T::*method)()) const;
    bool IsInvoking() const;

    // --- methods by name, for data that calls by name (animation events) --------------------------
    // Runs a registered method now; false when no method has that name.
    bool CallMethod(std::string_view method);
    bool HasMethod(std::string_view method) const;

    // --- routines -------------------------------------------------------------------------------
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    // Shorthands for the world's clocks and services.
    const Time& time() const;
    Log& log() const;
    Random& random() const;

protected:
    // For a behaviour that only shapes the picture (a label turned to the camera, a shadow, a
    // spin): its frame hooks do not run while nothing draws the world (Screen::drawn).
    void PictureOnly() { pictureOnly_ = true; }
    // Makes a method callable by name (CallMethod: animation events of the clips).
    void Method(std::string name, std::function<void()> fn) { methods_[std::move(name)] = std::move(fn); }
    template <class T>
    void Method(std::string name, void (T::*fn)()) {
        T* self = static_cast<T*>(this);
        Method(std::move(name), [self, fn] { (self->*fn)(); });
    }

private:
    friend class World;
    friend class GameObject;
    template <class T>
    std::function<void()> Bound(void (T::*method)(), const char* what);
    void Schedule(MethodKey key, std::function<void()> call, float first, float period);  // period < 0: once
    void Cancel(const MethodKey& key);
    bool Pending(const MethodKey& key) const;
    void ReportForeignMethod(const char* what);

    std::unordered_map<std::string, std::function<void()>, StringHash, std::equal_to<>> methods_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable delivered without a matching OnDisable
    static constexpr std::uint8_t kIdleUpdate = 1, kIdleFixedUpdate = 2, kIdleLateUpdate = 4;
    std::uint8_t idleHooks_ = 0;  // frame hooks this behaviour does not override
    bool pictureOnly_ = false;
};

// ------------------------------------------------------------------------------[delayed calls]
template <class T>
std::function<void()> Behaviour::Bound(void (T::*method)(), const char* what) {
    static_assert(std::is_base_of_v<Behaviour, T>, "a delayed call runs a behaviour's method");
    T* self = dynamic_cast<T*>(this);
    if (!self) {
        ReportForeignMethod(what);
        return nullptr;
    }
    return [self, method] { (self->*method)(); };
}

template <class T>
void Behaviour::Invoke(void (T::*method)(), float delay) {
    if (auto call = Bound(method, "Invoke")) Schedule(MethodKey::Of(method), std::move(call), delay, -1.0f);
}
template <class T>
void Behaviour::InvokeRepeating(void (T::*method)(), float first, float period) {
    if (auto call = Bound(method, "InvokeRepeating"))
        Schedule(MethodKey::Of(method), std::move(call), first, period < 0 ? 0.0f : period);
}
template <class T>
void Behaviour::CancelInvoke(void (T::*method)()) {
    Cancel(MethodKey::Of(method));
}
template <class T>
bool Behaviour::IsInvoking(void (T::*method)()) const {
    return Pending(MethodKey::Of(method));
}

}  // namespace hw
