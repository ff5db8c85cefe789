// Lag compensation on the client that simulates a human character: where its body box was one
// round trip ago (the lagging box a defender's stance is also tested against), boxes scaled by
// the owner's ping, and the smoothed ball-nearby sphere behind the "ball in reach" marker.
//
// Sections: [base sizes] [position history] [ping-scaled boxes] [ball-nearby sphere]
#include <algorithm>

#include "common/AbilityFlags.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/kcc/CharacterController.h"
#include "platform/kcc/KCC.h"
#include "platform/physics/PhysicsScene.h"
#include "player/Player.h"
#include "presentation/BallGFX.h"

namespace hw {

namespace {

constexpr float kHistorySeconds = 1.0f;  // how far back a defender's view can lag
constexpr int kLaggingPingMs = 41;       // from here the lagging box trails the body box
constexpr float kPingScaleFromMs = 50.0f;
constexpr float kPingScaleSpanMs = 250.0f;  // full scaling from 300 ms
constexpr float kLaggingExtraSeconds = 0.02f;

Vec3 LocalScale(const GameObject* box) {
    return box ? box->transform().localScale() : Vec3(1.0f);
}

// The ball-nearby sphere: the ball's speed widens it, a shot charge widens it further.
constexpr float kMinReach = 1.5f, kMaxReach = 5.0f;
constexpr float kFullCharge = 1.5f;  // seconds of hold that double the reach
constexpr float kPredictionFollow = 3.0f;
constexpr float kHighBall = 1.5f;

}  // namespace

// -----------------------------------------------------------------------------[base sizes]
// The template's sizes, which every step scales from (so scaling never compounds).
void Player::SetPlayerhitbox() {
    PlayerHitboxScale = LocalScale(PlayerHitbox);
    BlockingHitboxScale = LocalScale(BlockMiddleHitbox);
    BlockingJumpScale = LocalScale(BlockUpHitbox);
}

// -----------------------------------------------------------------------[position history]
Vec3 Player::GetPastPosition(float delay) const {
    if (positionHistory.empty())
        return PlayerHitbox ? PlayerHitbox->transform().position() : transform().position();
    const float now = static_cast<float>(time().time);
    const auto old = std::find_if(positionHistory.rbegin(), positionHistory.rend(),
                                  [&](const PosRecord& r) { return now - r.time >= delay; });
    return old != positionHistory.rend() ? old->position : positionHistory.front().position;
}

// ----------------------------------------------------------------------[ping-scaled boxes]
void Player::UpdatePlayerHitbox() {
    if (isBot || !PlayerHitbox) return;  // bots play on the master's clock: nothing lags
    const float now = static_cast<float>(time().time);
    const Vec3 body = PlayerHitbox->transform().position();
    positionHistory.push_back({now, body});
    while (now - positionHistory.front().time > kHistorySeconds) positionHistory.pop_front();

    Vec3 bodyScale = PlayerHitboxScale, middle = BlockingHitboxScale, up = BlockingJumpScale;
    Vec3 lagging = body;
    const int ping = playerPing;
    if (ping >= kLaggingPingMs) {
        // A laggy owner is easier to reach and blocks less.
        const float k = math::Clamp01((static_cast<float>(ping) - kPingScaleFromMs) / kPingScaleSpanMs);
        bodyScale *= 1.0f + 0.7f * k;
        middle.x *= 1.0f - 0.4f * k;
        up.x *= 1.0f - 0.6f * k;
        up.z *= 1.0f - 0.6f * k;
        lagging = GetPastPosition(static_cast<float>(ping) / 1000.0f + kLaggingExtraSeconds);
    }
    PlayerHitbox->transform().SetLocalScale(bodyScale);
    if (BlockMiddleHitbox) BlockMiddleHitbox->transform().SetLocalScale(middle);
    if (BlockUpHitbox) BlockUpHitbox->transform().SetLocalScale(up);
    if (LaggingHitbox) {
        LaggingHitbox->transform().SetPosition(lagging);
        LaggingHitbox->transform().SetLocalScale(bodyScale);
    }
}

// ---------------------------------------------------------------------[ball-nearby sphere]
void Player::PredictionCheckUpdate() {
    BallNearby = false;
    Ball* ball = gameManager ? gameManager->currentBall : nullptr;
    if (!ball) return;
    const float follow = math::Clamp01(kPredictionFollow * time().deltaTime);
    const Vec3 ballVelocity = ball->Velocity();
    const float reach =
        math::Clamp(glm::length(ballVelocity) * PredictionBallMovementRadiusMultiplier, kMinReach, kMaxReach);
    const float radiusTarget = reach * (leftClickHoldTimer / kFullCharge + 1.0f);
    smoothedPredictionRadius += (radiusTarget - smoothedPredictionRadius) * follow;
    const CharacterController* cc = kcc ? kcc->controller() : nullptr;
    const Vec3 own = cc ? cc->RealVelocity() : Vec3(0.0f);
    // Lead the sphere where the character goes, and meet the ball where it comes from.
    const Vec3 offsetTarget =
        own * PredictionMovementOffsetMultiplier - ballVelocity * PredictionBallMovementOffsetMultiplier;
    smoothedOffsetBall += (offsetTarget - smoothedOffsetBall) * follow;

    PredictionRadius = smoothedPredictionRadius;
    offsetBall = smoothedOffsetBall;
    if (HasAbility(abilities, AbilityFlags::Playmaker)) {
        PredictionRadius *= 1.2f;
        offsetBall *= 1.1f;
    }
    if (HasAbility(abilities, AbilityFlags::AntiAir) && ball->transform().position().y > kHighBall)
        PredictionRadius *= 1.2f;

    if (ball->curPossesor() || KickCooldownTimer >= 0.0f) return;
    const Vec3 centre = transform().position() + offsetBall;
    for (const OverlapHit& hit : PhysicsSystem::Of(world()).physics().OverlapSphere(
             centre, PredictionRadius, gameManager->ballPredictLayer)) {
        // The ball's visual carries the predict collider; other things on that layer do not count.
        if (BallGFX::BallOf(PhysicsSystem::OwnerOf(hit.userData)) == ball) {
            BallNearby = true;
            return;
        }
    }
}

}  // namespace hw
