#pragma once
// The character controller as a component: it owns a CharacterController in the world's physics
// and keeps its object's transform on the controller (position at the feet, yaw only). When
// something else moves the transform (a proxy's interpolation), the controller follows it at the
// next fixed step, so its capsule stays where the character is drawn.
#include <memory>

#include "platform/engine/Component.h"
#include "platform/kcc/CharacterController.h"

namespace hw {

class KCC : public Behaviour {
public:
    explicit KCC(CharacterControllerSettings settings = {}) : settings_(std::move(settings)) {}
    ~KCC() override;

    // Null until Awake (and after the object is destroyed).
    CharacterController* controller() { return controller_.get(); }
    const CharacterController* controller() const { return controller_.get(); }

    // Teleport: the controller and the transform move at once.
    void SetPosition(Vec3 position);
    Vec3 Position() const;
    void SetLookRotation(float pitch, float yaw);
    void SetLookRotation(Quat rotation);
    // One move of dt seconds (see CharacterController::Move); the transform follows.
    void Move(Vec3 velocity, float jumpImpulse, float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void FixedUpdate() override;

private:
    void WriteTransform();

    CharacterControllerSettings settings_;
    std::unique_ptr<CharacterController> controller_;
    Vec3 writtenPosition_{0.0f};
    Quat writtenRotation_{1, 0, 0, 0};
};

}  // namespace hw
