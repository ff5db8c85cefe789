// Tackles, side dashes, blocks and steals. Every touch is a box test in the physics step, judged
// on one client only: a steal by the holder's client (it hands the ball over at once and tells
// the thief), a block or catch by the blocker's client.
//
// Sections: [helpers] [stance and dash] [defence step] [taking the ball] [deflection]
// [notices] [fall-down] [every frame]
#include <vector>

#include "common/Show.h"
#include "match/AuthorityHandler.h"
#include "match/Ball.h"
#include "match/GKBox.h"
#include "match/GameManager.h"
#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/physics/PhysicsScene.h"
#include "player/CameraShake.h"
#include "player/Player.h"
#include "profile/CustomizationManager.h"
#include "skills/SkillPlayer.h"

namespace hw {

namespace {

// ---------------------------------------------------------------------------------[helpers]
constexpr float kToggleCooldown = 0.3f;
constexpr float kDashCooldown = 0.6f;
constexpr float kDashLock = 0.5f;
constexpr float kBlockLock = 0.5f;          // between two blocks or catches of one character
constexpr float kLooseForCatch = 0.5f;      // a ball loose this long is caught, a fresher one swatted
constexpr float kStealGrace = 0.5f;         // the thief cannot be tackled back at once
constexpr float kRequestRepeat1 = 0.2f, kRequestRepeat2 = 0.4f;
constexpr float kStealAskWait = 1.0f;       // as long as a request for the ball waits for its grant

Ball* BallOf(const GameManager* gm) {
    return gm ? gm->currentBall : nullptr;
}

Vec3 Flat(Vec3 v) {
    return Vec3(v.x, 0.0f, v.z);
}

Vec3 NormalizedOrZero(Vec3 v) {
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0.0f);
}

// The characters owning the colliders a box finds, in the order found, never `self`.
void OwnersIn(const std::vector<OverlapHit>& hits, const Player& self, std::vector<Player*>& out) {
    for (const OverlapHit& hit : hits) {
        GameObject* owner = PhysicsSystem::OwnerOf(hit.userData);
        Player* p = owner ? owner->GetComponentInParent<Player>() : nullptr;
        if (p && p != &self) out.push_back(p);
    }
}

// Whether a box finds the match's ball (other colliders on the ball layer do not count).
bool BoxTouchesBall(World& world, const GameObject* box, LayerMask mask, const Ball& ball) {
    if (!box || !box->activeInHierarchy()) return false;
    std::vector<OverlapHit> hits;
    GKBox::OverlapVolume(world, *box, mask, hits);
    for (const OverlapHit& hit : hits) {
        const GameObject* owner = PhysicsSystem::OwnerOf(hit.userData);
        if (owner && owner->GetComponentInParent<Ball>() == &ball) return true;
    }
    return false;
}

}  // namespace

Vec3 Player::CameraRight() const {
    return cam ? cam->transform().right() : transform().right();
}

Vec3 Player::CameraForward() const {
    return cam ? cam->transform().forward() : transform().forward();
}

// -------------------------------------------------------------------------[stance and dash]
// With every direction key up the tackle key toggles the stance; with one held it dashes.
void Player::Tackle(const GameplayInput& input) {
    if (!input.QHold && !input.EHold && !input.SpaceHold && !input.XHold && tackleStanceCD < 0.0f) {
        tackleStanceCD = kToggleCooldown;
        TackleStance = !TackleStance.Get();
        if (TackleStance) PlayAnimation("TackleStance", 0.1f);
    }
    if (sideDashTimer < 0.0f) TackleDash(input, false);
}

void Player::TackleDash(const GameplayInput& input, bool dribbleButton) {
    const Vec3 r = CameraRight(), f = CameraForward();
    Vec3 w(0.0f);
    if (dribbleButton) {
        const Vec2 stick = input.MoveDirection;
        if (stick.x > 0.0f) w += r;
        if (stick.x < 0.0f) w -= r;
        if (stick.y > 0.0f) w += f;
        if (stick.y < 0.0f) w -= f;
    } else {
        if (input.EHold) w += r;
        if (input.QHold) w -= r;
        if (input.SpaceHold) w += f;
        if (input.XHold) w -= f;
    }
    if (IsZero(w) || tackleStanceCD >= 0.0f) return;
    const Vec3 d = NormalizedOrZero(Flat(w));
    ActionTimer = isSlideDragTimer = SlightControlTimer = sideDashTimer = kDashLock;
    const SkillStyle style = skill ? skill->currentStyle : SkillStyle::None;
    const bool anchored = style == SkillStyle::Anchor || style == SkillStyle::Wall;
    _moveVelocity = d * TackleSpeed * (anchored ? 1.7f : 1.4f);
    LookatcamCurrent(kDashLock, f);
    tackleStanceCD = kDashCooldown;
    if (!TackleStance) {
        TackleStance = true;
        PlayAnimation("TackleStance", 0.1f);
    }
    PlayAnimation(glm::dot(d, r) >= 0.0f ? "BlockR" : "BlockL", 0.1f);
}

// ----------------------------------------------------------------------------[defence step]
// Every physics step on the simulating client, between the pass credit and the lag boxes.
void Player::DefenceStep() {
    const float dt = time().fixedDeltaTime;
    isBallHitboxHitTimer -= dt;
    Ball* ball = BallOf(gameManager);
    const bool holding = HoldsBall();

    // Being tackled: a defender's stance box on our body box (or where the others still see it).
    std::vector<Player*> tacklers;
    if (holding && ball->IframesTackleBallHolder < 0.0f) {
        std::vector<OverlapHit> hits;
        for (GameObject* box : {PlayerHitbox, LaggingHitbox}) {
            if (!box) continue;
            GKBox::OverlapVolume(world(), *box, gameManager->playerBlockerLayer, hits);
            OwnersIn(hits, *this, tacklers);
        }
        if (!tacklers.empty()) getTackledTimer -= dt;
    }
    stealAskTimer -= dt;
    if (getTackledTimer < 0.0f && !tacklers.empty()) {
        TackleStance = false;
        ActionTimer = 0.1f;
        Player* thief = tacklers.front();
        if (thief->Object()) LoseBallTo(*thief);
        getTackledTimer = 0.0f;
    }
    if (HoldsBall()) TackleStance = false;  // a holder is never in the stance
    tackleStanceCD -= dt;
    if (TackleStance) {
        // Renewed every step: face the camera, brake, and steer only slightly.
        ActionTimer = SlightControlTimer = isSlideDragTimer = 0.03f;
        LookatcamCurrent(0.03f, CameraForward());
    }
    if (!ball || ball->IframesBlockClientSided >= 0.0f) return;

    // Low block: a loose ball at the chest is caught.
    const LayerMask ballMask = gameManager->ballLayer;
    if (isBallHitboxHitTimer < 0.0f && !ball->curPossesor() &&
        BoxTouchesBall(world(), BlockMiddleHitbox, ballMask, *ball)) {
        isBallHitboxHitTimer = kBlockLock;
        ReportBlock(*ball, true);
        PlayAnimation("BlockCatch", 0.05f);
        StealSuccess();
    }
    // High block: a ball loose for a while is caught, a fresh one (or one in an opponent's
    // hands) is swatted away.
    if (isBallHitboxHitTimer < 0.0f && !HeldByTeammate() &&
        BoxTouchesBall(world(), BlockUpHitbox, ballMask, *ball)) {
        const bool enemyTouch = BallLastTouchedEnemyPossesorCheck();
        TackleStance = false;
        ActionTimer = 0.3f;
        _moveVelocity *= 0.5f;
        LookatcamCurrent(0.3f, CameraForward());
        isBallHitboxHitTimer = kBlockLock;
        if (ball->TimeSincePossess >= kLooseForCatch) {
            if (enemyTouch) CheckTackleNotif(false);
            ReportBlock(*ball, true);
            PlayAnimation("JumpCatch", 0.05f);
            if (camShake) camShake->shaker.ShakeOnce(1.0f, 4.0f, 0.0f, 0.5f);
            StealSuccess();
        } else {
            if (enemyTouch) CheckTackleNotif(true);
            ReportBlock(*ball, false);
            PlayAnimation("BlockUp", 0.05f);
            BlockBallRandom();
        }
    }
}

// Only the ball's authority may say who holds it. A holder handed the ball by another client (a
// restart's receiver, before its own request) asks for the ball first; while that ask is out, the
// steps the tackler stays in the box judge nothing, so one tackle is one steal.
void Player::LoseBallTo(Player& thief) {
    Ball* ball = BallOf(gameManager);
    if (!ball || !ball->authorityHandler || stealAskTimer > 0.0f) return;
    Ref<Player> self(this);
    Ref<Player> by(&thief);
    Ref<Ball> target(ball);
    auto hand = [self, by, target] {
        Player* p = self.get();
        Player* t = by.get();
        Ball* b = target.get();
        if (!p || !t || !b || !t->Object() || !p->HoldsBall()) return;  // it moved on meanwhile
        p->stealAskTimer = 0.0f;
        p->ReportDefence("steal", *t, p, true);
        t->RPC_SuccessSteal();
        b->Rpc_ChangePossesorToAll(t->Object());
        if (p->gameManager) p->gameManager->Notification("LOST BALL -50", 1.0f, p);
    };
    if (ball->HasStateAuthority()) return hand();
    stealAskTimer = kStealAskWait;
    ball->authorityHandler->RequestAuthority(true, std::move(hand));
}

// -------------------------------------------------------------------------[taking the ball]
// On the thief's owner: the holder's client has already handed the ball over.
void Player::StealCredit() {
    if (isBallHitboxHitTimer > 0.0f) return;  // it has just blocked or caught: the ball only
    if (gameManager) gameManager->Notification("TACKLE +200", 1.0f, this);
    if (Ball* ball = BallOf(gameManager)) ball->IframesTackleBallHolder = kStealGrace;
    PlayAnimation("Tackle", 0.05f);
    StealSuccess();
    ActionTimer = 0.3f;
    _moveVelocity = CameraForward() * TackleSpeed;
    LookatcamCurrent(0.3f, CameraForward());
}

// The request runs again a little later when the ball comes from the other side: its holder's
// client may still be answering the last one.
void Player::StealSuccess() {
    if (camShake) camShake->shaker.ShakeOnce(2.0f, 5.0f, 0.0f, 0.5f);
    Ball* ball = BallOf(gameManager);
    if (!ball) return;
    const Player* last = ball->lastPossesedByClientSide.get();
    GKSAVEREQUEST();
    if (last && last->TeamID.Get() == TeamID.Get()) return;
    Invoke(&Player::GKSAVEREQUEST, kRequestRepeat1);
    Invoke(&Player::GKSAVEREQUEST, kRequestRepeat2);
}

void Player::GKSAVEREQUEST() {
    Ball* ball = BallOf(gameManager);
    if (!ball || !ball->authorityHandler || !IsSpawned()) return;
    Ref<Player> self(this);
    Ref<Ball> target(ball);
    ball->authorityHandler->RequestAuthority(true, [self, target] {
        Player* p = self.get();
        Ball* b = target.get();
        if (p && b && p->Object()) b->Rpc_ChangePossesorToAll(p->Object());
    });
}

// ------------------------------------------------------------------------------[deflection]
// Mostly towards the blocker's back, from where the ball was when it was touched.
void Player::BlockBallRandom() {
    if (camShake) camShake->shaker.ShakeOnce(2.0f, 5.0f, 0.0f, 0.5f);
    Ball* ball = BallOf(gameManager);
    if (!ball || !ball->authorityHandler) return;
    const Vec3 from = ball->transform().position();
    Random& rng = random();
    const float x = rng.Range(-1.0f, 1.0f);
    const float y = rng.Range(-0.5f, 1.0f);
    const float z = rng.Range(-1.0f, 0.2f);
    const Transform& body = anim ? anim->transform() : transform();
    const Vec3 dir = body.TransformDirection(NormalizedOrZero(Vec3(x, y, z)));
    const float strength = rng.Range(10.0f, 20.0f);
    Ref<Player> self(this);
    Ref<Ball> target(ball);
    ball->authorityHandler->RequestAuthority(false, [self, target, from, dir, strength] {
        Ball* b = target.get();
        if (!b || !self.get()) return;
        b->ShootBall(from, dir * strength, Vec3(0.0f), 0, false);
        b->IsIframe = true;
    });
}

// ---------------------------------------------------------------------------------[notices]
// A `steal` or `block` line where it is judged: who took (`caught`) or swatted the ball, from whom.
void Player::ReportDefence(std::string_view ev, const Player& by, const Player* from, bool caught) {
    Services::Of(world())
        .events()
        .Make(time().time, ev)
        .Add("player", static_cast<std::int64_t>(by.OwnerRef().raw))
        .Add("nickname", by.Nickname.Get())
        .Add("team", ToString(by.TeamID.Get()))
        .Add("from", static_cast<std::int64_t>(from ? from->OwnerRef().raw : 0))
        .Add("fromNickname", from ? from->Nickname.Get() : std::string())
        .Add("caught", caught)
        .Emit();
}

// A block box met a ball an opponent had last (a shot or pass in flight, or still in hand).
void Player::ReportBlock(const Ball& ball, bool caught) {
    const Player* last = ball.lastPossesedByClientSide.get();
    if (last && last != this && last->TeamID.Get() != TeamID.Get()) ReportDefence("block", *this, last, caught);
}

void Player::CheckTackleNotif(bool CloseHit) {
    if (gameManager) gameManager->Notification(CloseHit ? "BLOCK +100" : "INTERCEPT +100", 1.0f, this);
    score = score.Get() + 100;
    if (isBot) return;
    if (CustomizationManager* profile = CustomizationManager::Instance(world())) profile->AddIntercerpts();
}

void Player::GKSAVENOTIF(int near2) {
    const Ball* ball = BallOf(gameManager);
    const Player* last = ball ? ball->lastPossesedByClientSide.get() : nullptr;
    if (!last || last == this || last->TeamID.Get() == TeamID.Get()) return;
    if (near2 != 0) {
        if (gameManager) gameManager->Notification("NEAR SAVE +100", 1.0f, this);
        score = score.Get() + 100;
    } else {
        score = score.Get() + 300;
        if (gameManager) gameManager->Notification("SAVED +300", 1.0f, this);
    }
    if (isBot) return;
    if (CustomizationManager* profile = CustomizationManager::Instance(world())) profile->AddGKSave();
}

// -------------------------------------------------------------------------------[fall-down]
void Player::FallDown() {
    TackleStance = false;
    ActionTimer = 1.3f;
    isSlideDragTimer = 1.0f;
    tackleStanceCD = 1.0f;
    PlayAnimation("FallDown", 0.2f);
}

// -----------------------------------------------------------------------------[every frame]
// On every client: the stance box of whoever may steal from the local player (opponents, its
// own character, bots). A human team-mate's box keeps its last state.
void Player::StanceBoxUpdate() {
    const bool on = TackleStance.Get() && !HoldsBall();
    if (anim) anim->animator().SetBool("TackleStance", on);
    if (!TackleStanceHitbox) return;
    if (!on) return Show(TackleStanceHitbox, false);
    const Player* local = gameManager ? gameManager->localPlayer.get() : nullptr;
    if (!local || local == this || isBot || local->TeamID.Get() != TeamID.Get())
        Show(TackleStanceHitbox, true);
}

}  // namespace hw
