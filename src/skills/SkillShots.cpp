// The float: every plain style's close shot. A short jump that faces the hoop and releases a
// high, soft shot 0.3 s later, with an aim error that grows as the camera looks away from the
// hoop.
#include <algorithm>
#include <cmath>

#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/physics/PhysicsScene.h"
#include "player/Player.h"
#include "skills/SkillPlayer.h"

namespace hw {

namespace {

constexpr float kFloatRelease = 0.3f;
constexpr float kFloatAngle = 60.0f;
constexpr float kFloatMaxSpeed = 20.0f;
constexpr float kFloatInaccuracy = 3.0f;

Vec3 CameraForward(const Player& p) {
    return p.cam ? p.cam->transform().forward() : p.transform().forward();
}

Vec3 CameraRight(const Player& p) {
    return p.cam ? p.cam->transform().right() : p.transform().right();
}

// The error's spread: none looking straight at the hoop, `inaccuracy` per axis side-on. The look
// is judged from the camera, over the shoulder: a crosshair on the hoop is straight at it.
Vec3 AimError(const Player& p, Vec3 dir, float inaccuracy, Random& random) {
    const Transform* hoop = p.GetTargetHoop();
    if (!hoop) return Vec3(0.0f);
    const Vec3 eye = p.cam ? p.cam->transform().position() : p.transform().position();
    const Vec3 toHoop = math::Normalized(hoop->position() - eye);
    const float angle = math::Angle(Vec3(toHoop.x, 0.0f, toHoop.z), Vec3(dir.x, 0.0f, dir.z));
    const float spread = std::sin(glm::radians(angle)) * inaccuracy;
    const float x = random.Range(-spread, spread);
    const float y = random.Range(-spread, spread);
    const float z = random.Range(-spread, spread);
    return Vec3(x, y, z);
}

}  // namespace

void SkillPlayer::ShotFloat() {
    if (!player) return;
    Player& p = *player;
    camIniDir = CameraForward(p);  // the move commits: keep the camera it started with
    camRightDir = CameraRight(p);
    p.KickCooldownTimer = 0.5f;
    p.ActionTimer = 0.6f;
    p.tackleStanceCD = 0.8f;
    if (Ball* ball = p.gameManager ? p.gameManager->currentBall : nullptr)
        ball->IframesTackleBallHolder = 0.5f;
    if (const Transform* hoop = p.GetTargetHoop()) {
        p.lookDirSet = math::Normalized(hoop->position() - p.transform().position());
        p.SetDirLookTimer = 0.5f;
    }
    p.DragDribbleTimer = 0.5f;
    p.PlayAnimation("ShotFloat", 0.1f);
    Invoke(&SkillPlayer::ShotFloatDelay, kFloatRelease);
    randomOffset = AimError(p, math::Normalized(CameraForward(p)), kFloatInaccuracy, random());
}

void SkillPlayer::ShotFloatDelay() {
    if (!player || !player->HoldsBall()) return;
    Player& p = *player;
    const Transform* hoop = p.GetTargetHoop();
    if (!hoop) return;
    // Aimed from where the ball leaves (the hand it sits in), so the arc really ends in the hoop.
    const Ball* ball = p.gameManager ? p.gameManager->currentBall : nullptr;
    const Vec3 start = ball ? ball->transform().position()
                            : p.ballRefPos ? p.ballRefPos->transform().position() : p.transform().position();
    const float g = PhysicsSystem::Of(world()).physics().Gravity().y;
    const auto v = math::BallisticVelocity(start, hoop->position(), kFloatAngle, g);
    if (!v) return log().Warning("Float dropped: the hoop cannot be reached from here");
    const Vec3 launch = *v + randomOffset;
    const float speed = glm::length(launch) > 0.00001f ? std::min(glm::length(launch), kFloatMaxSpeed) : 0.0f;
    p.ShootBallCurve(nullptr, math::Normalized(launch) * speed, Vec3(0.0f), 0, {}, 0.0f, false);
}

}  // namespace hw
