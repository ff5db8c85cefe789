/*
 * Drives one networked character: finds its scene objects, publishes the owner's looks, takes
 * remote calls and fixes the order of its tick and frame steps. Networked properties carry the
 * state; Render, on owner and proxies alike, polls them and applies what is new. A remote call's
 * body runs only past its Rpc gate, with the sources and targets bound in kRpcs. Teleports take
 * two steps: the call stores a position and a look point, and the end of the owner's tick carries
 * them out. Awake must run before Spawned, which relies on isBot.
 */
#include "player/Player.h"

#include <fmt/format.h>

#include "ads/CrazyAds.h"
#include "ads/YodoAds.h"
#include "bots/AIBot.h"
#include "common/CharacterHud.h"
#include "platform/render/MeshRenderer.h"
#include "common/PrefKeys.h"
#include "common/StoredValue.h"
#include "common/Show.h"
#include "common/TextLabel.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "match/PredictorAdjust.h"
#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/kcc/CharacterController.h"
#include "platform/kcc/KCC.h"
#include "player/CameraShake.h"
#include "player/PlayerInput.h"
#include "profile/CustomizationManager.h"
#include "skills/SkillPlayer.h"

// Sections: [creation] [spawn] [looks] [ping and team] [teleports] [other rpcs] [ticks and frames]

namespace hw {

namespace {

constexpr char kTooMany[] = "\n\n\n\n\nTOO MANY PLAYERS ON THAT TEAM!";

bool Finite(Vec3 v) {
    return math::IsFinite(v);
}

}  // namespace

// ---------------------------------------------------------------------------------[creation]
Player::Player() = default;

void Player::Awake() {
    cam = world().Find("MainCamera");
    camShake = cam ? cam->GetComponentInParent<CameraShake>() : nullptr;
    Show(DirectionIndicator, false);
    Show(ImpactFrameCanvas, false);
    // The repeating calls are set up before the network spawn, so CheckPing tests IsSpawned
    // itself.
    InvokeRepeating(&Player::CheckPing, 1.0f, 0.5f);
    InvokeRepeating(&Player::ReportState, 1.0f, 1.0f);
    // Looked up once, so the AIBot component must already be on the object when Awake runs.
    isBot = GetComponent<AIBot>() != nullptr;
    if (isBot) {  // a bot never moves the player's camera
        cam = botCam;
        camShake = botCamShake;
    }
    // Worked out after the bot branch, so a bot's holder comes from its own shaker and not from
    // the scene camera's.
    Transform* holder = camShake ? camShake->transform().parent() : nullptr;
    camHolder = holder ? &holder->gameObject() : nullptr;
    if (!skill) skill = GetComponent<SkillPlayer>();
    SetPlayerhitbox();
}

// ------------------------------------------------------------------------------------[spawn]
void Player::Spawned() {
    gameManager = world().FindObjectOfType<GameManager>(true);
    // Leaves a bot with its game manager found but none of the human set-up below, neither the
    // stored profile nor the team choice.
    if (isBot) return;  // the bot spawner applies a bot's looks
    Customize();
    if (!HasStateAuthority()) return;
    Store& store = Services::Of(world()).store();
    store.SetInt(keys::Retry, 0);
    if (YodoAds* yodo = YodoAds::Instance(world())) yodo->adShowed = 0;
    if (CrazyAds* crazy = CrazyAds::Instance(world())) crazy->adShowed = 0;
    if (CustomizationManager* profile = CustomizationManager::Instance(world()))
        abilities = profile->GetCombinedAbilities();
    PublishLooks();
    // Only the owner gets this far, so the name tag and ping icon vanish on the owner's screen
    // while other clients keep theirs.
    Show(NameTag ? &NameTag->gameObject() : nullptr, false);
    Show(WifiPing, false);
    Show(ImpactFrameCanvas, true);
    Nickname = store.GetString(keys::PlayerName, "");  // the network string keeps 16 characters
    const CustomizationManager* profile = CustomizationManager::Instance(world());
    ovr = profile ? profile->curOVR : 0;
    SetPlayerhitbox();
    // Alone, the side is Blue without asking.
    if (Runner()->IsSinglePlayer()) {
        // Ends in RPC_SetTeam, which also queues the teleport to the side's first spawn point.
        Invoke(&Player::SetSinglePlayerTeam, 0.2f);
    } else if (CharacterHud* hud = CharacterHud::Of(world()); hud && hud->TeamSelectionUI) {
        hud->TeamSelectionUI->SetActive(true);
    }
}

// The owner's profile looks become networked properties for everyone to draw.
void Player::PublishLooks() {
    Store& store = Services::Of(world()).store();
    CustomizationManager* profile = CustomizationManager::Instance(world());
    if (profile) hairIndex = profile->selectedHairIndex;
    // Read as the profile reads them: a bad stored value is no glasses, a flat gradient.
    glassesIndex = ReadStoredInt(store, log(), keys::Glasses, -1, -1, static_cast<int>(glasses.size()) - 1);
    hairGradient = ReadStoredFloat(store, log(), keys::Gradient, 0.0f, -0.1f, 0.3f);
    // Glasses and gradient come from the store and are published even without a profile; the
    // values below then keep their defaults.
    if (!profile) return;
    hairColor = profile->color1;
    hairColor2 = profile->color2;
    skinColor = profile->curSkinIndex;
    jerseyNumber = profile->curJerseyNumber;
    // Customize ran earlier in Spawned, before the number was set, so the owner's shirt is
    // refreshed here.
    profile->ChangeJerseyNumberPreview(jerseyNumberRenderer, jerseyNumber);
}

// ------------------------------------------------------------------------------------[looks]
void Player::Customize() {
    // Runs at spawn and again on each change of side seen by ReportTeamChange, so everything here
    // must bear being applied repeatedly.
    if (NameTag) NameTag->text = Nickname.Get();
    if (const CustomizationManager* profile = CustomizationManager::Instance(world())) {
        ApplySkin();
        if (render::Material* jersey = playerGFX ? playerGFX->Slot(1) : nullptr)
            jersey->SetColor("_Color", TeamColor(TeamID));
        profile->ChangeJerseyNumberPreview(jerseyNumberRenderer, jerseyNumber);
    }
    if (HasStateAuthority() && !isBot) ApplyAttractors();  // the hoops are the local human's
}

// The owner's own hoop pushes the ball away and the other pulls a little; alone, both pull.
void Player::ApplyAttractors() {
    PredictorAdjust* blue = gameManager ? gameManager->bluePredict : nullptr;
    PredictorAdjust* red = gameManager ? gameManager->redPredict : nullptr;
    if (!blue || !red) return;
    if (Runner()->IsSinglePlayer()) {
        blue->attractionforce = red->attractionforce = 1.0f;
        return;
    }
    // With no side chosen yet neither branch matches, and both hoops keep the force they had.
    const Team team = TeamID;
    if (team == Team::Red) {
        red->attractionforce = -30.0f;
        blue->attractionforce = 1.0f;
    } else if (team == Team::Blue) {
        blue->attractionforce = -30.0f;
        red->attractionforce = 1.0f;
    }
}

// Hair and glasses appear as the networked indices name them; the hair colours are applied once.
void Player::ApplyHairAndGlasses() {
    const int h = hairIndex;
    if (h >= 0 && h < static_cast<int>(hairs.size())) {
        GameObject* hair = hairs[static_cast<std::size_t>(h)];
        // A hair object that is already active is skipped, so the renderer lookup is not repeated
        // every frame.
        if (hair && !hair->activeSelf()) {
            hair->SetActive(true);
            hairRend = hair->GetComponent<render::MeshRenderer>();
        }
    }
    const int g = glassesIndex;
    // The index -1 fails the lower bound, which is how "no glasses" shows nothing.
    if (g >= 0 && g < static_cast<int>(glasses.size())) Show(glasses[static_cast<std::size_t>(g)], true);
    if (colorChanged || !hairRend) return;
    // Gives a renderer without materials one of its own, so that index 0 below exists.
    if (hairRend->materials.empty()) hairRend->materials.push_back(render::NamedMaterial("Hair", render::ShaderKind::Hair));
    render::Material& m = *hairRend->materials[0];
    const float gradient = hairGradient;
    m.SetColor("_TopColor", hairColor);
    m.SetColor("_BottomColor", hairColor2);
    // The band between the two heights is always 0.1 wide: a gradient of 0.3 gives 0.2 to 0.3.
    m.SetFloat("_MinY", gradient - 0.1f);
    m.SetFloat("_MaxY", gradient);
    colorChanged = true;
}

// The networked skin choice in the profile's tones, on the body's skin material; again only when
// the choice changes (the owner publishes it after spawning).
void Player::ApplySkin() {
    const int skin = skinColor;
    // appliedSkin_ starts at -1 and the networked choice at 0, so the first call gets past this
    // test even for the default skin.
    if (skin == appliedSkin_) return;  // every frame: the choice rarely changes
    const CustomizationManager* profile = CustomizationManager::Instance(world());
    render::Material* body = playerGFX ? playerGFX->Slot(0) : nullptr;
    if (!profile || !body) return;
    if (skin < 0 || skin >= static_cast<int>(profile->curSkinColors.size())) return;
    body->SetColor("_Color", profile->curSkinColors[static_cast<std::size_t>(skin)]);
    // Recorded only after the colour is set: when the profile, the material or a valid index is
    // lacking, the next rendered frame tries again.
    appliedSkin_ = skin;
}

// ----------------------------------------------------------------------------[ping and team]
void Player::CheckPing() {
    if (!IsSpawned() || !HasStateAuthority()) return;
    NetworkRunner* runner = Runner();
    // The round trip is in seconds and the cast drops the fraction: 0.0857 becomes 85 ms.
    playerPing = static_cast<std::int32_t>(runner->GetPlayerRtt(runner->LocalPlayer()) * 1000.0);
}

void Player::SetSinglePlayerTeam() {
    log().Info("Team");
    RPC_SetTeam(Team::Blue);
}

void Player::RPC_SetTeam(Team team, RpcInfo info) {
    if (!Rpc<&Player::RPC_SetTeam>(info, team)) return;
    if (team != Team::Red && team != Team::Blue) team = Team::None;  // an off-list word is no side
    if (gameManager) gameManager->LockCursor();
    TeamID = team;
    // The side is already stored here, so a scene without spawn points still gets its team and
    // merely skips the teleport.
    if (!gameManager || gameManager->team1Spawns.empty() || gameManager->team2Spawns.empty()) return;
    // Each side's first spawn serves as the other's look point, so players arrive facing the
    // opposite end.
    const Vec3 blue = gameManager->team1Spawns.front()->transform().position();
    const Vec3 red = gameManager->team2Spawns.front()->transform().position();
    if (team == Team::Blue)
        RPC_Teleport(blue, red);
    else
        RPC_Teleport(red, blue);
}

// Unlike RPC_SetTeam, the two switch calls change the side alone and leave the character where it
// stands; jersey and attractors follow when Render notices the new value.
void Player::RPC_switchBlue(RpcInfo info) {
    if (!Rpc<&Player::RPC_switchBlue>(info)) return;
    TeamID = Team::Blue;
}

void Player::RPC_switchRed(RpcInfo info) {
    if (!Rpc<&Player::RPC_switchRed>(info)) return;
    TeamID = Team::Red;
}

void Player::RPC_NotifyTooManyOnTeam(RpcInfo info) {
    if (!Rpc<&Player::RPC_NotifyTooManyOnTeam>(info)) return;
    if (gameManager) gameManager->Notification(kTooMany, 1.0f, this);
}

// A `team` line whenever this client sees the character's side change.
// The looks follow it: the jersey colour and the owner's hoop attractors depend on the side.
void Player::ReportTeamChange() {
    const Team team = TeamID;
    if (team == reportedTeam_) return;
    // Stored before the work so that one change yields one event. It starts at None, so a
    // character that has no side yet reports nothing.
    reportedTeam_ = team;
    Customize();
    // The event names the input authority as the player and falls back to the state authority when
    // none is assigned.
    const PlayerRef owner =
        Object()->InputAuthority().IsValid() ? Object()->InputAuthority() : Object()->StateAuthority();
    Services::Of(world())
        .events()
        .Make(time().time, "team")
        .Add("player", static_cast<std::int64_t>(owner.raw))
        .Add("nickname", Nickname.Get())
        .Add("team", ToString(team))
        .Emit();
}

// --------------------------------------------------------------------------------[teleports]
void Player::RPC_Teleport(Vec3 pos, Vec3 lookat, RpcInfo info) {
    if (!Rpc<&Player::RPC_Teleport>(info, pos, lookat)) return;
    // A NaN must be stopped here: IsZero compares with less-than, which is false for NaN, so the
    // respawn step would take it as a real request and move the character there.
    if (!Finite(pos) || !Finite(lookat)) return log().Warning("RPC_Teleport dropped: not a finite position");
    posTemp = pos;
    lookTemp = lookat;
}

void Player::RPC_TeleportDebuff(Vec3 pos, Vec3 lookat, RpcInfo info) {
    if (!Rpc<&Player::RPC_TeleportDebuff>(info, pos, lookat)) return;
    if (!Finite(pos) || !Finite(lookat))
        return log().Warning("RPC_TeleportDebuff dropped: not a finite position");
    posTemp = pos;
    lookTemp = lookat;
    StartMovementDebuff = 1.0f;
    // Fires after the same one second that StartMovementDebuff is set to.
    Invoke(&Player::CanMove, 1.0f);
}

void Player::RPC_TeleportGameEnd(Vec3 pos, RpcInfo info) {
    if (!Rpc<&Player::RPC_TeleportGameEnd>(info, pos)) return;
    if (!Finite(pos)) return log().Warning("RPC_TeleportGameEnd dropped: not a finite position");
    posTemp = pos;
    // This is a point in the world, not a direction: the character turns from its new position
    // towards (0, 0, 1).
    lookTemp = Vec3(0.0f, 0.0f, 1.0f);
    IsGameEndCam = true;
    if (anim) anim->animator().Play("NormalMovement");
}

// After a restart a holder takes the ball's authority straight from the kit.
void Player::CanMove() {
    // Possession is checked when the delay ends, since the ball may have changed hands meanwhile.
    // A true result also proves that gameManager and currentBall are set, which the next line
    // relies on.
    if (!HoldsBall()) return;
    if (NetworkObject* ball = gameManager->currentBall->Object()) ball->RequestStateAuthority();
}

bool Player::HoldsBall() const {
    Ball* ball = gameManager ? gameManager->currentBall : nullptr;
    return ball && ball->curPossesor() == this;
}

void Player::NetworkUpdateRespawn() {
    // The test is on squared length below 1e-10, so targets within 0.00001 of the origin count as
    // none too.
    if (IsZero(posTemp)) return;  // the exact origin counts as no request
    log().Info("Respawn" + Nickname.Get());
    if (kcc) {
        kcc->SetPosition(posTemp);
        kcc->SetLookRotation(math::LookRotation(lookTemp - posTemp));
    } else {
        transform().SetPositionAndRotation(posTemp, math::LookRotation(lookTemp - posTemp));
    }
    // Passes on the pose read back from the transform, so it has to come after the move above.
    if (NetworkTransform* sync = GetComponent<NetworkTransform>())
        sync->Teleport(transform().position(), transform().rotation());
    if (playerInput) playerInput->SetLookAt(Vec3(lookTemp.x, lookTemp.y - 20.0f, 0.0f));
    // Clearing the position marks the request as done; otherwise the character would be put back
    // here every tick.
    posTemp = Vec3(0.0f);
    lookTemp = Vec3(0.0f);
}

// -------------------------------------------------------------------------------[other rpcs]
void Player::RPC_Comm(const std::string& comms, RpcInfo info) {
    if (!Rpc<&Player::RPC_Comm>(info, comms)) return;
    if (commsText) commsText->text = comms;
    if (commsAnim) commsAnim->animator().Play("PlayComm");
}

void Player::RPC_SuccessSteal(RpcInfo info) {
    if (!Rpc<&Player::RPC_SuccessSteal>(info)) return;
    StealCredit();
}

void Player::RPC_AngkleBroken(RpcInfo info) {
    if (!Rpc<&Player::RPC_AngkleBroken>(info)) return;
    FallDown();
}

void Player::RPC_SyncAnim(const std::string& animname, RpcInfo info) {
    if (!Rpc<&Player::RPC_SyncAnim>(info, animname)) return;
    ReplayAnimation(animname);
}

void Player::RPC_GKLOCKEDUI(RpcInfo info) {
    if (!Rpc<&Player::RPC_GKLOCKEDUI>(info)) return;
    CharacterHud* hud = CharacterHud::Of(world());
    // A bot is simulated on some participant's client, and the HUD there belongs to that human, so
    // a bot's notice is dropped.
    if (isBot || !gameManager || !hud || !hud->GKLOCKEDUI) return;
    hud->GKLOCKEDUI->SetActive(true);
    // Restarts the full second: with calls at 0 s and 0.6 s the notice hides at 1.6 s, where the
    // first timer would have hidden it at 1.0 s.
    CancelInvoke(&Player::StopGKLOCKEDUI);
    Invoke(&Player::StopGKLOCKEDUI, 1.0f);
}

void Player::StopGKLOCKEDUI() {
    // The HUD is looked up again because it may have gone during the delay.
    if (CharacterHud* hud = CharacterHud::Of(world()); gameManager && hud) Show(hud->GKLOCKEDUI, false);
}

void Player::Rpc_UseSkill(RpcInfo info) {
    if (!Rpc<&Player::Rpc_UseSkill>(info)) return;
    Ball* ball = gameManager ? gameManager->currentBall : nullptr;
    if (!ball) return;
    // Runs on every client. Online, the skill user's own client changes nothing on the ball, while
    // the others set both values below; alone, there is no other client, so the block value is set
    // here.
    if (Runner()->IsSinglePlayer()) ball->IframesBlockClientSided = 1.0f;
    if (!HasStateAuthority()) {
        ball->IFramesPossess = 1.0f;
        ball->IframesBlockClientSided = 1.0f;
    }
}

// -------------------------------------------------------------------------[ticks and frames]
// The simulating client's tick, in this order: input, skills, quick chat, the input reset, the
// pick-up, a pending teleport.
void Player::FixedUpdateNetwork() {
    if (!HasStateAuthority()) return;
    if (playerInput) {
        const GameplayInput input = playerInput->CurrentInput();
        ProcessInput(input);
    }
    if (skill) skill->SkillUpdate();
    if (playerInput) {
        QuickChat(playerInput->CurrentInput());
        // Quick chat is the last step here to read the input, so the reset must stay behind it.
        playerInput->ResetInput();
    }
    BallPossessNetworkUpdate();
    // Comes last so that this tick's movement cannot carry the character away from the spot it is
    // sent to.
    NetworkUpdateRespawn();
}

void Player::Update() {
    // Timers count down with the input authority in frame time, whereas the physics step below
    // asks for state authority.
    if (!IsSpawned() || !HasInputAuthority()) return;
    MusicIntensityUpdate();
    CountDownTimers(world().time().deltaTime);
}

// The physics step of the simulating client: pass credit, defence, then the lag boxes.
void Player::FixedUpdate() {
    if (!IsSpawned() || !HasStateAuthority()) return;
    PassCheck();
    DefenceStep();
    UpdatePlayerHitbox();
}

void Player::LateUpdate() {
    // There is no authority test, so proxies run the view step as well.
    if (IsSpawned()) ViewUpdate();
}

void Player::Render() {
    ApplyHairAndGlasses();
    ApplySkin();
    // Follows the looks steps but calls Customize itself, so a new side's jersey colour is applied
    // in the same frame it is noticed.
    ReportTeamChange();
    UpdateAnimatorParameters();
    StanceBoxUpdate();
}

}  // namespace hw
