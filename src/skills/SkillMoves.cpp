// The skill moves that move the character or act on others, from the moment they passed their
// checks: the dashes, the blink and its smoke, the jump tackle's block, the dunk-in's approach,
// catch and slam, the ankle break, the fake-out with its follow-up shot, and the zone.
//
// Sections: [helpers] [dash] [blink] [jump tackle] [dunk-in] [ankle break] [fake-out] [zone]
// [signs]
#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/World.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"
#include "platform/physics/PhysicsScene.h"
#include "player/CameraShake.h"
#include "player/Player.h"
#include "skills/SkillPlayer.h"

namespace hw {

namespace {

// --------------------------------------------------------------------------------[helpers]
constexpr float kBlinkSpeed = 25.0f;
constexpr float kDunkInApproach = 15.0f;
constexpr float kDunkInArrived = 0.7f;  // horizontal distance to the hoop that ends the approach
constexpr float kDunkInSlam = 1.0f / 3.0f;
constexpr float kSmokeSeconds = 1.3f;
constexpr float kZoneSeconds = 8.0f;
constexpr float kZoneRadius = 5.0f;

Vec3 NormalizedOrZero(Vec3 v) {
    const float len = glm::length(v);
    return len > 0.00001f ? v / len : Vec3(0.0f);
}

Vec3 CameraForward(const Player& p) {
    return p.cam ? p.cam->transform().forward() : p.transform().forward();
}

Ball* BallOf(const Player& p) {
    return p.gameManager ? p.gameManager->currentBall : nullptr;
}

void Shake(Player& p, float magnitude, float roughness, float fadeIn, float fadeOut) {
    if (p.camShake) p.camShake->shaker.ShakeOnce(magnitude, roughness, fadeIn, fadeOut);
}

// The colliders of `layer` inside `box`: an oriented box of half extents scale / 2.
std::vector<OverlapHit> InBox(World& w, const GameObject& box, LayerMask layer) {
    const Transform& t = box.transform();
    return PhysicsSystem::Of(w).physics().OverlapBox(t.position(), t.lossyScale() * 0.5f, t.rotation(), layer);
}

Player* PlayerOf(const OverlapHit& hit) {
    GameObject* owner = PhysicsSystem::OwnerOf(hit.userData);
    return owner ? owner->GetComponentInParent<Player>() : nullptr;
}

}  // namespace

// -----------------------------------------------------------------------------------[dash]
// A DoubleTime dash opens a half-second window in which one more dash passes the cooldown; that
// second dash closes it.
void SkillPlayer::Dash() {
    if (!DashReady() || !player) return;
    Player& p = *player;
    UseSkill();
    if (currentStyle == SkillStyle::DoubleTime) doubleTimeBuffer = doubleTimeBuffer < 0.0f ? 0.5f : 0.0f;
    dashCD = 3.0f;
    p.ActionTimer = 0.1f;
    p.isSlideDragTimer = 0.1f;
    p.IsSprintTimer = 0.2f;
    if (!p.HoldsBall()) p.PlayAnimation("AS_Dash", 0.1f);  // a holder keeps dribbling
    Shake(p, 1.0f, 15.0f, 0.0f, 1.0f);
    const bool fast = currentStyle == SkillStyle::Dunker || currentStyle == SkillStyle::Breakthrough;
    p._moveVelocity = camIniDir * (fast ? 31.0f : 25.0f);  // looking down dashes down into the floor
    p.LookatcamCurrent(0.2f, camIniDir);
}

// ----------------------------------------------------------------------------------[blink]
void SkillPlayer::Blink() {
    if (!BlinkReady() || !player) return;
    Player& p = *player;
    blinkCD = 7.0f;
    UseSkill();
    isBlink = 0.3f;
    p.PlayAnimation("AS_Dash2", 0.1f);
    p.ActionTimer = 0.2f;
    p.isSlideDragTimer = 0.4f;
    p.IsSprintTimer = 0.4f;
    p.LookAtCamTimer = 0.4f;
    p.tackleStanceCD = 0.5f;
    curPhantomSmoke = SpawnSign(phantomSmoke, p.transform().position() + Vec3(0.0f, 1.0f, 0.0f), phantomSmokeId_);
    Invoke(&SkillPlayer::DestroyPhantomSmoke, kSmokeSeconds);
}

// Steered by the camera while it lasts, at a flat speed that is not renormalised: looking down
// blinks slower.
void SkillPlayer::BlinkUpdate() {
    isBlink -= world().time().deltaTime;
    if (isBlink <= 0.0f || !player) return;
    Player& p = *player;
    NetworkRunner* runner = NetworkRunner::Of(world());
    curPhantomSmoke = runner && phantomSmokeId_.IsValid() ? runner->FindObject(phantomSmokeId_) : nullptr;
    if (curPhantomSmoke) curPhantomSmoke->transform().SetPosition(p.transform().position() + Vec3(0.0f, 1.0f, 0.0f));
    const Vec3 f = CameraForward(p);
    p._moveVelocity = Vec3(f.x * kBlinkSpeed, 0.0f, f.z * kBlinkSpeed);
}

void SkillPlayer::DestroyPhantomSmoke() {
    DespawnSign(phantomSmokeId_);
    curPhantomSmoke = nullptr;
}

// ----------------------------------------------------------------------------[jump tackle]
void SkillPlayer::JumpTackle() {
    if (!JumpTackleReady() || !player) return;
    Player& p = *player;
    UseSkill();
    JumpTackleCD = 7.0f;
    p.TackleStance = false;
    p.ActionTimer = 0.5f;
    p.isPassDragTimer = 0.5f;
    p.PlayAnimation("AS_JumpBlock", 0.1f);
    Shake(p, 0.5f, 10.0f, 0.0f, 1.0f);
    const Vec3 f = CameraForward(p);
    p.SetDirLookTimer = 0.8f;
    p.lookDirSet = f;
    p._moveVelocity = NormalizedOrZero(f) * 10.0f;
    ballHit = false;
}

// The box is open only in the leap's window of its animation; the first ball it meets is swatted
// the way the camera looked, holder or not.
void SkillPlayer::JumpTackleUpdate() {
    if (!player || !gameManager || !jumpTackleBox || !jumpTackleBox->activeInHierarchy() || ballHit) return;
    for (const OverlapHit& hit : InBox(world(), *jumpTackleBox, gameManager->ballLayer)) {
        (void)hit;
        Notify("BLOCKED", player);
        const Vec3 force = camIniDir * 25.0f + random().insideUnitSphere() * 10.0f;
        player->ShootBallCurve(nullptr, force, Vec3(0.0f), 0, "", 0.0f, false);
        ballHit = true;
    }
}

// --------------------------------------------------------------------------------[dunk-in]
void SkillPlayer::DunkIn() {
    if (!DunkInReady() || !player) return;
    Player& p = *player;
    DunkCD = 3.0f;
    UseSkill();
    dunking = true;
    dunkInApproach_ = true;
    ballHit = false;  // a new dunk-in may catch again
    p.LookAtCamTimer = 0.5f;
    p.KickCooldownTimer = 0.5f;
    p.ActionTimer = 0.5f;
    p.tackleStanceCD = 0.8f;
    p.DragDribbleTimer = 0.5f;
    p.PlayAnimation("AS_DunkIn", 0.1f);
    Invoke(&SkillPlayer::DunkInShotDelay, kDunkInSlam);
}

// The approach runs to the rim (the plain dunk's too); the catch box, open in the leap's window
// of the animation, takes a loose ball out of the air.
void SkillPlayer::DunkInUpdate() {
    if (!player) return;
    Player& p = *player;
    // A plain dunk's wind-up drift is its own approach, tuned to where its slam holds the ball.
    if (dunking && !dunkInApproach_) dunking = false;
    if (dunking) {
        const Transform* hoop = p.GetTargetHoop();
        const Vec3 at = p.transform().position();
        Vec3 flat = hoop ? hoop->position() - at : Vec3(0.0f);
        flat.y = 0.0f;
        const Vec3 dir = NormalizedOrZero(flat);
        p.lookDirSet = dir;
        p.SetDirLookTimer = 0.1f;
        if (glm::length(flat) > kDunkInArrived) {
            p._moveVelocity = dir * kDunkInApproach;
        } else {
            p._moveVelocity = Vec3(0.0f);
            dunking = false;
            dunkInApproach_ = false;
        }
    }
    Ball* ball = BallOf(p);
    if (!gameManager || !DunkHitbox || !DunkHitbox->activeInHierarchy() || ballHit || !ball || ball->curPossesor())
        return;
    for (const OverlapHit& hit : InBox(world(), *DunkHitbox, gameManager->ballLayer)) {
        (void)hit;
        p.StealSuccess();
        ballHit = true;
    }
}

// Straight down through the rim from the hands, if the leap caught the ball.
void SkillPlayer::DunkInShotDelay() {
    if (!player || !player->HoldsBall()) return;
    const Transform& body = player->transform();
    player->ShootBallCurve(nullptr, body.forward() - body.up() * 5.0f, Vec3(0.0f), 0, "", 0.0f, false);
}

// ----------------------------------------------------------------------------[ankle break]
// Every opponent in the box falls, not just the first; the victim's own client plays the fall.
void SkillPlayer::AngkleBreak() {
    if (!player || !gameManager || !AnkleBreakPlayerDetect) return;
    const auto hits = InBox(world(), *AnkleBreakPlayerDetect, gameManager->playerCheckLayer);
    if (!AngkleBreakReady()) return;
    std::vector<Player*> broken;  // a body may have more than one collider on the layer
    for (const OverlapHit& hit : hits) {
        Player* victim = PlayerOf(hit);
        if (!victim || victim->TeamID.Get() == player->TeamID.Get()) continue;
        if (std::find(broken.begin(), broken.end(), victim) != broken.end()) continue;
        broken.push_back(victim);
        Notify("ANGKLE BROKEN", player);
        if (Ball* ball = BallOf(*player)) ball->IframesTackleBallHolder = 0.3f;
        victim->RPC_AngkleBroken();
        AngkleBreakCD = 10.0f;
        angkleReady = false;
    }
}

// -------------------------------------------------------------------------------[fake-out]
void SkillPlayer::Fakeout() {
    if (!FakeoutReady() || !player) return;
    Player& p = *player;
    fakeCD = 3.0f;
    UseSkill();
    p.ActionTimer = 0.4f;
    p.tackleStanceCD = 0.4f;
    p.GKTeleportMovementDebuff = 1.0f;  // stands still through the fake
    p.dribbleCooldown = 1.5f;
    p.LookAtCamTimer = 0.5f;
    if (Ball* ball = BallOf(p)) ball->IframesTackleBallHolder = 0.4f;
    p.PlayAnimation("AS_Shot_Fake", 0.1f);
    Invoke(&SkillPlayer::ShootNormalDelay, 1.0f);
    IsFakeout = true;
}

// The real shot after the fake, unless a pass or a plain shot came first or another action
// still holds the character.
void SkillPlayer::ShootNormalDelay() {
    if (player && player->HoldsBall() && IsFakeout && player->ActionTimer < 0.0f) player->ShootBallLeftClick();
    IsFakeout = false;
}

// -----------------------------------------------------------------------------------[zone]
void SkillPlayer::OpenZone() {
    if (!ZoneReady() || !player) return;
    ZoneAvailable = true;
    zoneCD = 25.0f;
    zonePos = player->transform().position();
    curZone = SpawnSign(zoneParticle, zonePos + Vec3(0.0f, 0.1f, 0.0f), zoneId_);
    Invoke(&SkillPlayer::DestroyZone, kZoneSeconds);
}

// Only the zone's owner runs faster in it; everyone else just sees the ring.
void SkillPlayer::ZoneUpdate() {
    if (!player) return;
    player->inZone = ZoneAvailable && glm::distance(player->transform().position(), zonePos) <= kZoneRadius;
}

void SkillPlayer::DestroyZone() {
    ZoneAvailable = false;
    DespawnSign(zoneId_);
    curZone = nullptr;
}

// ----------------------------------------------------------------------------------[signs]
NetworkObject* SkillPlayer::SpawnSign(const std::string& templateName, Vec3 at, NetworkId& id) {
    id = NetworkId::None();
    NetworkRunner* runner = NetworkRunner::Of(world());
    if (!runner || !runner->IsRunning()) {
        log().Warning(fmt::format("No {}: there is no session to spawn it in", templateName));
        return nullptr;
    }
    NetworkObject* sign = runner->Spawn(templateName, at, math::Identity(), runner->LocalPlayer());
    if (sign) id = sign->Id();
    return sign;
}

void SkillPlayer::DespawnSign(NetworkId& id) {
    NetworkRunner* runner = NetworkRunner::Of(world());
    if (NetworkObject* sign = runner && id.IsValid() ? runner->FindObject(id) : nullptr) runner->Despawn(sign);
    id = NetworkId::None();
}

}  // namespace hw
