// Shots, passes and the one release pipeline they all go through: take the ball's authority,
// wait out the wind-up, launch.
//
// Sections: [helpers] [hoops and aim] [release pipeline] [shot release] [shot bands]
// [delayed releases] [pass]
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/CharacterHud.h"
#include "platform/render/MeshRenderer.h"
#include "match/AuthorityHandler.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/Services.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/render/SceneCamera.h"
#include "platform/ui/UiModel.h"
#include "player/CameraShake.h"
#include "player/HandAnchor.h"
#include "player/Player.h"
#include "skills/SkillPlayer.h"

namespace hw {

namespace {

// -------------------------------------------------------------------------------[helpers]
constexpr float kThreePointLine = 16.0f;  // horizontal distance beyond which a shot counts 3
constexpr float kDunkRange = 4.0f;        // horizontal
constexpr float kCloseRange = 12.0f;      // three-dimensional
constexpr float kJumpShotAngle = 45.0f;
constexpr float kJumpShotMaxSpeed = 19.5f;
constexpr float kJumpShotRelease = 0.36f;
constexpr float kDunkRelease = 0.42307696f;
constexpr float kDunkMinFlight = 0.15f;  // seconds from the hands to the rim, at least
constexpr float kDunkCarry = 8.0f;       // units a second the slam carries the ball across
constexpr float kHumanPassReach = 18.0f;  // an aimed pass looks this far along the camera
constexpr float kLobPitch = -15.0f;       // looking further up than this lobs
constexpr float kBouncePitch = 20.0f;     // looking further down than this bounces

// The slam's flight from the hands to the rim's centre: quick when the hands are over the rim,
// longer the farther they are, and never so short that a ball below the rim would rise into it
// from underneath. None without a downward gravity.
std::optional<Vec3> DunkFlight(Vec3 from, Vec3 rim, float gravityY) {
    if (!(gravityY < 0.0f)) return std::nullopt;
    const Vec3 d = rim - from;
    const float across = glm::length(Vec2(d.x, d.z));
    const float climb = std::max(d.y, 0.0f);
    const float t = std::max(kDunkMinFlight + across / kDunkCarry,
                             std::sqrt(2.0f * climb / -gravityY) + kDunkMinFlight);
    return d / t - Vec3(0.0f, 0.5f * gravityY * t, 0.0f);
}

Ball* BallOf(const GameManager* gm) {
    return gm ? gm->currentBall : nullptr;
}

float FlatDistance(Vec3 a, Vec3 b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

Vec3 Flat(Vec3 v) {
    return Vec3(v.x, 0.0f, v.z);
}

Vec3 PositionOf(const GameObject* o, Vec3 otherwise) {
    return o ? HandAnchor::PositionOf(*o) : otherwise;
}

bool StyleIs(const SkillPlayer* skill, std::initializer_list<SkillStyle> styles) {
    return skill && std::find(styles.begin(), styles.end(), skill->currentStyle) != styles.end();
}

Vec3 CamForward(const Player& p) {
    return p.cam ? p.cam->transform().forward() : p.transform().forward();
}

Transform& BodyOf(const Player& p) {
    return p.playerGFX ? p.playerGFX->transform() : p.transform();
}

// Where a pass goes and whom it may home on: a bot throws at its chosen receiver, an aimed pass
// 18 ahead along the camera to whoever the skill's detection finds there.
struct PassAim {
    Vec3 point{0.0f};
    Player* receiver = nullptr;
};

std::optional<PassAim> PassAimOf(const Player& p, bool manual) {
    PassAim aim;
    if (p.isBot) {
        aim.receiver = p.BotTargetPass.get();
        if (!aim.receiver) return std::nullopt;
        aim.point = aim.receiver->transform().position();
    }
    if (manual) {
        const Vec3 ahead = math::Normalized(Flat(CamForward(p)));
        aim.point = BodyOf(p).position() + kHumanPassReach * ahead + Vec3(0.0f, 0.5f, 0.0f);
        aim.receiver = p.skill ? p.skill->DetectPlayerFunc() : nullptr;
    }
    return aim;
}

// Two styles throw a pass aimed well off their facing behind the back instead.
bool TryBackPass(const Player& p, Vec3 aim) {
    if (!StyleIs(p.skill, {SkillStyle::Fakeout, SkillStyle::Playmaker})) return false;
    const Transform& body = BodyOf(p);
    const Vec3 u = math::Normalized(aim - body.position());
    const Vec3 g = body.forward();
    if (u.x * g.x + u.z * g.z >= 0.5f) return false;
    p.skill->BackPass(u.x * g.z - u.z * g.x <= 0.0f);
    return true;
}

// The camera holder's pitch in (-180, 180]; looking up is negative.
float CameraPitch(const Player& p) {
    const float pitch = p.camHolder ? p.camHolder->transform().localEulerAngles().x : 0.0f;
    return pitch > 180.0f ? pitch - 360.0f : pitch;
}

struct PassKind {
    const char* anim;
    GameObject* start;
    float delay;
    Vec3 velocity;
};

// Looking up lobs and looking down bounces, but only for a pass the player aims.
PassKind ChoosePass(const Player& p, bool manual, float pitch, Vec3 throwAlong) {
    if (pitch < kLobPitch && manual)
        return {"PassOverhead", p.overheadPos, 0.33f, throwAlong * 0.9f + Vec3(0.0f, 12.0f, 0.0f)};
    if (pitch > kBouncePitch && manual)
        return {"PassDown", p.downPassPos, 0.17f, throwAlong * 1.2f + Vec3(0.0f, -13.0f, 0.0f)};
    return {"PassNormal", p.passPos, 0.17f, throwAlong * 1.1f + Vec3(0.0f, 5.0f, 0.0f)};
}

}  // namespace

// -------------------------------------------------------------------------[hoops and aim]
Transform* Player::GetTargetHoop() const {
    if (!gameManager) return nullptr;
    GameObject* hoop =
        TeamID.Get() == Team::Blue ? gameManager->inGoalRedHelper : gameManager->inGoalBlueHelper;
    return hoop ? &hoop->transform() : nullptr;
}

Transform* Player::GetFriendlyHoop() const {
    if (!gameManager) return nullptr;
    GameObject* hoop =
        TeamID.Get() == Team::Blue ? gameManager->inGoalBlueHelper : gameManager->inGoalRedHelper;
    return hoop ? &hoop->transform() : nullptr;
}

// The hoop's distance and height laid along the camera's flat view.
Vec3 Player::GetProjectedHoopPos(Vec3 hoopPos) const {
    const Vec3 p = transform().position();
    const float d = FlatDistance(p, hoopPos);
    const Vec3 c = math::Normalized(tempCamForward);
    return Vec3(p.x + c.x * d, hoopPos.y, p.z + c.z * d);
}

// The aiming planes at the hoops catch the ray through the crosshair; a miss leaves `point`.
void Player::ShotRay(Vec3& point) const {
    const SceneCamera* lens = cam ? cam->GetComponent<SceneCamera>() : nullptr;
    const CharacterHud* hud = CharacterHud::Of(world());
    if (!lens || !gameManager || !hud || !hud->crosshairUI) return;
    const Vec2 screen =
        Services::Of(world()).ui().ScreenPosition(*hud->crosshairUI, lens->ScreenSize());
    const render::Ray ray = lens->ScreenPointToRay(screen);
    const PhysicsWorld& physics = PhysicsSystem::Of(world()).physics();
    auto hit = physics.Raycast(ray.origin, ray.direction, PhysicsWorld::kUnlimited, gameManager->wallsForPredictLayers);
    if (!hit) return;
    point = hit->point;
    // An aiming wall is a thin slab; the point aimed at lies on its middle, the hoop's own plane.
    const GameObject* wall = PhysicsSystem::OwnerOf(hit->userData);
    const float across = glm::dot(ray.direction, hit->normal);
    if (wall && std::abs(across) > 1e-4f)
        point += ray.direction * (glm::dot(wall->transform().position() - point, hit->normal) / across);
}

// ----------------------------------------------------------------------[release pipeline]
void Player::ShootBallCurve(GameObject* startPos, Vec3 Force, Vec3 curve, int curveType,
                            std::string_view animName, float delay, bool isPass) {
    tempForce = Force;
    tempCurve = curve;
    tempAnimCurve = curveType;
    delayTemp = delay;
    startPosTemp = startPos;
    tempPass = isPass;
    if (!animName.empty()) PlayAnimation(animName, 0.03f);
    timeDelayOffset = 0.0f;
    Ball* ball = BallOf(gameManager);
    if (!ball || !ball->authorityHandler) return;
    Ref<Player> self(this);
    ball->authorityHandler->RequestAuthority(false, [self] {
        if (Player* p = self.get()) p->LaunchAfterWindUp();
    });
}

// Both clocks moved while the grant was on its way, so the wait left is their difference.
void Player::LaunchAfterWindUp() {
    CancelInvoke(&Player::ShootBall2);  // the latest request's values launch once
    const float wait = delayTemp - timeDelayOffset;
    if (wait > 0.0f)
        Invoke(&Player::ShootBall2, wait);
    else
        ShootBall2();
}

void Player::ShootBall2() {
    Ball* ball = BallOf(gameManager);
    if (!ball) return;
    if (!math::IsFinite(tempForce) || !math::IsFinite(tempCurve))
        return log().Warning("ShootBall2 dropped: the launch is not a finite vector");
    const float f = std::min(glm::length(tempForce) / 100.0f, 1.0f);
    if (camShake) camShake->shaker.ShakeOnce(f + 1.0f, 10.0f * f + 10.0f, 0.0f, 0.3f * f + 0.5f);
    const Vec3 start = PositionOf(startPosTemp, ball->transform().position());
    ball->ShootBall(start, tempForce, tempCurve, tempAnimCurve, tempPass);
}

// -------------------------------------------------------------------------[shot release]
void Player::ShootBallLeftClick() {
    const Vec3 camForward = CamForward(*this);
    tempCamForward = Flat(camForward);
    const Transform* hoop = GetTargetHoop();
    if (!HoldsBall()) {
        if (StyleIs(skill, {SkillStyle::Anchor})) skill->JumpTackle();
        if (StyleIs(skill, {SkillStyle::DoubleTime, SkillStyle::Dunker})) skill->DunkIn();
    } else if (LeftClickCooldown < 0.0f && hoop) {
        if (skill && skill->blinkCD < 1.5f) skill->blinkCD = 1.5f;
        LeftClickCooldown = 0.5f;
        const Vec3 p = transform().position();
        const Vec3 h = hoop->position();
        const float d = FlatDistance(p, h);
        currentGoalScore = d > kThreePointLine ? 3 : 2;
        if (Player* local = gameManager->localPlayer.get(); isBot && local)
            local->currentGoalScore = currentGoalScore;
        if (d < kDunkRange) {
            if (skill) skill->dunking = true;
            ShootDunk();
        } else if (glm::distance(p, h) < kCloseRange) {
            ShootClose();
        } else {
            ShootBallNormal();
        }
        if (Ball* ball = BallOf(gameManager)) ball->IframesTackleBallHolder = 0.5f;
    }
    leftClickHoldTimer = 0.0f;
}

// ---------------------------------------------------------------------------[shot bands]
void Player::ShootDunk() {
    const Vec3 camForward = CamForward(*this);
    ActionTimer = 0.5f;
    SetDirLookTimer = 0.8f;
    lookDirSet = math::Normalized(Flat(camForward));
    forceNormalTemp = camForward * 3.0f + Vec3(0.0f, 2.0f, 0.0f);
    _moveVelocity = Vec3(0.0f);
    // The drawn leap carries the hands a fixed DunkReach ahead: the body drifts over the wind-up
    // (back when under the rim, on when short of it) so the hands come up at the rim.
    if (const Transform* hoop = GetTargetHoop()) {
        const Vec3 toRim = Flat(hoop->position() - transform().position());
        const float d = glm::length(toRim);
        if (d > 1e-3f) {
            lookDirSet = toRim / d;
            _moveVelocity = lookDirSet * ((d - DunkReach) / kDunkRelease);
        }
    }
    DragDribbleTimer = 0.5f;
    PlayAnimation("Shot_Dunk", 0.1f);
    Invoke(&Player::ShootNormalDunk, kDunkRelease);
}

// Every close shot is a style's trick shot; the plain styles float it.
void Player::ShootClose() {
    if (!skill) return;
    switch (skill->currentStyle) {
        case SkillStyle::Marksman:
        case SkillStyle::AngkleBreaker:
            return skill->ShotRoll();
        case SkillStyle::Trickster:
            return skill->Shot_Hook();
        case SkillStyle::Fakeout:
            return skill->ShootPumpFake();
        default:
            return skill->ShotFloat();
    }
}

void Player::ShootBallNormal() {
    if (StyleIs(skill, {SkillStyle::Clutch, SkillStyle::Marksman, SkillStyle::Phantom, SkillStyle::Zone}))
        return skill->ShootFadeaway();
    if (skill) skill->IsFakeout = false;
    const Vec3 camForward = CamForward(*this);
    KickCooldownTimer = 0.5f;
    ActionTimer = 0.5f;
    tackleStanceCD = 0.8f;
    SetDirLookTimer = 0.8f;
    lookDirSet = math::Normalized(Flat(camForward));
    _moveVelocity = Vec3(0.0f);
    DragDribbleTimer = 0.5f;
    PlayAnimation("Shoot", 0.1f);
    tempPos = Vec3(0.0f);
    ShotRay(tempPos);
    Invoke(&Player::ShootNormalDelay, kJumpShotRelease);
}

// -----------------------------------------------------------------------[delayed releases]
// A jump shot at 45 degrees at the crosshair point, else at the hoop along the camera. A point
// no 45-degree throw can reach falls back to the projected hoop; failing that, no throw.
void Player::ShootNormalDelay() {
    if (!HoldsBall()) return;
    const Transform* hoop = GetTargetHoop();
    if (!hoop) return;
    const Vec3 projected = GetProjectedHoopPos(hoop->position());
    const Vec3 target = IsZero(tempPos) ? projected : tempPos;
    const Vec3 start = PositionOf(kickPos, transform().position());
    const float g = PhysicsSystem::Of(world()).physics().Gravity().y;
    auto v = math::BallisticVelocity(start, target, kJumpShotAngle, g);
    if (!v) v = math::BallisticVelocity(start, projected, kJumpShotAngle, g);
    if (!v) return log().Warning("Jump shot dropped: the hoop cannot be reached from here");
    const Vec3 launch = math::Normalized(*v) * std::min(glm::length(*v), kJumpShotMaxSpeed);
    ShootBallCurve(kickPos, launch, Vec3(0.0f), 0, {}, 0.0f, false);
}

// The drawn leap is the same wherever the holder takes off, so at the slam the hands are short
// of the rim, over it or past it (from under the rim or beside it). The slam throws from where
// the hands hold the ball down through the rim's centre, always falling as it gets there.
void Player::ShootNormalDunk() {
    if (!HoldsBall()) return;
    Ball* ball = BallOf(gameManager);
    const Transform* hoop = GetTargetHoop();
    if (ball && hoop) {
        const float g = PhysicsSystem::Of(world()).physics().Gravity().y;
        if (auto v = DunkFlight(ball->transform().position(), hoop->position(), g)) forceNormalTemp = *v;
    }
    ShootBallCurve(nullptr, forceNormalTemp, Vec3(0.0f), 0, {}, 0.0f, false);
}

void Player::ShootNormalCloseDelay() {
    if (!HoldsBall()) return;
    ShootBallCurve(closeShotPos, forceNormalTemp, Vec3(0.0f), 0, {}, 0.0f, false);
}

// ----------------------------------------------------------------------------------[pass]
void Player::ShootBallPass(const GameplayInput&, bool manual) {
    if (!HoldsBall()) return;  // the pass throws the ball this character has
    const auto aim = PassAimOf(*this, manual);
    if (!aim) return;
    Ball* ball = BallOf(gameManager);
    ball->IframesTackleBallHolder = 0.5f;
    if (skill) skill->IsFakeout = false;
    if (TryBackPass(*this, aim->point)) return;

    isPassDragTimer = 0.5f;
    KickCooldownTimer = 0.8f;
    ActionTimer = 0.8f;
    const Vec3 p = transform().position();
    const float L = glm::distance(p, aim->point);
    const float F = math::Clamp(L * 1.5f, 10.0f, 30.0f);
    const Vec3 n = L > 1e-5f ? (aim->point - p) / L : Vec3(0.0f);
    const float pitch = CameraPitch(*this);
    log().Info(fmt::format("Pass pitch {:.1f}", pitch));
    PassKind kind = ChoosePass(*this, manual, pitch, n * F);
    PlayAnimation(kind.anim, 0.0f);
    kind.velocity *= 1.1f;

    // Face the throw.
    lookDirSet = math::Normalized(Flat(kind.velocity));
    SetDirLookTimer = 0.8f;
    _moveVelocity = 10.0f * lookDirSet;
    LeftClickCooldown = 0.5f;
    if (aim->receiver && StyleIs(skill, {SkillStyle::Playmaker, SkillStyle::Sleight})) {
        ball->TargetPos = aim->receiver;  // the ball homes in on the team-mate
        ball->TargetPosForce = 15.0f;
        return ShootBallCurve(ballRefPos, kind.velocity, Vec3(0.0f), 1, {}, kind.delay, true);
    }
    ShootBallCurve(kind.start, kind.velocity, Vec3(0.0f), 0, {}, kind.delay, true);
    leftClickHoldTimer = 0.0f;
}

}  // namespace hw
