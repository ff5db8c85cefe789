// The tick's input handling, facing and running, the frame's countdown of the action timers and
// the once-a-second state line of a simulated character.
//
// Sections: [input handling] [actions] [running] [facing] [timers] [state report]
#include "frontend/Options.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/kcc/CharacterController.h"
#include "platform/kcc/KCC.h"
#include "player/Facing.h"
#include "player/Player.h"
#include "player/PlayerInput.h"
#include "player/RootMotionHandler.h"
#include "skills/SkillPlayer.h"

namespace hw {

// ---------------------------------------------------------------------------[input handling]
// One tick of the simulating client: every gate in its fixed order, then facing and the move.
void Player::ProcessInput(const GameplayInput& input) {
    if (IsGameEndCam) return;  // the end screen holds everyone still
    if (!kcc || !kcc->controller()) return;
    const float dt = NetworkRunner::DeltaTime();
    CharacterController& cc = *kcc->controller();
    cc.SetGravity(Vec3(0.0f, cc.RealVelocity().y < 0.0f ? -DownGravity : -UpGravity, 0.0f));

    const Vec3 lastDirection = moveDirection;  // the fake shot needs a character already moving
    const Vec3 stick(input.MoveDirection.x, 0.0f, input.MoveDirection.y);
    moveDirection = isBot ? stick : math::AngleAxis(input.LookRotation.y, math::kUp) * stick;

    ChargeShot(input, dt);
    FakeShot(input, lastDirection);
    if (input.LeftClickUp) {
        ShootBallLeftClick();
        leftClickHoldTimer = 0.0f;
    }
    const RunPace pace = PaceNow();
    TryActions(input);
    Face(dt);
    Run(input, pace, dt);
}

// The charge grows only while nothing else is going on; the HUD's bar shows a copy.
void Player::ChargeShot(const GameplayInput& input, float dt) {
    if (!input.LeftClick || ActionTimer >= 0.0f || LeftClickCooldown >= 0.0f || KickCooldownTimer >= 0.0f ||
        Celebrating)
        return;
    leftClickHoldTimer += (HasAbility(abilities, AbilityFlags::Quickshot) ? 3.0f : 2.0f) * dt;
    currentTimer = leftClickHoldTimer;
}

// A charge let go in a narrow band while running becomes a dribble move instead of a shot.
void Player::FakeShot(const GameplayInput& input, Vec3 lastDirection) {
    if (!HasAbility(abilities, AbilityFlags::Fakeout)) return;
    if (fakeoutCD >= 0.0f || IsZero(lastDirection) || dribbleCooldown >= 0.0f) return;
    if (leftClickHoldTimer <= 1.5f || leftClickHoldTimer >= 1.6f || !HoldsBall()) return;
    leftClickHoldTimer = 0.0f;
    fakeoutCD = 4.0f;
    LeftClickCooldown = 1.0f;  // the release later in this tick finds the shot cooling down
    KickCooldownTimer = 0.5f;
    Dribble(input);
}

// ----------------------------------------------------------------------------------[actions]
bool Player::Free() const {
    return ActionTimer < 0.0f && !Celebrating;
}

bool Player::OpponentHoldsBall() const {
    Ball* ball = gameManager ? gameManager->currentBall : nullptr;
    const Player* holder = ball ? ball->curPossesor() : nullptr;
    return holder && holder->TeamID.Get() != TeamID.Get();
}

// Every check reads the same record; each one asks again whether the character is free or holds
// the ball, since an earlier action may have changed that.
void Player::TryActions(const GameplayInput& input) {
    const SkillStyle style = skill ? skill->currentStyle : SkillStyle::None;
    const bool up = input.RightClickUp;
    if (TackleStance.Get() && up && !Celebrating) TackleDash(input, true);
    if (input.SpaceHold && up && Free()) {
        if (playerInput) playerInput->rclickUptimer = 0.0f;
        if (skill) style == SkillStyle::Phantom ? skill->Blink() : skill->Dash();
    }
    if (input.XHold && up && Free()) {
        if (playerInput) playerInput->rclickUptimer = 0.0f;
        if (skill && (style == SkillStyle::Fakeout || style == SkillStyle::Trickster)) skill->Fakeout();
    }
    if (input.XHold && up && !Celebrating && skill && style == SkillStyle::Zone) skill->OpenZone();
    if (HoldsBall() && kcc->controller()->IsGrounded() && up && KickCooldownTimer < 0.0f &&
        dribbleCooldown < 0.0f)
        Dribble(input);
    if (up) leftClickHoldTimer = 0.0f;  // a right click cancels a shot charge
    if (input.Shift && !HoldsBall() && !Celebrating && dribbleCooldown < 0.0f) Tackle(input);
    if (isBot && input.Shift && Free() && HoldsBall()) ShootBallPass(input, false);
    const bool pass = Options::Desktop(world()) ? input.FPress || input.MiddleUp : input.Shift;
    if (pass && Free() && HoldsBall()) ShootBallPass(input, true);
}

// ----------------------------------------------------------------------------------[running]
Player::RunPace Player::PaceNow() {
    RunPace pace{HoldsBall() ? SprintSpeedBall : SprintSpeed, GroundAcceleration};
    if (inZone) pace = {SprintSpeed * 1.4f, GroundAcceleration * 2.0f};  // the zone beats the ball
    if (skill && skill->currentStyle == SkillStyle::Phantom) pace.speed *= 1.1f;
    if (isBot && OpponentHoldsBall()) pace.speed *= 1.3f;  // bots chase a holder harder
    if (GKTeleportMovementDebuff > 0.0f) pace.speed = 0.0f;
    if (StartMovementDebuff > 0.0f) {  // after a restart nobody runs on, not even with momentum
        pace.speed = 0.0f;
        _moveVelocity = Vec3(0.0f);
    }
    Stamina = math::Clamp(Stamina, 0.0f, 100.0f);
    return pace;
}

// Blending towards the stick, the brakes, the ground, celebrations and slight control, then
// the move itself; there is no jump.
void Player::Run(const GameplayInput& input, RunPace pace, float dt) {
    CharacterController& cc = *kcc->controller();
    // During the action lock the velocity the action set carries on.
    if (ActionTimer < 0.0f)
        _moveVelocity = math::Lerp(_moveVelocity, moveDirection * pace.speed, pace.acceleration * dt);
    if (DragDribbleTimer > 0.0f) _moveVelocity = math::Lerp(_moveVelocity, Vec3(0.0f), drag_DribbleDrag * dt);
    if (const auto ground = cc.ProjectOnGround(_moveVelocity); ground.projected)
        _moveVelocity = ground.velocity;
    if (Celebrating) _moveVelocity = CelebrateSpeed * (RM ? RM->posdelta : Vec3(0.0f));
    if (isSlideDragTimer > 0.0f) _moveVelocity = math::Lerp(_moveVelocity, Vec3(0.0f), 5.0f * dt);
    if (isPassDragTimer > 0.0f) _moveVelocity = math::Lerp(_moveVelocity, Vec3(0.0f), 4.0f * dt);
    if (SlightControlTimer > 0.0f) SlightControl(input, pace, dt);
    kcc->Move(_moveVelocity, 0.0f, dt);
}

// Dashes and the tackle stance: the raw stick steers relative to the body, not the camera.
void Player::SlightControl(const GameplayInput& input, RunPace pace, float dt) {
    const SkillStyle style = skill ? skill->currentStyle : SkillStyle::None;
    float strength = TackleSlightControl * (style == SkillStyle::Anchor ? 1.1f : 1.0f);
    if (inZone) strength = TackleSlightControl * 1.4f;
    const Transform& body = anim ? anim->transform() : transform();
    const Vec3 target =
        (body.right() * input.MoveDirection.x + body.forward() * input.MoveDirection.y) * strength * 12.0f;
    _moveVelocity = math::Lerp(_moveVelocity, target, pace.acceleration * dt);
}

// -----------------------------------------------------------------------------------[facing]
// The first case that applies: towards the camera, a forced direction, or the way it runs. Every
// one is level, so the body only ever turns about the vertical.
void Player::Face(float dt) {
    CharacterController& cc = *kcc->controller();
    Vec3 along(0.0f);
    float rate = 0.0f;
    if (LookAtCamTimer > 0.0f) {
        if (cam) along = cam->transform().forward();
        along.y = 0.0f;
        rate = 10.0f * dt;
    } else if (SetDirLookTimer > 0.0f) {
        along = lookDirSet;
        rate = 20.0f * dt;
    } else {
        const Vec3 v = cc.RealVelocity();
        const Vec3 flat(v.x, 0.0f, v.z);
        if (glm::length(moveDirection) > 0.1f && glm::length(flat) > 2.0f) along = flat;
        rate = RotationSpeed * dt;
    }
    if (IsZero(along)) return;
    kcc->SetLookRotation(0.0f, facing::TurnTowards(cc.Yaw(), along, rate));
}

void Player::LookatcamCurrent(float setdirTime, Vec3 dir) {
    SetDirLookTimer = setdirTime;
    lookDirSet = Vec3(dir.x, 0.0f, dir.z);
}

// -----------------------------------------------------------------------------------[timers]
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

// -----------------------------------------------------------------------------[state report]
// A `player_state` line each simulated second for every character this client simulates.
void Player::ReportState() {
    if (!IsSpawned() || !HasStateAuthority()) return;
    const PlayerRef owner =
        Object()->InputAuthority().IsValid() ? Object()->InputAuthority() : Object()->StateAuthority();
    const Vec3 at = transform().position();
    Services::Of(world())
        .events()
        .Make(time().time, "player_state")
        .Add("player", static_cast<std::int64_t>(owner.raw))
        .Add("nickname", Nickname.Get())
        .Add("team", ToString(TeamID.Get()))
        .Add("x", at.x)
        .Add("y", at.y)
        .Add("z", at.z)
        .Add("holding", HoldsBall())
        .Emit();
}

}  // namespace hw
