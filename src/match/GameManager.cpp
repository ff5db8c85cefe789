#include "match/GameManager.h"

#include <fmt/format.h>
#include <cmath>

#include "ads/CrazyAds.h"
#include "common/PrefKeys.h"
#include "common/Team.h"
#include "frontend/Options.h"
#include "frontend/UIGameMenu.h"
#include "match/PredictorAdjust.h"
#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/input/Controls.h"
#include "player/Player.h"
#include "presentation/AudioManager.h"
#include "presentation/CrowdSentiment.h"
#include "presentation/PlayerVisibility.h"

// Sections: [helpers] [creation and first frame] [spawn] [rpcs] [kick-off] [notices and scores]
// [periodic checks] [ticks and frames]

namespace hw {

// ----------------------------------------------------------------------------------[helpers]
namespace {

const Color kPingGreen{0.0f, 1.0f, 0.0f, 1.0f};
const Color kPingYellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
const Color kPingRed{1.0f, 0.0f, 0.0f, 1.0f};
const Color kPingBlack{0.0f, 0.0f, 0.0f, 1.0f};

void SetText(Text* label, std::string_view text) {
    if (label) label->text = std::string(text);
}

void Show(Widget* widget, bool shown) {
    if (widget) widget->SetActive(shown);
}

Event MakeEvent(World& world, std::string_view name) {
    return Services::Of(world).events().Make(world.time().time, name);
}

}  // namespace

GameManager* GameManager::Instance(World& world) {
    return world.Instance<GameManager>();
}

// ------------------------------------------------------------------[creation and first frame]
GameManager::GameManager() {
    BindRpc(kSelectTeam, &GameManager::RPC_SelectTeam);
    BindRpc(kTeleportAllPlayersToSpawns, &GameManager::RPC_TeleportAllPlayersToSpawns);
    BindRpc(kKickOff, &GameManager::RPC_KickOff);
    BindRpc(kGoalScoredAuthority, &GameManager::RPC_GoalScoredAuthority);
    Method("PingCheck", &GameManager::PingCheck);
    Method("RoomCheck", &GameManager::RoomCheck);
    Method("TeamCheck", &GameManager::TeamCheck);
    Method("KickOff", &GameManager::KickOff);
    Method("StopNotif", &GameManager::StopNotif);
    Method("UpdateScores", &GameManager::UpdateScores);
}

void GameManager::Awake() {
    world().screen().targetFrameRate = 60;
    world().SetInstance<GameManager>(this);
    controls_ = &Controls::Install(world());
}

void GameManager::Start() {
    options = world().FindObjectOfType<Options>(true);
    Show(ballPredictionUI, false);
    Show(holdTimerSlider, false);
    Show(crosshairUI, false);
    SetText(notifMiddle, "");
    UnlockCursor();
    InvokeRepeating("PingCheck", 1.0f, 1.0f);
    InvokeRepeating("RoomCheck", 1.0f, 1.0f);
    InvokeRepeating("TeamCheck", 1.0f, 0.2f);
}

bool GameManager::IsPC() const {
    const Options* o = options ? options : world().FindObjectOfType<Options>(true);
    return o && o->IsPC;
}

// ------------------------------------------------------------------------------------[spawn]
void GameManager::Spawned() {
    SpawnedBool = true;
    SpawnLocalPlayer();
    UpdateScores();
    ShowRoomLabels();
    const SessionInfo& info = Runner()->GetSessionInfo();
    Store& store = Services::Of(world()).store();
    store.SetString(keys::RoomHistory, info.name);
    store.SetInt(keys::RetryRematch, 0);
    if (spectators) spectators->SetActive(store.GetInt(keys::CrowdsEnabled, 0) == 0);
    if (sentiment) sentiment->Idle();
    GameObject* local = localPlayer ? &localPlayer->gameObject() : nullptr;
    for (PredictorAdjust* attractor : world().FindObjectsOfType<PredictorAdjust>(true))
        attractor->player = local;
    if (!info.isVisible) isPrivateRoom = true;
    if (!Runner()->IsSinglePlayer() && IsPC()) {
        if (CrazyAds* ads = CrazyAds::Instance(world())) {
            ads->GameplayStart();
            ads->OpenInvite(info.name, info.region);
        }
    }
    if (autoSelectBlue && !Runner()->IsSinglePlayer() && localPlayer) SelectTeam(*autoSelectBlue);
}

// This client's character, in the lobby on a random spot of the spawn disc, without a side.
void GameManager::SpawnLocalPlayer() {
    NetworkRunner* runner = Runner();
    const Vec2 c = random().insideUnitCircle();
    const Vec3 base = startingSpawn ? startingSpawn->transform().position() : Vec3(0.0f);
    const Vec3 at = base + Vec3(SpawnRadius * c.x, 0.0f, SpawnRadius * c.y);
    NetworkObject* o = runner->Spawn(PlayerTemplate, at, math::Identity(), runner->LocalPlayer(),
                                     [](NetworkRunner&, NetworkObject& spawned) {
                                         if (Player* p = spawned.GetComponent<Player>())
                                             p->TeamID = Team::None;
                                     });
    Player* p = o ? o->GetComponent<Player>() : nullptr;
    if (!p) {
        log().Error("GameManager: the local character could not be spawned");
        return;
    }
    localPlayer = p;
    runner->SetPlayerObject(runner->LocalPlayer(), o);
}

void GameManager::ShowRoomLabels() {
    const SessionInfo& info = Runner()->GetSessionInfo();
    SetText(RoomCode, "Room Code: " + info.name);
    SetText(RegionCode, "Region: " + info.region);
}

void GameManager::Despawned(NetworkRunner&, bool) {
    SpawnedBool = false;
    gameStartedSeen_ = false;
}

// -------------------------------------------------------------------------------------[rpcs]
void GameManager::SelectTeam(bool wantsBlue) {
    log().Info("Jointeam");
    RPC_SelectTeam(wantsBlue);
}

// Team arbitration on the master client: no side above three, and no side more than two ahead
// after the join. The counts are this client's current view of every character's side.
void GameManager::RPC_SelectTeam(bool wantsBlue, RpcInfo info) {
    if (!Rpc(kSelectTeam, info, wantsBlue)) return;
    const auto [blue, red] = CountPlayerTeams();
    Player* who = CharacterOf(info.Source);
    if (!who) return;
    const bool refused = wantsBlue ? (blue >= 3 || blue > red + 1) : (red >= 3 || red > blue + 1);
    log().Info(fmt::format("team choice of player {} for {}: {} (Blue {}, Red {})", info.Source.raw,
                           wantsBlue ? "Blue" : "Red", refused ? "refused" : "accepted", blue, red));
    if (refused)
        who->RPC_NotifyTooManyOnTeam();
    else
        who->RPC_SetTeam(wantsBlue ? Team::Blue : Team::Red);
}

// The restart after a goal belongs to the goal sequence; the declaration keeps its number.
void GameManager::RPC_TeleportAllPlayersToSpawns(float delay, bool BlueScored, RpcInfo info) {
    if (!Rpc(kTeleportAllPlayersToSpawns, info, delay, BlueScored)) return;
    log().Info(fmt::format("restart requested ({} s, blue scored: {})", delay, BlueScored));
}

// The goal report belongs to the goal sequence; the declaration keeps its number.
void GameManager::RPC_GoalScoredAuthority(bool blueScored, std::int32_t score, RpcInfo info) {
    if (!Rpc(kGoalScoredAuthority, info, blueScored, score)) return;
    log().Info(fmt::format("goal reported (blue scored: {}, {} points)", blueScored, score));
}

void GameManager::RPC_KickOff(float delay, RpcInfo info) {
    if (!Rpc(kKickOff, info, delay)) return;
    if (!std::isfinite(delay)) return log().Warning("RPC_KickOff dropped: the delay is not a number");
    Invoke("KickOff", std::max(0.0f, delay));
}

// ---------------------------------------------------------------------------------[kick-off]
void GameManager::KickOff() {
    if (!SpawnedBool) return;
    const int blue = ScoreBlue;
    const int red = ScoreRed;
    if (blue < finalWinScore && red < finalWinScore) {
        if (AudioManager* audio = AudioManager::instance(world())) audio->Play("Whistle");
        SetText(kickOfftext, "START!");
        if (ScoreAnimation) ScoreAnimation->animator().Play("KickOff", 0, 0.01f);
        GoalScored = false;
    } else {
        SetText(kickOfftext, blue >= finalWinScore ? "BLUE Wins" : "RED Wins");
        TeleportGameEnd();
        if (ScoreAnimation) ScoreAnimation->animator().Play("KickOff", 0, 0.01f);
        GameEnded = true;
    }
    MakeEvent(world(), "kickoff").Add("text", kickOfftext ? kickOfftext->text : std::string()).Emit();
}

// The end screen (MVP marks, end positions) belongs to the goal sequence and game end.
void GameManager::TeleportGameEnd() {
    log().Info("game end");
}

// -----------------------------------------------------------------------[notices and scores]
void GameManager::Notification(std::string_view text, float seconds, const Player* source) {
    if (source && source->isBot) return;
    if (!std::isfinite(seconds)) seconds = 0.0f;
    CancelInvoke("StopNotif");
    Invoke("StopNotif", seconds);
    if (ScoreAnimation) {
        ScoreAnimation->animator().SetBool("Notif", true);
        ScoreAnimation->animator().Play("Notification", 1);
    }
    SetText(notifText, text);
    MakeEvent(world(), "notice").Add("text", text).Add("seconds", seconds).Emit();
}

void GameManager::StopNotif() {
    if (ScoreAnimation) ScoreAnimation->animator().SetBool("Notif", false);
}

void GameManager::UpdateScores() {
    if (!SpawnedBool) return;
    scoreLocalBlue = ScoreBlue;
    scoreLocalRed = ScoreRed;
    SetText(BlueScoreText, std::to_string(scoreLocalBlue));
    SetText(RedScoreText, std::to_string(scoreLocalRed));
    SetText(stadiumScore, fmt::format("{} - {}", scoreLocalRed, scoreLocalBlue));
}

void GameManager::Cheer() {
    if (!spectators || !spectators->activeSelf()) return;
    if (sentiment) sentiment->Cheer();
    if (AudioManager* audio = AudioManager::instance(world())) audio->Play("Cheer");
}

void GameManager::LockCursor() {
    if (IsPC() && !world().screen().cursorLocked) world().screen().cursorLocked = true;
}

void GameManager::UnlockCursor() {
    if (IsPC() && world().screen().cursorLocked) world().screen().cursorLocked = false;
}

void GameManager::WaitForPlayerLoad() {
    if (localPlayer) return;
    log().Warning("no local character after the session started; leaving");
    if (CrazyAds* ads = CrazyAds::Instance(world())) ads->GameplayStop();
    if (menu) menu->DisconnectClicked();
}

// ---------------------------------------------------------------------------[periodic checks]
void GameManager::PingCheck() {
    NetworkRunner* runner = NetworkRunner::Of(world());
    if (!runner || !runner->IsRunning()) return;
    ShowPing(runner->GetPlayerRtt(runner->LocalPlayer()) * 1000.0);
}

// The levels compare the unrounded value: exactly 70, 150 and 250 stay on the level below.
void GameManager::ShowPing(double ms) {
    SetText(pingText, "Ping " + std::to_string(static_cast<int>(ms)));
    SetText(notifMiddle, "");
    Color colour = kPingYellow;
    if (ms < 70.0) colour = kPingGreen;
    if (ms > 150.0) {
        SetText(notifMiddle, "Poor connection, hitboxes may be inaccurate");
        colour = kPingRed;
    }
    if (ms > 250.0) {
        SetText(notifMiddle, "Poor connection, join a closer region");
        colour = kPingBlack;
    }
    if (pingImage) pingImage->color = colour;
}

void GameManager::RoomCheck() {
    if (!SpawnedBool) return;
    if (IsPC()) RefreshInvite();
    if (!HasStateAuthority()) return;
    NetworkRunner* runner = Runner();
    const SessionInfo& info = runner->GetSessionInfo();
    Show(friendNotif, info.playerCount == 1 && isPrivateRoom);
    if ((ScoreBlue > 11 || ScoreRed > 11) && (info.isVisible || info.isOpen)) {
        runner->SetSessionVisible(false);
        runner->SetSessionOpen(false);
    }
    TeamOverflowRepair();
}

// The portal's invite button shows while the session has a free place.
void GameManager::RefreshInvite() {
    CrazyAds* ads = CrazyAds::Instance(world());
    if (!ads) return;
    const SessionInfo& info = Runner()->GetSessionInfo();
    if (info.playerCount == info.maxPlayers && !isHideInvite) {
        ads->HideInvite();
        isHideInvite = true;
    } else if (info.playerCount < info.maxPlayers && isHideInvite) {
        isHideInvite = false;
        ads->OpenInvite(info.name, info.region);
    }
}

// A side of four or more gives one human back to the other side per check.
void GameManager::TeamOverflowRepair() {
    const auto [blue, red] = CountSceneTeams();
    if (blue < 4 && red < 4) return;
    for (PlayerRef p : Runner()->ActivePlayers()) {
        Player* who = CharacterOf(p);
        if (!who) continue;
        const Team team = who->TeamID;
        if (team == Team::Blue && blue >= 4) {
            log().Info(fmt::format("Blue has {}: player {} moves to Red", blue, p.raw));
            return who->RPC_switchRed();
        }
        if (team == Team::Red && red >= 4) {
            log().Info(fmt::format("Red has {}: player {} moves to Blue", red, p.raw));
            return who->RPC_switchBlue();
        }
    }
}

void GameManager::TeamCheck() {
    const auto [blue, red] = CountSceneTeams();
    SetText(BlueTeamNumber, fmt::format("{}/3", blue));
    SetText(RedTeamNumber, fmt::format("{}/3", red));
}

std::pair<int, int> GameManager::CountSceneTeams() const {
    int blue = 0, red = 0;
    for (Player* p : world().FindObjectsOfType<Player>(true)) {
        if (!p->IsSpawned()) continue;
        const Team t = p->TeamID;
        blue += t == Team::Blue;
        red += t == Team::Red;
    }
    return {blue, red};
}

std::pair<int, int> GameManager::CountPlayerTeams() const {
    int blue = 0, red = 0;
    for (PlayerRef ref : Runner()->ActivePlayers())
        if (Player* p = CharacterOf(ref)) {
            const Team t = p->TeamID;
            blue += t == Team::Blue;
            red += t == Team::Red;
        }
    return {blue, red};
}

Player* GameManager::CharacterOf(PlayerRef player) const {
    NetworkRunner* runner = Runner();
    NetworkObject* o = nullptr;
    if (!runner || !runner->TryGetPlayerObject(player, o)) return nullptr;
    Player* p = o->GetComponent<Player>();
    return p && p->IsSpawned() ? p : nullptr;
}

// ---------------------------------------------------------------------------[ticks and frames]
void GameManager::FixedUpdateNetwork() {
    if (!SpawnedBool) return;
    NetworkRunner* runner = Runner();
    if (HasStateAuthority() && !GameStarted &&
        static_cast<int>(runner->ActivePlayers().size()) >= playersToStart) {
        GameStarted = true;
        RPC_KickOff(4.0f);
    }
    // A goal sequence that never reached its kick-off ends by itself.
    if (GoalScored) {
        goalScoredTimer += runner->DeltaTime();
        if (goalScoredTimer > 10.0f) GoalScored = false;
    } else {
        goalScoredTimer = 0.0f;
    }
}

void GameManager::Render() {
    if (!SpawnedBool) return;
    const bool started = GameStarted;
    if (started && !gameStartedSeen_) MakeEvent(world(), "game_started").Emit();
    gameStartedSeen_ = started;
}

void GameManager::Update() {
    HandleKeys();
    Player* local = localPlayer.get();
    if (controls_->GetButtonDown(InputButton::Fire1) && SpawnedBool && local &&
        local->transform().position().y < 5.0f && !GameEnded)
        LockCursor();
    if (SpawnedBool && GameEnded) UnlockCursor();
    goalCooldown -= time().deltaTime;
}

// P hides the local character and opens the exit panel, T shows it again; Y leaves, N stays.
void GameManager::HandleKeys() {
    PlayerVisibility* visibility = localPlayer ? localPlayer->GetComponent<PlayerVisibility>() : nullptr;
    if (controls_->GetKeyDown(Key::P)) {
        if (options && options->offscreen) options->offscreen->RecomputeScreenCenter();
        if (visibility) visibility->SetInvisible(true);
        Show(ExitPanel, true);
    }
    if (controls_->GetKeyDown(Key::T) && visibility) visibility->SetInvisible(false);
    if (!ExitPanel || !ExitPanel->activeInHierarchy()) return;
    if (controls_->GetKeyDown(Key::Y)) {
        if (CrazyAds* ads = CrazyAds::Instance(world())) ads->GameplayStop();
        if (menu) menu->DisconnectClicked();
    }
    if (controls_->GetKeyDown(Key::N)) Show(ExitPanel, false);
}

}  // namespace hw
