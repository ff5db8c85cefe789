// The tick's input handling and the frame's countdown of the action timers.
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/engine/World.h"
#include "platform/kcc/CharacterController.h"
#include "platform/kcc/KCC.h"
#include "player/Player.h"
#include "skills/SkillPlayer.h"

namespace hw {

// For now only the running part: gravity, the stick turned by the look yaw, run blending, move.
void Player::ProcessInput(const GameplayInput& input) {
    if (!kcc || !kcc->controller()) return;
    const float dt = world().time().fixedDeltaTime;
    CharacterController& cc = *kcc->controller();
    cc.SetGravity(Vec3(0.0f, cc.RealVelocity().y < 0.0f ? -DownGravity : -UpGravity, 0.0f));
    const Vec3 stick(input.MoveDirection.x, 0.0f, input.MoveDirection.y);
    moveDirection = isBot ? stick : math::AngleAxis(input.LookRotation.y, Vec3(0, 1, 0)) * stick;
    const float t = math::Clamp(GroundAcceleration * dt, 0.0f, 1.0f);
    _moveVelocity += (moveDirection * SprintSpeed - _moveVelocity) * t;
    const auto ground = cc.ProjectOnGround(_moveVelocity);
    if (ground.projected) _moveVelocity = ground.velocity;
    kcc->Move(_moveVelocity, 0.0f, dt);
}

void Player::LookatcamCurrent(float setdirTime, Vec3 dir) {
    SetDirLookTimer = setdirTime;
    lookDirSet = Vec3(dir.x, 0.0f, dir.z);
}

void Player::CountDownTimers(float dt) {
    const bool quickHands = skill && (skill->currentStyle == SkillStyle::AngkleBreaker ||
                                      skill->currentStyle == SkillStyle::Trickster);
    for (float* timer :
         {&sideDashTimer, &fakeoutCD, &delayTemp, &SlightControlTimer, &isSlideDragTimer, &LookAtCamTimer,
          &LeftClickCooldown, &SetDirLookTimer, &ActionTimer, &KickCooldownTimer, &PassSuccessTimer,
          &isPassDragTimer, &GKReturnCooldown, &GKTeleportMovementDebuff, &OneTwoTimer, &PerfectPassTimer,
          &StartMovementDebuff, &DragDribbleTimer})
        *timer -= dt;
    dribbleCooldown -= quickHands ? 1.3f * dt : dt;
    timeDelayOffset += dt;
}

}  // namespace hw
