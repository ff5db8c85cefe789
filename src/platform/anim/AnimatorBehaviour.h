#pragma once
// The animator as a component of a character's model object. Each frame it advances its
// animator by the frame time, hands the root motion to a handler in world space (or moves its
// own object when asked to apply root motion), and switches bound objects with the clips'
// windows (a block box is active exactly while its window is on).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace hw {
class GameObject;
}

namespace hw::anim {

class AnimatorBehaviour : public Behaviour {
public:
    explicit AnimatorBehaviour(std::shared_ptr<const AnimatorController> controller);

    Animator& animator() { return *animator_; }
    const Animator& animator() const { return *animator_; }

    // Advances in Update with the frame time; turn off to drive the animator by hand.
    bool updateAutomatically = true;
    // Without a root-motion handler, move this object by the root motion.
    bool applyRootMotion = false;

    // While set, each update's root displacement goes here in world space, and the object stays
    // where it is. A handler that is cleared (or whose owner is gone) hands the motion back.
    void SetRootMotionHandler(std::function<void(Vec3 worldDelta)> handler) {
        rootHandler_ = std::move(handler);
    }
    void ClearRootMotionHandler() { rootHandler_ = nullptr; }
    bool hasRootMotionHandler() const { return static_cast<bool>(rootHandler_); }
    // World-space root displacement of the last update.
    Vec3 deltaPosition() const { return worldDelta_; }

    // Keeps `object` active exactly while the window is on (set now, then on every change).
    void BindWindow(std::string window, GameObject* object);

    // Sends each clip event to the receiver's method of the event's name (CallMethod). Every
    // event name of the controller must be one of its methods: each missing one is an error in
    // the log now, and the receiver is refused (false); nullptr detaches.
    bool SetEventReceiver(Behaviour* receiver);
    // While a receiver's method runs: the event that called it (its clip's blend weight, its
    // argument); null otherwise.
    const AnimationEvent* firingEvent() const { return firing_; }

    void Awake() override;
    void Update() override;

private:
    struct Binding {
        std::string window;
        Ref<GameObject> object;
    };
    void OnRootMotion(Vec3 modelDelta);
    void OnWindow(std::string_view window, bool active);

    std::unique_ptr<Animator> animator_;
    std::function<void(Vec3)> rootHandler_;
    Vec3 worldDelta_{0.0f};
    std::vector<Binding> bindings_;
    Ref<Behaviour> receiver_;
    const AnimationEvent* firing_ = nullptr;
};

}  // namespace hw::anim
