// What a character shows: its animation calls and their replay on the other clients (with the
// ball hand and the grace against an opponent's throw), the animator parameters, the owner's
// camera with its aim assist, the possession ring and ping icon over remote characters, and the
// owner's HUD.
//
// Sections: [tables] [animation calls] [replay] [animator parameters] [camera] [aim assist]
// [ring and ping icon] [hud]
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "bots/AIBot.h"
#include "common/CharacterHud.h"
#include "platform/render/MeshRenderer.h"
#include "common/PingColour.h"
#include "common/Show.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/World.h"
#include "platform/kcc/CharacterController.h"
#include "platform/kcc/KCC.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/render/SceneCamera.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiModel.h"
#include "player/CameraShake.h"
#include "player/Player.h"
#include "player/PlayerInput.h"

namespace hw {

namespace {

// -----------------------------------------------------------------------------------[tables]
// An opponent's throw, as this client replays it: how long its copy of the ball can be neither
// caught nor blocked here, since on the thrower's client it has already left the hand.
struct ThrowGrace {
    std::string_view anim;
    float possess;
    float block;
};
constexpr std::array<ThrowGrace, 8> kThrowGraces{{
    {"AS_BackPassToLeft", 0.5f, 0.5f},
    {"AS_BackPassToRight", 0.5f, 0.5f},
    {"PassNormal", 0.7f, 0.5f},
    {"PassOverhead", 1.0f, 0.3f},
    {"PassDown", 0.5f, 0.5f},
    {"Shoot", 1.0f, 0.2f},
    {"ShotFloat", 0.7f, 0.2f},
    {"Shot_Dunk", 1.0f, 0.2f},
}};

constexpr float kReplayFade = 0.1f, kReplayCatchFade = 0.05f;
constexpr float kNutmegReach = 5.0f;     // an opponent's nutmeg this close leaves us standing
constexpr float kNutmegDebuff = 2.0f;    // seconds without running
constexpr float kParamDamp = 0.15f;      // seconds
constexpr float kRunSpeed = 7.0f;        // "Speed" 1 at a full run
constexpr float kMaxShownSpeed = 20.0f;  // a proxy's teleport is no sprint
constexpr float kCameraFov = 55.0f, kAwarenessFov = 65.0f, kEndScreenFov = 60.0f;
constexpr float kAimAssistRange = 25.0f;
constexpr float kCameraRadius = 0.4f;      // the lens's room from scenery, clear of the near plane
constexpr float kCameraReturn = 6.0f;      // metres per second back out once the scenery is passed
constexpr float kShoulderHeight = 1.5f;    // the camera comes in towards this point of the character
constexpr float kFadeReach = 0.7f;         // a body this close to the line of sight is in the way
constexpr float kFadeNearCamera = 1.6f;    // or this close to the lens
constexpr float kFadedAlpha = 0.25f;
constexpr float kOwnFadeReach = 1.2f;      // camera this near its own character's shoulders
constexpr float kFadeRate = 6.0f;          // of full opacity, per second
constexpr float kAimAssistRate = 2.0f;     // of the angle to the hoop, per second
constexpr float kRingSpin = 100.0f;        // degrees per second
constexpr float kStandingOnCourtY = 5.0f;  // below the lobby balcony: placed on the court

const Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const Color kStaminaFull{0.0f, 1.0f, 1.0f, 1.0f};
const Color kStaminaLow{1.0f, 0.0f, 0.0f, 1.0f};

const ThrowGrace* FindThrowGrace(std::string_view anim) {
    for (const ThrowGrace& g : kThrowGraces)
        if (g.anim == anim) return &g;
    return nullptr;
}

float DistanceToSegment(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::distance(p, a + ab * t);
}

// An Euler angle in [0, 360) as a signed turn in (-180, 180].
float Signed(float degrees) {
    return degrees > 180.0f ? degrees - 360.0f : degrees;
}

}  // namespace

// --------------------------------------------------------------------------[animation calls]
void Player::PlayAnimation(std::string_view name, float transition) {
    // The bots answer the human's pass moves, never each other's.
    if (NetworkRunner* runner = Runner(); !isBot && runner && runner->IsSinglePlayer())
        for (AIBot* bot : world().FindObjectsOfType<AIBot>()) bot->PlayerAnimation(name);
    if (anim) anim->animator().CrossFadeInFixedTime(name, transition);
    if (HasStateAuthority()) ReportAnimation(name, false);
    RPC_SyncAnim(std::string(name));
}

PlayerRef Player::OwnerRef() const {
    const NetworkObject* o = Object();
    if (!o) return PlayerRef{};
    return o->InputAuthority().IsValid() ? o->InputAuthority() : o->StateAuthority();
}

void Player::ReportAnimation(std::string_view name, bool replay) {
    Services::Of(world())
        .events()
        .Make(time().time, "anim")
        .Add("player", static_cast<std::int64_t>(OwnerRef().raw))
        .Add("name", name)
        .Add("replay", replay)
        .Emit();
}

// -----------------------------------------------------------------------------------[replay]
void Player::ReplayAnimation(const std::string& animname) {
    SetBallHand(animname);
    if (HasStateAuthority()) return;  // it played the animation when it called it
    const bool catching = animname == "CatchL" || animname == "CatchR";
    // A name the animator does not know (a forged message) changes nothing on screen.
    if (anim && anim->animator().HasState(animname))
        anim->animator().CrossFadeInFixedTime(animname, catching ? kReplayCatchFade : kReplayFade);
    ReportAnimation(animname, true);
    Player* local = gameManager ? gameManager->localPlayer.get() : nullptr;
    if (!local || local == this || local->TeamID.Get() == TeamID.Get()) return;
    GraceOpponentThrow(animname);
    if ((animname == "Skill_TechNutmeg" || animname == "Armature_BackDribble") &&
        glm::distance(transform().position(), local->transform().position()) <= kNutmegReach)
        local->GKTeleportMovementDebuff = kNutmegDebuff;
}

// The dribble moves say which hand the ball ends in.
void Player::SetBallHand(std::string_view animname) {
    if (animname == "BackDribbleL" || animname == "SpinL" || animname == "CrossL") leftHolding = true;
    if (animname == "BackDribbleR" || animname == "SpinR" || animname == "CrossR") leftHolding = false;
}

void Player::GraceOpponentThrow(std::string_view animname) {
    Ball* ball = gameManager ? gameManager->currentBall : nullptr;
    const ThrowGrace* grace = FindThrowGrace(animname);
    if (!ball || !grace) return;
    ball->IFramesPossess = grace->possess;
    ball->IframesBlockClientSided = grace->block;
}

// ----------------------------------------------------------------------[animator parameters]
void Player::UpdateAnimatorParameters() {
    if (!anim) return;
    const float dt = time().deltaTime;
    const Vec3 velocity = ShownVelocity(dt);
    const float speed = glm::length(velocity);
    float hand = 0.0f;  // the blend between the right- and the left-hand dribble
    if (HoldsBall())
        hand = leftHolding ? -1.0f : 1.0f;
    else if (speed > 1.0f)
        hand = leftHolding ? -0.01f : 0.01f;
    const Vec3 local = math::InverseTransformDirection(transform().rotation(), velocity);
    anim::Animator& a = anim->animator();
    a.SetFloat("Speed", speed / kRunSpeed, kParamDamp, dt);
    a.SetFloat("Transition", hand, kParamDamp, dt);
    a.SetFloat("TackleX", 0.5f * local.x, kParamDamp, dt);
    a.SetFloat("TackleY", 0.5f * local.z, kParamDamp, dt);
}

// The simulating client reads its controller; a proxy's controller only follows the drawn
// position, so its motion is measured from frame to frame.
Vec3 Player::ShownVelocity(float dt) {
    const Vec3 position = transform().position();
    Vec3 moved(0.0f);
    if (shownPositionKnown_ && dt > 0.0f)
        moved = math::ClampMagnitude((position - shownPosition_) / dt, kMaxShownSpeed);
    shownPosition_ = position;
    shownPositionKnown_ = true;
    if (!HasStateAuthority()) return moved;
    const CharacterController* cc = kcc ? kcc->controller() : nullptr;
    return cc ? cc->RealVelocity() : Vec3(0.0f);
}

// -----------------------------------------------------------------------------------[camera]
void Player::ViewUpdate() {
    if (HasStateAuthority()) CameraUpdate();
    PossessionRing();
    if (!HasStateAuthority()) PingIcon();
}

void Player::CameraUpdate() {
    const float dt = time().deltaTime;
    if (CameraPivot && playerInput) {
        // Yaw then pitch, never rolled: the two turns without a third about the view axis.
        const Vec2 look = playerInput->_input.LookRotation;
        CameraPivot->transform().SetRotation(math::AngleAxis(look.y, math::kUp) *
                                             math::AngleAxis(look.x, math::kRight));
    }
    if (camShake) camShake->shaker.SetEnabled(true);
    fovMultiTemp += (1.0f - fovMultiTemp) * math::Clamp01(10.0f * dt);
    if (isBot) {  // a bot's camera is never shown
        if (camShake) camShake->shaker.SetEnabled(false);
        return;
    }
    FollowCameraHandle(dt);
    if (IsGameEndCam) EndScreenCamera();
    if (world().screen().drawn) {  // the ball's nearness only places the HUD's marker
        PredictionCheckUpdate();
        UpdateHud();
    }
    AimAssist(dt);
}

SceneCamera* Player::Lens() const {
    return cam ? cam->GetComponent<SceneCamera>() : nullptr;
}

// Eases in over the first half second after spawn, then follows the handle rigidly.
void Player::FollowCameraHandle(float dt) {
    if (camHolder && CameraHandle) {
        Transform& holder = camHolder->transform();
        const Transform& handle = CameraHandle->transform();
        const float t = math::Clamp01(lerp_default);
        const Vec3 wanted = KeepCameraOutOfScenery(handle.position(), dt);
        holder.SetPosition(holder.position() + (wanted - holder.position()) * t);
        holder.SetRotation(math::Slerp(holder.rotation(), handle.rotation(), lerp_default));
        if (SceneCamera* lens = Lens()) {
            const float fov =
                fovMultiTemp * (HasAbility(abilities, AbilityFlags::Awareness) ? kAwarenessFov : kCameraFov);
            lens->fieldOfView += (fov - lens->fieldOfView) * t;
        }
    }
    lerp_default += 2.0f * dt;
    ApplyCameraShake();
    if (world().screen().drawn) FadeCharactersInTheWay(dt);
}

// The handle keeps its place behind the shoulder. Where the arena's walls, stands or hoop posts
// stand between it and the character, the camera comes in along its line of sight onto the
// character's shoulders (its look kept, so the player stays where the screen had them, only
// nearer) to just in front of them, at once, and eases back out once they are passed. Both the
// pivot's line and the shoulders' line to the handle are swept, so neither cuts through scenery.
Vec3 Player::KeepCameraOutOfScenery(Vec3 wanted, float dt) {
    if (!CameraPivot) return wanted;
    const Vec3 pivot = CameraPivot->transform().position();
    const Vec3 shoulders = transform().position() + Vec3(0.0f, kShoulderHeight, 0.0f);
    const float full = glm::distance(shoulders, wanted);
    if (full < 1e-3f) return wanted;
    QueryFilter scenery;
    scenery.mask = Layer::Ground | Layer::Walls;  // the static arena: never characters or the ball
    scenery.triggers = QueryTriggers::Ignore;
    const PhysicsWorld& physics = PhysicsSystem::Of(world()).physics();
    const Shape lens = Shape::Sphere(kCameraRadius);
    float clear = 1.0f;  // of the way out from the shoulders
    for (const Vec3 from : {pivot, shoulders})
        if (auto hit = physics.SweepShape(lens, math::Identity(), from, wanted, scenery))
            clear = std::min(clear, hit->fraction);
    const float reach = clear * full;
    cameraReach = reach < cameraReach ? reach : std::min(reach, cameraReach + kCameraReturn * dt);
    return shoulders + (wanted - shoulders) * (cameraReach / full);
}

// Another character between the camera and the player, or right at the lens, is drawn see-through
// on this client until it is out of the way; so is the player's own, once scenery behind it has
// pulled the camera in onto its shoulders.
void Player::FadeCharactersInTheWay(float dt) {
    if (!camHolder) return;
    const float ownTarget = cameraReach < kOwnFadeReach ? kFadedAlpha : 1.0f;
    cameraFade += std::clamp(ownTarget - cameraFade, -kFadeRate * dt, kFadeRate * dt);
    const Vec3 eye = camHolder->transform().position();
    const Vec3 forward = camHolder->transform().forward();
    const Vec3 self = transform().position();
    constexpr float kBody[] = {0.3f, 0.8f, 1.3f, 1.8f};  // heights up a character
    for (Player* other : world().FindObjectsOfType<Player>()) {
        if (other == this) continue;
        const Vec3 feet = other->transform().position();
        bool inTheWay = false;
        for (float h : kBody) {
            const Vec3 p = feet + Vec3(0.0f, h, 0.0f);
            // Right at the lens and in view, or across a line of sight to the player's body.
            inTheWay = inTheWay || (glm::distance(p, eye) < kFadeNearCamera && glm::dot(p - eye, forward) > 0.0f);
            for (float to : kBody) inTheWay = inTheWay || DistanceToSegment(p, eye, self + Vec3(0.0f, to, 0.0f)) < kFadeReach;
        }
        const float target = inTheWay ? kFadedAlpha : 1.0f;
        const float step = kFadeRate * dt;
        other->cameraFade += std::clamp(target - other->cameraFade, -step, step);
    }
}

// The shaker's offset sits on the camera, inside the holder that follows the handle.
void Player::ApplyCameraShake() {
    if (!cam || !camShake || !camHolder || cam->transform().parent() != &camHolder->transform()) return;
    const ShakeOffset& shake = camShake->shaker.offset();
    cam->transform().SetLocalPosition(shake.position);
    const bool still = shake.rotation == Vec3(0.0f);  // no shake running: the lens looks straight
    cam->transform().SetLocalRotation(still ? math::Identity() : math::FromEuler(shake.rotation));
}

void Player::EndScreenCamera() {
    const GameObject* spot = gameManager ? gameManager->GameEndCamPos : nullptr;
    if (camHolder && spot)
        camHolder->transform().SetPositionAndRotation(spot->transform().position(),
                                                      spot->transform().rotation());
    if (SceneCamera* lens = Lens()) lens->fieldOfView = kEndScreenFov;
}

// -------------------------------------------------------------------------------[aim assist]
// While a shot is charged near the hoop, the look drifts from the crosshair towards the hoop.
void Player::AimAssist(float dt) {
    const CharacterHud* hud = CharacterHud::Of(world());
    if (leftClickHoldTimer <= 0.0f || !playerInput || !gameManager || !hud || !hud->crosshairUI) return;
    const Transform* hoop = GetTargetHoop();
    SceneCamera* lens = Lens();
    if (!hoop || !lens) return;
    if (glm::distance(transform().position(), hoop->position()) >= kAimAssistRange) return;
    const Vec2 screen =
        Services::Of(world()).ui().ScreenPosition(*hud->crosshairUI, lens->ScreenSize());
    // Both from the camera over the shoulder: the crosshair's own ray, and the line from where
    // that ray starts to the hoop; the assist rests once the crosshair sits on the hoop's centre.
    const render::Ray ray = lens->ScreenPointToRay(screen);
    const Vec3 aimed = ray.direction;
    const Vec3 toHoop = math::Normalized(hoop->position() - ray.origin);
    // The turn in the look's own frame, so x stays pitch and y yaw whichever way the player faces.
    const Quat turn = math::Inverse(math::LookRotation(aimed)) * math::LookRotation(toHoop);
    const Vec3 euler = math::ToEuler(turn);
    playerInput->_input.LookRotation += kAimAssistRate * dt * Vec2(Signed(euler.x), Signed(euler.y));
}

// -----------------------------------------------------------------------[ring and ping icon]
// The ring marks the holder among the others' characters and the bots; one's own needs none.
void Player::PossessionRing() {
    if (!ballPossessSphere) return;
    ballPossessSphere->SetActive(false);
    if (!HoldsBall() || (HasStateAuthority() && !isBot)) return;
    ballPossessSphere->SetActive(true);
    spinAngle += kRingSpin * time().deltaTime;
    if (spinAngle > 360.0f) spinAngle -= 360.0f;
    ballPossessSphere->transform().SetRotation(math::FromEuler(-90.0f, spinAngle, 0.0f));
}

void Player::PingIcon() {
    render::MeshRenderer* slots = WifiPing ? WifiPing->GetComponent<render::MeshRenderer>() : nullptr;
    render::Material* icon = slots ? slots->Slot(0) : nullptr;
    if (!icon) return;
    icon->SetColor("_Color", PingColour(playerPing.Get()));
}

// --------------------------------------------------------------------------------------[hud]
void Player::UpdateHud() {
    CharacterHud* hud = CharacterHud::Of(world());
    if (!gameManager || !gameManager->currentBall || !hud) return;
    CharacterHud& gm = *hud;
    ShowBallMarker();
    Show(DirectionIndicator, false);
    Show(gm.crosshairUI, false);
    if (leftClickHoldTimer > 0.0f) {
        Show(gm.crosshairUI, true);
        Show(gm.triangleDir, false);
    }
    if (Text* tackle = gm.TackleText) {
        tackle->text = "Tackle Off";
        tackle->color = kWhite;
        if (TackleStance) {
            tackle->text = "Tackle On";
            tackle->color = kGreen;
        }
        if (HoldsBall()) tackle->text = "Pass";
    }
    if (gm.holdTimerSlider) gm.holdTimerSlider->SetValue(currentTimer);
    if (gm.GKreturnText)
        gm.GKreturnText->text = GKReturnCooldown < 0.0f
                                    ? std::string("Teleport GK")
                                    : "Cooldown " + std::to_string(static_cast<int>(GKReturnCooldown));
    if (gm.staminaSlider) gm.staminaSlider->SetValue(Stamina);
    if (gm.staminaFill) gm.staminaFill->color = Stamina >= 100.0f ? kStaminaFull : kStaminaLow;
    // The side choice closes once the character stands on the court, below the lobby.
    if (transform().position().y < kStandingOnCourtY) Show(gm.TeamSelectionUI, false);
}

void Player::ShowBallMarker() {
    Widget* marker = CharacterHud::Of(world())->ballPredictionUI;
    SceneCamera* lens = Lens();
    if (!marker) return;
    if (!BallNearby || !lens) return Show(marker, false);
    const Vec3 screen = lens->WorldToScreen(gameManager->currentBall->transform().position());
    Services::Of(world()).ui().SetScreenPosition(*marker, Vec2(screen.x, screen.y), lens->ScreenSize());
    Show(marker, true);
}

}  // namespace hw
