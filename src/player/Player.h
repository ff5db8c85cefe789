#pragma once
// The networked character of one participant (a human or a bot). Its owner (the client that
// spawned it) holds its state and input authority and runs its simulation; every other client
// holds a proxy that shows the networked properties, receives the RPCs and replays animations.
// Player.cpp holds its networked state and messages, creation and spawn, looks, ping, team,
// teleports and the order of its steps; each group of actions has its own file:
//   PlayerMovement.cpp  input handling of the tick, facing, running, per-frame timers
//   PlayerBall.cpp      pick-up, pass credit, dribble moves
//   PlayerShooting.cpp  shots, passes and the release pipeline
//   PlayerDefence.cpp   tackles, side dashes, blocks and steals
//   PlayerLagComp.cpp   position history, ping-scaled boxes, the ball-nearby sphere
//   PlayerView.cpp      animation calls and replay, camera, aim assist, ring, ping icon, HUD
//   PlayerNotices.cpp   goal notices, celebrations, quick chat, music intensity
//
// Sections: [network declarations] [tunables] [links] [operations] [movement] [possession]
// [shooting and passing] [defence] [lag compensation] [view] [notices] [kit and engine hooks]
// [local state]
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <memory>
#include <vector>

#include "common/AbilityFlags.h"
#include "common/Team.h"
#include "netdecl/GameDecl.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/net/Net.h"
#include "platform/ui/Color.h"
#include "player/GameplayInput.h"

namespace hw {

class AudioClip;
class Ball;
class CameraShake;
class GameManager;
class GameObject;
class KCC;
namespace render {
class MeshRenderer;
}
class PlayerInput;
class RootMotionHandler;
class SceneCamera;
class SkillPlayer;
class Transform;
class TextLabel;
namespace anim {
class AnimatorBehaviour;
}

class Player : public NetworkBehaviour {
    HW_NETWORK_BEHAVIOUR(Player)
public:
    // ------------------------------------------------------------------[network declarations]
    // Words 0, 1-17, 18, 19, 20, 21, 22, 23-26, 27-30, 31, 32, 33, 34.
    Networked<Team> TeamID{this};
    Networked<NetworkString<16>> Nickname{this};
    Networked<std::int32_t> score{this};
    Networked<bool> TackleStance{this};
    Networked<std::int32_t> glassesIndex{this, -1};  // -1: no glasses
    Networked<float> hairGradient{this};
    Networked<std::int32_t> hairIndex{this};
    Networked<Color> hairColor{this, Color(0.2156863f, 0.2156863f, 0.2156863f, 1.0f)};
    Networked<Color> hairColor2{this, Color(0.2156863f, 0.2156863f, 0.2156863f, 1.0f)};
    Networked<std::int32_t> skinColor{this};
    Networked<std::int32_t> jerseyNumber{this};
    Networked<std::int32_t> playerPing{this};  // milliseconds
    Networked<std::int32_t> ovr{this};

    // -----------------------------------------------------------------------------[tunables]
    float SprintSpeedBall = 7, SprintSpeed = 7, GroundAcceleration = 3, RotationSpeed = 8;
    float UpGravity = 25, DownGravity = 40, Stamina = 100, CelebrateSpeed = 30;
    float DunkReach = 2.15f;  // how far ahead of the feet the drawn slam holds the ball
    float speedDribbleDrag = 5, drag_DribbleDrag = 1, dribbleCooldown = 0;
    float TackleSpeed = 12, TackleSlightControl = 4;
    float PredictionRadius = 5, PredictionMovementOffsetMultiplier = 1,
          PredictionBallMovementOffsetMultiplier = 1, PredictionMovementRadiusMultiplier = 0.1f,
          PredictionBallMovementRadiusMultiplier = 1, MultiplierPrediction = 0;
    float FootstepAudioVolume = 0.5f;
    // The character's own steps and landing; the model's sound events pick from them.
    std::vector<std::shared_ptr<const AudioClip>> FootstepAudioClips;
    std::shared_ptr<const AudioClip> LandingAudioClip;
    float DashSpeed = 15, SpeedFOVDivider = 15, DashMultiplier = 20, canPossessBallSpeed = 10;
    float ShootMinForce = 15, ShootMaxForce = 50, ShootUpMin = 10, ShootUpMax = 20, ChargeRate = 1.5f;
    float MainForceLossMultiplier = 0, ShootMinCurve = 0, ShootMaxCurve = 1.3f, kickRadiusMultiplier = 1,
          SideBlockCooldown = 0.5f;

    // --------------------------------------------------------------------------------[links]
    // Set by the character template.
    KCC* kcc = nullptr;
    PlayerInput* playerInput = nullptr;
    anim::AnimatorBehaviour* anim = nullptr;
    GameObject* CameraPivot = nullptr;
    GameObject* CameraHandle = nullptr;
    GameObject* botCam = nullptr;
    CameraShake* botCamShake = nullptr;  // a disabled shaker: a bot never shakes the screen
    GameObject* ballRefPos = nullptr;    // ball anchor at the hands
    GameObject *kickPos = nullptr, *closeShotPos = nullptr, *dunkPos = nullptr, *passPos = nullptr,
               *overheadPos = nullptr, *downPassPos = nullptr, *flickPos = nullptr;
    GameObject* ballPossessSphere = nullptr;
    GameObject *PlayerHitbox = nullptr, *LaggingHitbox = nullptr, *TackleStanceHitbox = nullptr,
               *BlockMiddleHitbox = nullptr, *BlockUpHitbox = nullptr, *StealHitbox = nullptr;
    GameObject *ClientPrediction = nullptr, *SphereClientPrediction = nullptr;
    render::MeshRenderer* playerGFX = nullptr;  // material 0 skin, 1 jersey
    render::MeshRenderer* jerseyNumberRenderer = nullptr;
    std::vector<GameObject*> hairs;    // one per hair style
    std::vector<GameObject*> glasses;  // one per glasses model
    TextLabel* NameTag = nullptr;
    TextLabel* commsText = nullptr;
    anim::AnimatorBehaviour* commsAnim = nullptr;
    TextLabel* MVPTEXT = nullptr;
    GameObject* WifiPing = nullptr;
    GameObject* ImpactFrameCanvas = nullptr;
    GameObject* DirectionIndicator = nullptr;
    // Found at creation: the scene's camera, its shaker and the object that carries the shaker.
    GameObject* cam = nullptr;
    CameraShake* camShake = nullptr;
    GameObject* camHolder = nullptr;
    GameManager* gameManager = nullptr;  // found at spawn
    SkillPlayer* skill = nullptr;        // on the same object

    // ---------------------------------------------------------------------------[operations]
    void RPC_Comm(const std::string& comms, RpcInfo info = {});
    void RPC_switchBlue(RpcInfo info = {});
    void RPC_switchRed(RpcInfo info = {});
    void RPC_SuccessSteal(RpcInfo info = {});
    void RPC_AngkleBroken(RpcInfo info = {});
    void RPC_GKLOCKEDUI(RpcInfo info = {});
    void RPC_SyncAnim(const std::string& animname, RpcInfo info = {});
    void Rpc_UseSkill(RpcInfo info = {});
    void RPC_Teleport(Vec3 pos, Vec3 lookat, RpcInfo info = {});
    void RPC_TeleportDebuff(Vec3 pos, Vec3 lookat, RpcInfo info = {});
    void RPC_TeleportGameEnd(Vec3 pos, RpcInfo info = {});
    void RPC_SetTeam(Team team, RpcInfo info = {});
    void RPC_NotifyTooManyOnTeam(RpcInfo info = {});
    // clang-format off
    static constexpr RpcTable kRpcs{
        RpcBind<&Player::RPC_Comm>("RPC_Comm", RpcSources::StateAuthority, RpcTargets::All),
        RpcBind<&Player::RPC_switchBlue>("RPC_switchBlue", RpcSources::All, RpcTargets::StateAuthority),
        RpcBind<&Player::RPC_switchRed>("RPC_switchRed", RpcSources::All, RpcTargets::StateAuthority),
        RpcBind<&Player::RPC_SuccessSteal>("RPC_SuccessSteal", RpcSources::All, RpcTargets::StateAuthority),
        RpcBind<&Player::RPC_AngkleBroken>("RPC_AngkleBroken", RpcSources::All, RpcTargets::StateAuthority),
        RpcBind<&Player::RPC_GKLOCKEDUI>("RPC_GKLOCKEDUI", RpcSources::All, RpcTargets::StateAuthority),
        RpcBind<&Player::RPC_SyncAnim>("RPC_SyncAnim", RpcSources::StateAuthority, RpcTargets::All),
        RpcBind<&Player::Rpc_UseSkill>("Rpc_UseSkill", RpcSources::StateAuthority, RpcTargets::All),
        RpcBind<&Player::RPC_Teleport>("RPC_Teleport", RpcSources::All, RpcTargets::StateAuthority),
        RpcBind<&Player::RPC_TeleportDebuff>("RPC_TeleportDebuff", RpcSources::All, RpcTargets::StateAuthority),
        RpcBind<&Player::RPC_TeleportGameEnd>("RPC_TeleportGameEnd", RpcSources::All, RpcTargets::StateAuthority),
        RpcBind<&Player::RPC_SetTeam>("RPC_SetTeam", RpcSources::All, RpcTargets::StateAuthority),
        RpcBind<&Player::RPC_NotifyTooManyOnTeam>("RPC_NotifyTooManyOnTeam", RpcSources::All, RpcTargets::StateAuthority),
    };
    // clang-format on

    // Applies the networked looks and the jersey of the side held now.
    void Customize();
    // Carries out a pending teleport; the last step of the owner's tick.
    void NetworkUpdateRespawn();
    // Takes the ball after a steal, a catch or a dunk-in: asks for its authority (again 0.2 s and
    // 0.4 s later when it comes from the other side) and announces this character as its holder.
    void StealSuccess();
    // The fall after an ankle break; the replay of an animation on this client.
    void FallDown();
    void ReplayAnimation(const std::string& animname);

    // -----------------------------------------------------------------------------[movement]
    // The tick's input handling: gates of every action in their order, facing, running, move.
    void ProcessInput(const GameplayInput& input);
    // Forces the facing along `dir` for `setdirTime` seconds (skill moves).
    void LookatcamCurrent(float setdirTime, Vec3 dir);
    // The frame's countdown of the action timers (input authority).
    void CountDownTimers(float dt);
    // The holder of the ball is this character.
    bool HoldsBall() const;

    Vec3 moveDirection{0.0f};
    Vec3 _moveVelocity{0.0f};
    Vec3 lookDirSet{0.0f};
    // Below 0: ready; above 0: the effect holds. Never clamped.
    float SetDirLookTimer = 0, LookAtCamTimer = 0, ActionTimer = 0, KickCooldownTimer = 0,
          LeftClickCooldown = 0, fakeoutCD = 0, sideDashTimer = 0, SlightControlTimer = 0,
          isSlideDragTimer = 0, isPassDragTimer = 0, DragDribbleTimer = 0, PassSuccessTimer = 0,
          GKReturnCooldown = 0, GKTeleportMovementDebuff = 0, OneTwoTimer = 0, PerfectPassTimer = 0,
          IsSprintTimer = 0;
    float leftClickHoldTimer = 0;  // the shot charge
    float currentTimer = 0;        // its copy for the charge bar
    bool inZone = false;
    bool Celebrating = false;

    // ---------------------------------------------------------------------------[possession]
    void BallPossessNetworkUpdate();  // end of every tick: grace upkeep and the pick-up
    void PassCheck();                 // every physics step: a completed pass is credited
    void Dribble(const GameplayInput& input);
    void DribbleFinish();
    bool HeldByTeammate() const;
    bool BallLastTouchedEnemyPossesorCheck() const;

    PlayerRef curBallStateAuthority{};
    bool leftHolding = false;
    bool DragLeft = false, DragRight = false, DragBack = false;

    // -----------------------------------------------------------------[shooting and passing]
    Transform* GetTargetHoop() const;
    Transform* GetFriendlyHoop() const;
    Vec3 GetProjectedHoopPos(Vec3 hoopPos) const;
    void ShotRay(Vec3& point) const;
    void ShootBallCurve(GameObject* startPos, Vec3 Force, Vec3 curve, int curveType,
                        std::string_view animName, float delay, bool isPass);
    void ShootBallPass(const GameplayInput& input, bool manual);
    void ShootBallLeftClick();
    // The shot bands of the release: within 4 of the hoop, within 12, beyond.
    void ShootDunk();
    void ShootClose();
    void ShootBallNormal();

    Vec3 tempForce{0.0f}, tempCurve{0.0f};
    int tempAnimCurve = 0;
    float delayTemp = 0;        // counted down every frame
    float timeDelayOffset = 0;  // counted up every frame
    GameObject* startPosTemp = nullptr;
    bool tempPass = false;
    Vec3 tempCamForward{0.0f};
    Vec3 tempPos{0.0f};
    Vec3 forceNormalTemp{0.0f};
    int currentGoalScore = 2;
    Ref<Player> BotTargetPass;
    Ref<Player> OneTwoInititor;  // who started the one-two this character finishes

    // ------------------------------------------------------------------------------[defence]
    // The tackle key: toggles the stance, or dashes sideways with a direction key held.
    void Tackle(const GameplayInput& input);
    // A side dash steered by the stick (`dribbleButton`) or by the direction keys.
    void TackleDash(const GameplayInput& input, bool dribbleButton);
    void DefenceStep();  // every physics step, after the pass credit
    // The holder's side of a steal: hands the ball to `thief` and tells it, once this client owns
    // the ball (a restart's receiver may hold it while another client keeps it).
    void LoseBallTo(Player& thief);
    // The thief's side of a steal (from RPC_SuccessSteal): notice, lunge, and the ball's request.
    void StealCredit();
    // One request for the ball's authority ignoring its grace; granted, this character holds it.
    void GKSAVEREQUEST();
    // Swats the ball away in a random direction, mostly behind the blocker.
    void BlockBallRandom();
    // "BLOCK +100" when `CloseHit`, else "INTERCEPT +100".
    void CheckTackleNotif(bool CloseHit);
    // The keeper's save against an opponent's ball: "NEAR SAVE +100" when `near2` is non-zero,
    // else "SAVED +300". Called by name by animations or the scene.
    void GKSAVENOTIF(int near2);
    // The event-log line of a steal or a block by `by` of the ball `from` had (or last touched):
    // `caught` when the defender kept the ball, false for a swat.
    void ReportDefence(std::string_view ev, const Player& by, const Player* from, bool caught);
    void ReportBlock(const Ball& ball, bool caught);
    // Every rendered frame: the stance box and the animator's "TackleStance".
    void StanceBoxUpdate();

    float tackleStanceCD = 0, isBallHitboxHitTimer = 0, getTackledTimer = 0;
    float stealAskTimer = 0;  // a tackle waiting for the ball to become this client's

    // ---------------------------------------------------------------------[lag compensation]
    struct PosRecord {
        float time;
        Vec3 position;
    };
    Vec3 GetPastPosition(float delay) const;
    void UpdatePlayerHitbox();     // every physics step, after the defence step
    void PredictionCheckUpdate();  // every drawn frame, from the camera step

    std::deque<PosRecord> positionHistory;
    // The template's local scales of the body, low block and high block boxes.
    Vec3 PlayerHitboxScale{1.0f}, BlockingHitboxScale{1.0f}, BlockingJumpScale{1.0f};
    Vec3 offsetBall{0.0f};
    float smoothedPredictionRadius = 0;
    Vec3 smoothedOffsetBall{0.0f};
    bool BallNearby = false;

    // ---------------------------------------------------------------------------------[view]
    // The only way actions play animations: bots hear of it, the animator cross-fades, the
    // other clients replay it.
    void PlayAnimation(std::string_view name, float transition);
    void ViewUpdate();  // after every frame: camera, ring, ping icon, HUD

    float lerp_default = 0;
    float fovMultiTemp = 0;
    float spinAngle = 0;
    // How far the camera may stand from its pivot before it would enter the arena's scenery.
    float cameraReach = std::numeric_limits<float>::infinity();
    // How solid this character is drawn on this client (1 solid): the local player's camera fades
    // a character standing between it and the player.
    float cameraFade = 1.0f;

    // ------------------------------------------------------------------------------[notices]
    // What an accepted goal means for this client's own character: scorer, assister, the
    // player who put it in his own hoop, or a bystander.
    void ScoredGoalCheck(bool blueScored);
    // The notice of kind `i` (0 scorer, 1 assist, 2 bystander, 3 own goal) naming `goaler`,
    // with its points.
    void ScoredNotif(int i, const Player* goaler);
    // "SCORED BY:" with the goaler's name in the side's colour and rating; empty alone.
    std::string GetScorerNotif(const Player* goaler) const;
    // A scorer's celebration: root motion carries the character for 3.8 s.
    void Celebrate();
    // The tick's quick chat: 1, 2, 3 call PASS, NICE, SORRY, then 2 s of quiet.
    void QuickChat(const GameplayInput& input);
    void AskBotsPass();
    // Every frame of the input authority: how tense the match is from here, for the music.
    void MusicIntensityUpdate();

    float commCD = 0;
    RootMotionHandler* RM = nullptr;  // only while celebrating

    // ------------------------------------------------------------------[kit and engine hooks]
    Player();
    void Awake() override;
    void Spawned() override;
    void FixedUpdateNetwork() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void Render() override;

    // ---------------------------------------------------------------------------[local state]
    AbilityFlags abilities = AbilityFlags::None;
    bool isBot = false;
    bool colorChanged = false;
    render::MeshRenderer* hairRend = nullptr;
    int appliedSkin_ = -1;  // the skin index last put on the body material
    Vec3 posTemp{0.0f};
    Vec3 lookTemp{0.0f};
    float StartMovementDebuff = 0.0f;
    bool IsGameEndCam = false;

    // ----------------------------------------------------------------------[scheduled steps]
    // Delayed and repeating calls (Invoke); tests hold or inspect them by these members.
    void CheckPing();
    void SetSinglePlayerTeam();
    void CanMove();
    // Scheduled steps of the throws: each releases only if the character still holds the ball,
    // except the launch itself, which its callers have checked.
    void ShootNormalDelay();
    void ShootNormalDunk();
    void ShootNormalCloseDelay();
    void ShootBall2();
    void FinishCelebrate();

private:
    void StopGKLOCKEDUI();
    void PublishLooks();
    void ApplyAttractors();
    void ApplyHairAndGlasses();
    void ApplySkin();
    void ReportTeamChange();
    void SetPlayerhitbox();
    void CatchBall(Vec3 ballDir);  // the catch animation and shake of a fast ball
    void LaunchAfterWindUp();
    static bool IsZero(Vec3 v) { return glm::dot(v, v) < 1e-10f; }
    Vec3 CameraRight() const;  // of this character's camera (a bot's own), else of the body
    Vec3 CameraForward() const;
    // The view's steps (PlayerView.cpp).
    PlayerRef OwnerRef() const;
    void ReportAnimation(std::string_view name, bool replay);
    void SetBallHand(std::string_view animname);
    void GraceOpponentThrow(std::string_view animname);
    void UpdateAnimatorParameters();  // every rendered frame
    Vec3 ShownVelocity(float dt);
    void CameraUpdate();
    Vec3 KeepCameraOutOfScenery(Vec3 wanted, float dt);
    void FadeCharactersInTheWay(float dt);
    SceneCamera* Lens() const;
    void FollowCameraHandle(float dt);
    void ApplyCameraShake();
    void EndScreenCamera();
    void AimAssist(float dt);
    void PossessionRing();
    void PingIcon();
    void UpdateHud();
    void ShowBallMarker();

    // Steps of the tick's input handling (PlayerMovement.cpp).
    struct RunPace {
        float speed, acceleration;
    };
    void ChargeShot(const GameplayInput& input, float dt);
    void FakeShot(const GameplayInput& input, Vec3 lastDirection);
    void TryActions(const GameplayInput& input);
    RunPace PaceNow();
    void Run(const GameplayInput& input, RunPace pace, float dt);
    void SlightControl(const GameplayInput& input, RunPace pace, float dt);
    void Face(float dt);
    bool Free() const;  // no action lock and no celebration
    bool OpponentHoldsBall() const;
    void ReportState();  // the once-a-second `player_state` line

    Team reportedTeam_ = Team::None;
    Vec3 shownPosition_{0.0f};  // where the last rendered frame drew the character
    bool shownPositionKnown_ = false;
};

static_assert(std::string_view(Player::kNetTypeName) == decl::kPlayer.name);
static_assert(SameRpcDecls(Player::kRpcs.decls, decl::kPlayerRpcs),
              "Player's RPC bindings differ from its row in netdecl/GameDecl.h");

}  // namespace hw
