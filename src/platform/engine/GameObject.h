/*
 * Ties a node of the scene to the parts that hang on it. AddComponent creates a component, and
 * Attach makes the object its owner before registering it with the world; the lookup templates
 * then find parts by dynamic type, here or along the transform tree. Activity is a local flag plus
 * a cached effective one: SetActive refreshes the cache through the subtree first and only then
 * delivers hooks.
 */
#pragma once
// A named object in the world: active flag, physics layer, transform and its components.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace hw {

class World;

class GameObject : public Object {
public:
    GameObject(World& world, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    World& world() const { return world_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    // Sets the layer on this object and every descendant.
    void SetLayerRecursively(int layer);

    bool activeSelf() const { return activeSelf_; }
    // Kept up to date by SetActive and SetParent, so the frame loop's checks walk no parents.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Under an inactive parent only the object's own flag changes: the effective state stays false
    // and no hook runs.
    void SetActive(bool active);

    // Survives scene reloads (only meaningful on root objects).
    bool survivesReload() const { return survivesReload_; }
    bool destroyPending() const { return destroyPending_; }

    // The constructor runs before the component knows its object, so work that needs the object or
    // the world belongs in a hook. The object owns the component; the returned pointer does not.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }

    // Returns the first match in attach order. The cast also accepts classes derived from T, and a
    // component waiting to be destroyed no longer counts.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // The search starts at this object itself and pays no heed to active flags.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* found = t->gameObject().GetComponent<T>()) return found;
        return nullptr;
    }
    // Depth first, this object before its children. Without includeInactive an inactive object
    // ends its whole branch, since nothing below it can be active.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* found = GetComponent<T>()) return found;
        for (Transform* c : transform_.children())
            if (T* found = c->gameObject().GetComponentInChildren<T>(includeInactive)) return found;
        return nullptr;
    }
    // Appends to `out` without clearing it, so several subtrees can be gathered in one list.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (T* t : GetComponents<T>()) out.push_back(t);
        for (Transform* c : transform_.children())
            c->gameObject().GetComponentsInChildren<T>(out, includeInactive);
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class World;
    friend class Transform;
    void Attach(std::unique_ptr<Component> c);
    // wasActive is the effective state before the change. Children whose own flag is off are
    // passed over, as their effective state was false before and stays so.
    void PropagateActive(bool wasActive);
    void RefreshActive();

    World& world_;
    std::string name_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;  // this and every parent active
    bool survivesReload_ = false;
    bool destroyPending_ = false;
};

// Defined here because Component.h only forward-declares GameObject.
template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}

}  // namespace hw
