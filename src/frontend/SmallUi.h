#pragma once
// Small pieces the scene's UI uses: a nameplate that faces the viewer, a widget that bobs up and
// down, and a control that swaps one set of panels for another.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace hw {

class AudioClip;
class Text;
class Transform;
class Widget;

// A world-space name label turned to the main camera after every frame.
class UINameplate : public Behaviour {
public:
    Text* NicknameText = nullptr;
    Transform* _cameraTransform = nullptr;

    void SetNickname(const std::string& nickname);
    void Awake() override;
    void LateUpdate() override;
};

// Bobs a widget about where it stood on its first frame.
class UIMove : public Behaviour {
public:
    Widget* target = nullptr;
    float YMove = 0.0f;   // bob height, canvas units
    float Speed = 10.0f;  // radians of phase per second
    Vec3 pos{0.0f};
    float angle = 0.0f;

    void Start() override;
    void Update() override;
};

// Hides every panel of OldUI, then shows every one of NewUI (one in both ends up shown).
class UIChange : public Behaviour {
public:
    std::vector<Widget*> OldUI;
    std::vector<Widget*> NewUI;
    const AudioClip* soundClip = nullptr;  // for the scene's button sound; not played here

    void UIchange();
};

}  // namespace hw
