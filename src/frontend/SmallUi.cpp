/*
 * Three small behaviours that act on widgets handed to them, each passing over a pointer that is
 * null.
 */
#include "frontend/SmallUi.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

namespace hw {

void UINameplate::SetNickname(const std::string& nickname) {
    if (NicknameText) NicknameText->text = nickname;
}

void UINameplate::Awake() {
    if (GameObject* cam = world().Find("MainCamera")) _cameraTransform = &cam->transform();
    SetNickname("");
}

void UINameplate::LateUpdate() {
    if (_cameraTransform) transform().SetRotation(_cameraTransform->rotation());
}

void UIMove::Start() {
    if (target) pos = Vec3(target->rect.anchoredPosition, 0.0f);
}

void UIMove::Update() {
    angle += time().deltaTime * Speed;
    // Measured from the stored pos, not from the last frame, so the bob can't drift: with YMove 5
    // the widget stays within 5 units of its start.
    if (target) target->rect.anchoredPosition = Vec2(pos.x, pos.y + std::sin(angle) * YMove);
}

void UIChange::UIchange() {
    for (Widget* w : OldUI)
        if (w) w->SetActive(false);
    for (Widget* w : NewUI)
        if (w) w->SetActive(true);
}

}  // namespace hw
