#include "platform/engine/GameObject.h"

#include "platform/engine/World.h"

namespace hw {

GameObject::GameObject(World& world, std::string name)
    : world_(world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
    MarkDead();
    for (auto& c : components_) c.reset();
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    RefreshActive();
    PropagateActive(was);
}

// Before any hook hears of the change, so what the hooks read is already the new state.
void GameObject::RefreshActive() {
    const Transform* parent = transform_.parent();
    const bool now = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // then nothing below changes either
    activeInHierarchy_ = now;
    for (Transform* child : transform_.children()) child->gameObject().RefreshActive();
}

void GameObject::SetLayerRecursively(int layer) {
    layer_ = layer;
    for (Transform* c : transform_.children()) c->gameObject().SetLayerRecursively(layer);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    c->gameObject_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    world_.SceneChanged();
    world_.Register(raw);
}

// Delivers Awake/OnEnable or OnDisable through the subtree whose effective state changed.
void GameObject::PropagateActive(bool wasActive) {
    const bool now = activeInHierarchy();
    if (now == wasActive) return;
    for (auto& c : components_) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (!b || c->destroyPending_) continue;
        if (now) {
            if (!b->awoken_) {
                if (world_.buildDepth_ == 0) world_.Awaken(b);
            } else if (b->enabled_) {
                world_.EnableHooks(b);
            }
        } else {
            world_.DisableHooks(b);
            world_.scheduler().StopRoutines(*b);  // routines end with their object's activity
        }
    }
    for (Transform* child : transform_.children()) {
        GameObject& g = child->gameObject();
        if (g.activeSelf_) g.PropagateActive(wasActive);
    }
}

}  // namespace hw
