#include "player/PlayerInput.h"

#include "common/PrefKeys.h"
#include "platform/Services.h"
#include "platform/engine/GameObject.h"
#include "player/Player.h"

namespace hw {

void PlayerInput::Start() {
    p = GetComponent<Player>();
    Store& store = Services::Of(world()).store();
    sensX = store.GetFloat(keys::SensX, 0.0f);
    sensY = store.GetFloat(keys::SensY, 0.0f);
}

void PlayerInput::ResetInput() {
    const Vec2 delta = _input.LookRotationDelta;
    const Vec2 look = _input.LookRotation;
    _input = GameplayInput{};
    _input.LookRotationDelta = delta;
    _input.LookRotation = look;
}

Vec2 PlayerInput::ClampLookRotation(Vec2 look) {
    look.x = math::Clamp(look.x, -30.0f, 30.0f);
    return look;
}

void PlayerInput::SetLookAt(Vec3 target) {
    const Vec3 d = math::Normalized(target - transform().position());
    const Vec3 euler = math::ToEuler(math::LookRotation(d));
    float pitch = euler.x > 180.0f ? euler.x - 360.0f : euler.x;
    const float yaw = euler.y > 180.0f ? euler.y - 360.0f : euler.y;
    pitch = math::Clamp(pitch, -30.0f, 30.0f);
    _input.LookRotation = Vec2(pitch, yaw);
}

}  // namespace hw
