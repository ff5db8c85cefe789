// The skill shots and the back pass. Each shot starts by setting the character's timers, playing
// its animation and drawing its aim error, and releases by name a fixed time later: a throw at a
// fixed angle, capped in speed, only if the character still holds the ball by then.
//
// Sections: [helpers] [aim error] [fadeaway] [pump fake] [roll] [float] [hook] [back pass]
#include <algorithm>
#include <cmath>

#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/render/MeshRenderer.h"
#include "player/HandAnchor.h"
#include "player/Player.h"
#include "skills/SkillPlayer.h"

namespace hw {

namespace {

// --------------------------------------------------------------------------------[helpers]
struct ShotKind {
    float release;  // seconds from the start to the throw
    float angle;    // launch elevation, degrees
    float cap;      // top launch speed
};
constexpr ShotKind kFadeaway{0.5f, 50.0f, 21.0f};
constexpr ShotKind kPumpFake{0.4f, 65.0f, 19.0f};
constexpr ShotKind kRoll{0.3f, 70.0f, 20.0f};
constexpr ShotKind kFloat{0.3f, 60.0f, 20.0f};
constexpr ShotKind kHook{11.0f / 30.0f, 60.0f, 18.0f};
constexpr float kAimError = 3.0f;
constexpr float kHookError = 1.5f;

Vec3 NormalizedOrZero(Vec3 v) {
    const float len = glm::length(v);
    return len > 0.00001f ? v / len : Vec3(0.0f);
}

Vec3 Flat(Vec3 v) {
    return Vec3(v.x, 0.0f, v.z);
}

Vec3 CameraForward(const Player& p) {
    return p.cam ? p.cam->transform().forward() : p.transform().forward();
}

Ball* BallOf(const Player& p) {
    return p.gameManager ? p.gameManager->currentBall : nullptr;
}

void GuardBall(const Player& p, float seconds) {
    if (Ball* ball = BallOf(p)) ball->IframesTackleBallHolder = seconds;
}

// Where the shot leaves from: the held ball itself (the launch starts it there), so the arc
// really ends where it is aimed.
Vec3 HandPoint(const Player& p) {
    if (const Ball* ball = BallOf(p); ball && ball->curPossesor() == &p) return ball->transform().position();
    return p.ballRefPos ? HandAnchor::PositionOf(*p.ballRefPos) : p.transform().position();
}

Vec3 ToHoop(const Player& p) {
    const Transform* hoop = p.GetTargetHoop();
    return hoop ? NormalizedOrZero(hoop->position() - p.transform().position()) : Vec3(0.0f);
}

// The shot's timers, shared by every skill shot.
void LockForShot(Player& p, float action) {
    p.KickCooldownTimer = 0.5f;
    p.ActionTimer = action;
    p.tackleStanceCD = 0.8f;
}

// Three independent draws in [-spread, spread], x then y then z.
Vec3 Spread(Random& random, float spread) {
    const float x = random.Range(-spread, spread);
    const float y = random.Range(-spread, spread);
    const float z = random.Range(-spread, spread);
    return Vec3(x, y, z);
}

// The throw at `angle` from the hand to `target`; a point no such arc reaches throws nothing.
std::optional<Vec3> Arc(const Player& p, Vec3 target, float angle) {
    const float g = PhysicsSystem::Of(p.world()).physics().Gravity().y;
    return math::BallisticVelocity(HandPoint(p), target, angle, g);
}

// The common end of every release: shortened to the cap, the direction kept.
void Release(Player& p, Vec3 launch, float cap) {
    const float len = glm::length(launch);
    const Vec3 dir = len > 0.00001f ? launch / len : Vec3(0.0f);
    p.ShootBallCurve(nullptr, dir * std::min(len, cap), Vec3(0.0f), 0, {}, 0.0f, false);
}

}  // namespace

// ------------------------------------------------------------------------------[aim error]
void SkillPlayer::GetInaccuracy(Vec3 dir, float inaccuracy) {
    randomOffset = Vec3(0.0f);
    if (!player) return;
    // The look is judged from the camera over the shoulder: a crosshair on the hoop is straight at it.
    const Transform* hoop = player->GetTargetHoop();
    const Vec3 eye = player->cam ? player->cam->transform().position() : player->transform().position();
    const Vec3 toHoop = hoop ? Flat(NormalizedOrZero(hoop->position() - eye)) : Vec3(0.0f);
    const Vec3 look = Flat(dir);
    const bool degenerate = glm::length(toHoop) <= 0.00001f || glm::length(look) <= 0.00001f;
    const float angle = degenerate ? 0.0f : math::Angle(toHoop, look);
    randomOffset = Spread(random(), std::sin(glm::radians(angle)) * inaccuracy);
}

// -------------------------------------------------------------------------------[fadeaway]
// A jump back and a shot at the crosshair, or along the camera at the hoop's distance.
void SkillPlayer::ShootFadeaway() {
    if (!player) return;
    Player& p = *player;
    UseSkill();
    const Vec3 forward = CameraForward(p);
    LockForShot(p, 0.5f);
    p.LookAtCamTimer = 0.5f;
    p.SetDirLookTimer = 0.8f;
    p.lookDirSet = forward;
    p._moveVelocity = forward * -15.0f;
    p.DragDribbleTimer = 0.5f;
    p.PlayAnimation("AS_Shot_FadeAway", 0.1f);
    Invoke(&SkillPlayer::ShootFadeDelay, kFadeaway.release);
    tempPos = Vec3(0.0f);
    p.ShotRay(tempPos);
}

void SkillPlayer::ShootFadeDelay() {
    if (!player || !player->HoldsBall()) return;
    Player& p = *player;
    const Transform* hoop = p.GetTargetHoop();
    if (!hoop) return;
    const Vec3 projected = p.GetProjectedHoopPos(hoop->position());
    auto v = Arc(p, tempPos == Vec3(0.0f) ? projected : tempPos, kFadeaway.angle);
    if (!v) v = Arc(p, projected, kFadeaway.angle);  // a crosshair point above the arc
    if (!v) return log().Warning("Fadeaway dropped: the hoop cannot be reached from here");
    Release(p, *v, kFadeaway.cap);
}

// ------------------------------------------------------------------------------[pump fake]
// A fake up, then the real shot: at the crosshair exactly, or at the hoop with an aim error.
void SkillPlayer::ShootPumpFake() {
    if (!player) return;
    Player& p = *player;
    UseSkill();
    GuardBall(p, 0.3f);
    LockForShot(p, 0.5f);
    p.DragDribbleTimer = 0.5f;
    p.PlayAnimation("AS_Shot_PumpFake", 0.1f);
    Invoke(&SkillPlayer::PumpFakeDelay, kPumpFake.release);
    p.lookDirSet = ToHoop(p);
    p.SetDirLookTimer = 0.5f;
    tempPos = Vec3(0.0f);
    p.ShotRay(tempPos);
    GetInaccuracy(NormalizedOrZero(CameraForward(p)), kAimError);
}

void SkillPlayer::PumpFakeDelay() {
    if (!player || !player->HoldsBall()) return;
    Player& p = *player;
    const Transform* hoop = p.GetTargetHoop();
    if (!hoop) return;
    const Vec3 projected = p.GetProjectedHoopPos(hoop->position());
    std::optional<Vec3> v;
    if (tempPos != Vec3(0.0f)) v = Arc(p, tempPos, kPumpFake.angle);
    if (!v) {
        v = Arc(p, projected, kPumpFake.angle);
        if (v) *v += randomOffset;
    }
    if (!v) return log().Warning("Pump fake dropped: the hoop cannot be reached from here");
    Release(p, *v, kPumpFake.cap);
}

// -----------------------------------------------------------------------------------[roll]
// A step in and a high finger roll at the hoop.
void SkillPlayer::ShotRoll() {
    if (!player) return;
    Player& p = *player;
    UseSkill();
    LockForShot(p, 0.6f);
    GuardBall(p, 0.5f);
    p._moveVelocity = CameraForward(p) * 10.0f;
    p.DragDribbleTimer = 0.5f;
    p.PlayAnimation("AS_Shot_Roll", 0.1f);
    Invoke(&SkillPlayer::ShootRollDelay, kRoll.release);
    GetInaccuracy(NormalizedOrZero(CameraForward(p)), kAimError);
}

void SkillPlayer::ShootRollDelay() {
    if (!player || !player->HoldsBall()) return;
    const Transform* hoop = player->GetTargetHoop();
    if (!hoop) return;
    const auto v = Arc(*player, hoop->position(), kRoll.angle);
    if (!v) return log().Warning("Roll dropped: the hoop cannot be reached from here");
    Release(*player, *v + randomOffset, kRoll.cap);
}

// ----------------------------------------------------------------------------------[float]
// Every plain style's close shot: face the hoop and float it in.
void SkillPlayer::ShotFloat() {
    if (!player) return;
    Player& p = *player;
    UseSkill();
    LockForShot(p, 0.6f);
    GuardBall(p, 0.5f);
    p.lookDirSet = ToHoop(p);
    p.SetDirLookTimer = 0.5f;
    p.DragDribbleTimer = 0.5f;
    p.PlayAnimation("ShotFloat", 0.1f);
    Invoke(&SkillPlayer::ShotFloatDelay, kFloat.release);
    GetInaccuracy(NormalizedOrZero(CameraForward(p)), kAimError);
}

void SkillPlayer::ShotFloatDelay() {
    if (!player || !player->HoldsBall()) return;
    const Transform* hoop = player->GetTargetHoop();
    if (!hoop) return;
    const auto v = Arc(*player, hoop->position(), kFloat.angle);
    if (!v) return log().Warning("Float dropped: the hoop cannot be reached from here");
    Release(*player, *v + randomOffset, kFloat.cap);
}

// -----------------------------------------------------------------------------------[hook]
// A hook is true side-on to the hoop and errs most squared up to it.
void SkillPlayer::Shot_Hook() {
    if (!player) return;
    Player& p = *player;
    UseSkill();
    GuardBall(p, 0.5f);
    LockForShot(p, 0.6f);
    p.DragDribbleTimer = 0.5f;
    p.PlayAnimation("AS_Shot_Hook", 0.1f);
    Invoke(&SkillPlayer::Shot_HookDelay, kHook.release);
}

void SkillPlayer::Shot_HookDelay() {
    if (!player || !player->HoldsBall()) return;
    Player& p = *player;
    const Transform* hoop = p.GetTargetHoop();
    if (!hoop) return;
    auto v = Arc(p, hoop->position(), kHook.angle);
    if (!v) return log().Warning("Hook dropped: the hoop cannot be reached from here");
    const Vec3 toHoop = Flat(ToHoop(p));
    const Transform& body = p.playerGFX ? p.playerGFX->transform() : p.transform();
    const Vec3 right = Flat(body.right());
    const bool degenerate = glm::length(toHoop) <= 0.00001f || glm::length(right) <= 0.00001f;
    const float angle = degenerate ? 0.0f : math::Angle(toHoop, right);
    *v += Spread(random(), std::sin(glm::radians(angle)) * kHookError);
    Release(p, *v, kHook.cap);
}

// ------------------------------------------------------------------------------[back pass]
// A pass behind the back, 20 ahead along the camera, homing on the team-mate found there.
void SkillPlayer::BackPass(bool Left) {
    if (!player) return;
    Player& p = *player;
    const Vec3 f = NormalizedOrZero(Flat(CameraForward(p)));
    Player* target = DetectPlayerFunc();
    GuardBall(p, 0.5f);
    p.KickCooldownTimer = 0.3f;
    p.ActionTimer = 0.3f;
    p.tackleStanceCD = 0.5f;
    const Vec3 model = p.playerGFX ? p.playerGFX->transform().position() : p.transform().position();
    const Vec3 aim = model + f * 20.0f + Vec3(0.0f, 0.5f, 0.0f);
    const Vec3 d = NormalizedOrZero(aim - p.transform().position());
    p.PlayAnimation(Left ? "AS_BackPassToLeft" : "AS_BackPassToRight", 0.0f);
    float pitch = p.camHolder ? p.camHolder->transform().localEulerAngles().x : 0.0f;
    if (pitch > 180.0f) pitch -= 360.0f;
    const Vec3 up(0.0f, 1.0f, 0.0f);
    Vec3 v = d * 30.0f + up * 5.0f;
    if (pitch < -15.0f)
        v = d * 30.0f + up * 10.0f;  // looking up lobs it
    else if (pitch > 20.0f)
        v = v * 0.9f - up * 5.0f;  // looking down keeps it low
    else
        v *= 1.1f;
    if (target) {
        if (Ball* ball = BallOf(p)) {
            ball->TargetPos = target;
            ball->TargetPosForce = 15.0f;
        }
    }
    p.ShootBallCurve(p.ballRefPos, v, Vec3(0.0f), 1, {}, 0.1f, true);
}

}  // namespace hw
