// Pick-up, pass credit and the dribble moves.
//
// Sections: [helpers] [pick-up] [pass credit] [dribble] [who holds it]
#include <algorithm>

#include "match/AuthorityHandler.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/kcc/CharacterController.h"
#include "platform/kcc/KCC.h"
#include "platform/physics/PhysicsScene.h"
#include "player/CameraShake.h"
#include "player/Player.h"
#include "profile/CustomizationManager.h"
#include "skills/SkillPlayer.h"

namespace hw {

namespace {

// -------------------------------------------------------------------------------[helpers]
constexpr float kLooseReach = 1.5f;  // any loose ball
constexpr float kPassReach = 4.0f;   // a team-mate's pass in flight
constexpr float kOneTwoReach = 5.0f;
constexpr float kPerfectPassReach = 6.0f;
constexpr float kControlFactor = 1.5f;
constexpr float kReachLift = 1.0f;          // the reach sphere sits at chest height
constexpr float kCatchSpeed = 2.0f;         // slower balls are taken without a catch
constexpr float kOtherHolderGrace = 0.2f;   // after another client takes the ball
constexpr float kBlockGrace = 0.3f;         // no block right after another client takes it
constexpr float kOwnHoldGrace = 0.5f;       // the thrower cannot re-catch its own shot at once
constexpr float kPickUpCooldown = 0.2f;     // between two pick-up attempts
constexpr float kBackDribbleFinish = 0.8f;  // seconds a back-dribble keeps its drag flag
constexpr int kPassCredit = 100;

Ball* BallOf(const GameManager* gm) {
    return gm ? gm->currentBall : nullptr;
}

bool SameSide(const Player& a, const Player& b) {
    return a.TeamID.Get() == b.TeamID.Get();
}

// The query finds colliders; only those of the ball itself (or of an object under it) count.
bool BelongsTo(const OverlapHit& hit, const Ball& ball) {
    const GameObject* owner = PhysicsSystem::OwnerOf(hit.userData);
    return owner && owner->GetComponentInParent<Ball>() == &ball;
}

Vec3 LookDirection(const Player& p) {
    if (p.kcc && p.kcc->controller()) return p.kcc->controller()->LookDirection();
    return p.transform().forward();
}

// Someone else just took the ball's authority: give them time to announce the new holder.
void WatchAuthority(Player& p, Ball& ball) {
    const PlayerRef authority = ball.Object()->StateAuthority();
    if (authority == p.curBallStateAuthority) return;
    p.curBallStateAuthority = authority;
    if (p.Runner() && authority == p.Runner()->LocalPlayer()) return;
    p.log().Info("Changed possesor");
    ball.IFramesPossess = kOtherHolderGrace;
    ball.IframesBlockClientSided = kBlockGrace;
}

// The grace runs out by the tick of this client's own human character only, so it lasts as long
// on the master client with its bots as anywhere else.
void KeepGrace(const Player& p, Ball& ball) {
    const Player* holder = ball.curPossesor();
    if (holder && holder != &p) {
        ball.IFramesPossess = std::max(ball.IFramesPossess, kOtherHolderGrace);
    } else if (holder == &p) {
        ball.IFramesPossess = kOwnHoldGrace;
    } else if (!p.isBot && p.gameManager->localPlayer.get() == &p) {
        ball.IFramesPossess -= NetworkRunner::DeltaTime();
    }
    if (p.OneTwoTimer > 0.0f) ball.IFramesPossess = -1.0f;
}

bool MayPickUp(const Player& p, const Ball& ball) {
    return !ball.curPossesor() && p.KickCooldownTimer < 0.0f && p.ActionTimer < 0.0f &&
           ball.IFramesPossess < 0.0f && !ball.IsIframe;
}

float PickUpReach(const Player& p, const Ball& ball) {
    float reach = kLooseReach;
    const Player* last = ball.lastPossesedByClientSide.get();
    if (last && last != &p && SameSide(*last, p) && ball.IsPass) reach = kPassReach;
    if (p.PerfectPassTimer > 0.0f) return kPerfectPassReach;
    if (p.OneTwoTimer > 0.0f) return kOneTwoReach;
    if (HasAbility(p.abilities, AbilityFlags::Control)) return reach * kControlFactor;
    return reach;
}

}  // namespace

// -------------------------------------------------------------------------------[pick-up]
void Player::BallPossessNetworkUpdate() {
    Ball* ball = BallOf(gameManager);
    if (!ball || !ball->Object() || !ball->authorityHandler) return;
    WatchAuthority(*this, *ball);
    KeepGrace(*this, *ball);
    if (!MayPickUp(*this, *ball)) return;
    const Vec3 centre = transform().position() + Vec3(0.0f, kReachLift, 0.0f);
    const auto hits = PhysicsSystem::Of(world()).physics().OverlapSphere(centre, PickUpReach(*this, *ball),
                                                                         gameManager->ballLayer);
    for (const OverlapHit& hit : hits) {
        if (!BelongsTo(hit, *ball)) continue;
        const float speed = glm::length(ball->vel);
        if (speed > kCatchSpeed) CatchBall(ball->vel / speed);
        KickCooldownTimer = kPickUpCooldown;
        // Own the ball first, then announce the new holder to everyone.
        Ref<Player> self(this);
        Ref<Ball> target(ball);
        ball->authorityHandler->RequestAuthority(false, [self, target] {
            Player* p = self.get();
            Ball* b = target.get();
            if (p && b && p->Object()) b->Rpc_ChangePossesorToAll(p->Object());
        });
    }
}

// A fast ball is caught with the hand on the side it comes from.
void Player::CatchBall(Vec3 ballDir) {
    if (camShake) camShake->shaker.ShakeOnce(1.0f, 4.0f, 0.0f, 0.5f);
    const Vec3 l = LookDirection(*this);
    PlayAnimation(ballDir.z * l.x - ballDir.x * l.z > 0.0f ? "CatchR" : "CatchL", 0.05f);
}

// ---------------------------------------------------------------------------[pass credit]
// Whichever of this client's characters runs first in the step credits the passer, so the
// credit does not hang on the order in which passer and receiver run.
void Player::PassCheck() {
    Ball* ball = BallOf(gameManager);
    Player* holder = ball ? ball->curPossesor() : nullptr;
    if (!holder) return;
    Player* passer = ball->lastPossesedByClientSide.get();
    if (holder == passer) return;
    ball->lastPossesedByClientSide = holder;
    if (!passer || !SameSide(*passer, *holder) || !passer->IsSpawned() || !passer->HasStateAuthority())
        return;
    passer->score = passer->score.Get() + kPassCredit;
    passer->PassSuccessTimer = 10.0f;
    if (gameManager) gameManager->Notification("PASS +100", 1.0f, passer);
    if (passer->isBot) return;
    if (CustomizationManager* profile = CustomizationManager::Instance(world())) profile->AddPass();
}

// -------------------------------------------------------------------------------[dribble]
void Player::Dribble(const GameplayInput& input) {
    if (!HoldsBall()) return;
    leftClickHoldTimer = 0.0f;
    if (skill && skill->currentStyle == SkillStyle::AngkleBreaker) skill->AngkleBreak();
    const float s = speedDribbleDrag * 0.7f;
    const Vec3 r = cam ? cam->transform().right() : transform().right();
    const Vec3 f = cam ? cam->transform().forward() : transform().forward();
    Vec3 velocity(0.0f);
    if (input.EHold || input.QHold) {
        dribbleCooldown = 1.0f;
        ActionTimer = 0.3f;
        LookAtCamTimer = 0.5f;
        DragDribbleTimer = 0.3f;
        const float side = input.EHold ? 1.0f : -1.0f;  // E spins right, Q left
        PlayAnimation(input.EHold ? "SpinR" : "SpinL", 0.1f);
        velocity = Vec3(s * f.x + side * s * r.x, 0.0f, s * f.z + side * s * r.z);
    } else if (input.SpaceHold || input.XHold) {
        return;
    } else {
        // Back-dribble to the other hand.
        dribbleCooldown = 0.5f;
        LookAtCamTimer = 0.5f;
        ActionTimer = 0.1f;
        DragDribbleTimer = 0.3f;
        CancelInvoke(&Player::DribbleFinish);
        Invoke(&Player::DribbleFinish, kBackDribbleFinish);
        if (leftHolding) {
            DragRight = true;
            PlayAnimation("BackDribbleR", 0.1f);
            velocity = math::Normalized(s * r);
        } else {
            DragLeft = true;
            PlayAnimation("BackDribbleL", 0.1f);
            velocity = math::Normalized(-s * r);
        }
    }
    _moveVelocity = velocity;
}

void Player::DribbleFinish() {
    DragLeft = DragRight = DragBack = false;
}

// --------------------------------------------------------------------------[who holds it]
bool Player::HeldByTeammate() const {
    const Ball* ball = BallOf(gameManager);
    const Player* holder = ball ? ball->curPossesor() : nullptr;
    return holder && SameSide(*holder, *this);
}

bool Player::BallLastTouchedEnemyPossesorCheck() const {
    const Ball* ball = BallOf(gameManager);
    if (!ball || !ball->curPossesor()) return false;
    const Player* last = ball->lastPossesedByClientSide.get();
    return last && !SameSide(*last, *this);
}

}  // namespace hw
