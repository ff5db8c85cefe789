#pragma once
// Put on a character's animated model while it celebrates: takes the clip's root motion over
// from the animator and keeps the last update's displacement, which the tick turns into the
// character's own velocity (so the body travels with the kinematic controller, not apart from it).
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace hw {

class RootMotionHandler : public Behaviour {
public:
    Vec3 posdelta{0.0f};  // world displacement of the animator's last update
    anim::AnimatorBehaviour* anim = nullptr;

    void Awake() override {
        anim = GetComponent<anim::AnimatorBehaviour>();
        if (anim) anim->SetRootMotionHandler([this](Vec3 d) { posdelta = d; });
    }
    void OnDestroy() override {
        if (anim) anim->ClearRootMotionHandler();
        anim = nullptr;
    }
};

}  // namespace hw
