#pragma once
// A character's name above its head, turned to face this client's camera and grown with
// distance so a far name stays readable. It finds the camera a second after it first runs.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace hw {

class GameObject;

class NameTag : public Behaviour {
public:
    Ref<GameObject> player;  // what the label faces: the main camera's object
    float scaleMultiplier = 0.05f;
    float minScale = 1.0f;
    float maxScale = 5.0f;

    void FindPlayer();
    // The label's size factor at `distance` from the camera.
    float ScaleAt(float distance) const;

    NameTag() { PictureOnly(); }
    void Start() override;
    void LateUpdate() override;
};

}  // namespace hw
