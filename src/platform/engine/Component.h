#pragma once
// Components and behaviours: the parts attached to game objects.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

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
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }

    // --- delayed calls by method name -----------------------------------------------------------
    void Invoke(std::string_view method, float delay);
    void InvokeRepeating(std::string_view method, float first, float period);
    void CancelInvoke(std::string_view method);
    void CancelInvoke();
    bool IsInvoking(std::string_view method) const;
    bool IsInvoking() const;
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
    // Makes a method callable by name (Invoke, InvokeRepeating).
    void Method(std::string name, std::function<void()> fn) { methods_[std::move(name)] = std::move(fn); }
    template <class T>
    void Method(std::string name, void (T::*fn)()) {
        T* self = static_cast<T*>(this);
        Method(std::move(name), [self, fn] { (self->*fn)(); });
    }

private:
    friend class World;
    friend class GameObject;
    std::unordered_map<std::string, std::function<void()>, StringHash, std::equal_to<>> methods_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable delivered without a matching OnDisable
};

}  // namespace hw
