#include "match/GameManager.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "common/PrefKeys.h"
#include "common/Show.h"
#include "common/Team.h"
#include "common/TextLabel.h"
#include "match/AuthorityHandler.h"
#include "match/Ball.h"
#include "match/GKBox.h"
#include "match/PredictorAdjust.h"
#include "platform/Services.h"
#include "platform/input/Controls.h"
#include "platform/physics/PhysicsScene.h"
#include "player/Player.h"

// Sections: [helpers] [creation and first frame] [spawn] [rpcs] [kick-off] [goal sequence]
// [restart] [game end] [notices and scores] [periodic checks] [ticks and frames]

namespace hw {

// ----------------------------------------------------------------------------------[helpers]
GameManager* GameManager::Instance(World& world) {
    return world.Instance<GameManager>();
}

// ------------------------------------------------------------------[creation and first frame]
GameManager::GameManager() = default;

void GameManager::Awake() {
    world().screen().targetFrameRate = 60;
    world().SetInstance<GameManager>(this);
    controls_ = &Controls::Install(world());
}

void GameManager::Start() {
    UnlockCursor();
    InvokeRepeating(&GameManager::PingCheck, 1.0f, 1.0f);
    InvokeRepeating(&GameManager::RoomCheck, 1.0f, 1.0f);
    InvokeRepeating(&GameManager::TeamCheck, 1.0f, 0.2f);
}

bool GameManager::IsPC() const {
    return isDesktop && isDesktop();
}

// ------------------------------------------------------------------------------------[spawn]
void GameManager::Spawned() {
    SpawnedBool = true;
    SpawnLocalPlayer();
    UpdateScores();
    const SessionInfo& info = Runner()->GetSessionInfo();
    Store& store = Services::Of(world()).store();
    store.SetString(keys::RoomHistory, info.name);
    store.SetInt(keys::RetryRematch, 0);
    if (spectators) spectators->SetActive(store.GetInt(keys::CrowdsEnabled, 0) == 0);
    GameObject* local = localPlayer ? &localPlayer->gameObject() : nullptr;
    for (PredictorAdjust* attractor : world().FindObjectsOfType<PredictorAdjust>(true))
        attractor->player = local;
    if (!info.isVisible) isPrivateRoom = true;
    events.joined.Emit(info, Runner()->IsSinglePlayer());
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
    if (!Rpc<&GameManager::RPC_SelectTeam>(info, wantsBlue)) return;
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

void GameManager::RPC_KickOff(float delay, RpcInfo info) {
    if (!Rpc<&GameManager::RPC_KickOff>(info, delay)) return;
    if (!std::isfinite(delay)) return log().Warning("RPC_KickOff dropped: the delay is not a number");
    uncountedGoal_.reset();  // a master has acted on the last goal
    Invoke(&GameManager::KickOff, std::max(0.0f, delay));
}

// ---------------------------------------------------------------------------------[kick-off]
void GameManager::KickOff() {
    if (!SpawnedBool) return;
    const int blue = ScoreBlue;
    const int red = ScoreRed;
    scoresAtKickOff_ = std::pair{blue, red};
    if (blue < finalWinScore && red < finalWinScore) {
        kickOffText_ = "START!";
        events.kickOff.Emit(kickOffText_, false);
        GoalScored = false;
    } else {
        kickOffText_ = blue >= finalWinScore ? "BLUE Wins" : "RED Wins";
        events.kickOff.Emit(kickOffText_, true);
        TeleportGameEnd();
        GameEnded = true;
    }
    events.kickOffTaken.Emit(kickOffText_);
}

// ----------------------------------------------------------------------------[goal sequence]
// Runs on every client once the relay has accepted the report (the reporter when it comes back:
// a report from a stale view of the ball is refused and plays nowhere). The relay passes one report
// per cooldown on, so every client plays each goal however close together a slow link brings two;
// the master, which counts, also drops reports within its own cooldown (alone, there is no relay).
void GameManager::RPC_GoalScoredAuthority(bool blueScored, std::int32_t score, RpcInfo info) {
    if (!Rpc<&GameManager::RPC_GoalScoredAuthority>(info, blueScored, score)) return;
    if (score != 2 && score != 3)
        return log().Warning(fmt::format("RPC_GoalScoredAuthority dropped: {} is no goal's value", score));
    if (!SpawnedBool || GameEnded || (goalCooldown > 0.0f && HasStateAuthority())) return;
    goalCooldown = decl::kGoalCooldown;
    GoalScored = true;
    events.goalScored.Emit(blueScored, score);
    Invoke(&GameManager::UpdateScores, 2.0f);
    if (currentBall) {
        currentBall->IFramesPossess = 5.0f;  // nobody picks it up until the restart
        currentBall->lastPossesedByClientSide = nullptr;
    }
    if (Player* local = localPlayer.get()) local->ScoredGoalCheck(blueScored);
    const int shown = blueScored ? scoreLocalBlue : scoreLocalRed;
    Invoke(&GameManager::Transition, shown >= finalWinScore - 1 ? 4.7f : 3.7f);  // a deciding goal lingers
    // Already won: the kick-off that follows is the end screen's, nothing is added.
    if (ScoreBlue >= finalWinScore || ScoreRed >= finalWinScore) return AnnounceGoalTaken(blueScored, score);
    // Held until a master acts on it (its kick-off arrives): a master that crashed before it could
    // leaves the goal to the next one.
    const int side = blueScored ? ScoreBlue : ScoreRed;
    const int before = scoresAtKickOff_ ? (blueScored ? scoresAtKickOff_->first : scoresAtKickOff_->second) : side;
    uncountedGoal_ = UncountedGoal{blueScored, score, time().time, before};
    if (HasStateAuthority()) CountGoal();
    AnnounceGoalTaken(blueScored, score);
}

void GameManager::CountGoal() {
    const UncountedGoal goal = *uncountedGoal_;
    uncountedGoal_.reset();
    if (goal.blueScored)
        ScoreBlue = ScoreBlue + goal.score;
    else
        ScoreRed = ScoreRed + goal.score;
    ServeRestart(goal.blueScored);
}

void GameManager::ServeRestart(bool blueScored) {
    RPC_TeleportAllPlayersToSpawns(4.0f, blueScored);
    RPC_KickOff(5.0f);
}

void GameManager::Transition() {
    events.goalTransition.Emit();
}

// The master has just added the goal; a match already won adds nothing; another client's scores
// count it once the master's state arrives.
void GameManager::AnnounceGoalTaken(bool blueScored, int score) {
    const bool scoresFinal = ScoreBlue >= finalWinScore || ScoreRed >= finalWinScore;
    events.goalTaken.Emit(blueScored, score, HasStateAuthority() || scoresFinal, ScoreBlue, ScoreRed);
}

// ---------------------------------------------------------------------------------[restart]
void GameManager::RPC_TeleportAllPlayersToSpawns(float delay, bool BlueScored, RpcInfo info) {
    if (!Rpc<&GameManager::RPC_TeleportAllPlayersToSpawns>(info, delay, BlueScored)) return;
    if (!std::isfinite(delay))
        return log().Warning("RPC_TeleportAllPlayersToSpawns dropped: the delay is not a number");
    if (!SpawnedBool || ScoreBlue >= finalWinScore || ScoreRed >= finalWinScore) return;
    BlueScoredTemp = BlueScored;
    Invoke(&GameManager::TeleportAllPlayersToSpawns, std::max(0.0f, delay));
}

namespace {

// Spawn indices 0..n-1 starting at total mod n, so the restart spot moves on with every goal.
std::deque<int> SpawnOrder(int n, int total) {
    if (n <= 0) return {0};
    std::deque<int> order;
    const int first = ((total % n) + n) % n;
    for (int k = 0; k < n; ++k) order.push_back((first + k) % n);
    return order;
}

// Surplus players share spawn point 0.
int TakeNext(std::deque<int>& order) {
    if (order.empty()) return 0;
    const int i = order.front();
    order.pop_front();
    return i;
}

Vec3 PositionOf(const GameObject* o) {
    return o ? o->transform().position() : Vec3(0.0f);
}

}  // namespace

void GameManager::TeleportAllPlayersToSpawns() {
    events.goalSequenceOver.Emit();
    resetPos = PositionOf(BlueScoredTemp ? team2RedBallSpawn : team1BlueBallSpawn);
    if (!SpawnedBool || !HasStateAuthority()) return;
    const int total = ScoreBlue + ScoreRed;
    const std::vector<Player*> everyone = RestartOrder();
    int blue = 0, red = 0;
    for (const Player* p : everyone) {
        const Team t = p->TeamID;
        blue += t == Team::Blue;
        red += t == Team::Red;
    }
    std::deque<int> blueOrder = SpawnOrder(std::min(blue, static_cast<int>(team1Spawns.size())), total);
    std::deque<int> redOrder = SpawnOrder(std::min(red, static_cast<int>(team2Spawns.size())), total);
    const Team conceding = BlueScoredTemp ? Team::Red : Team::Blue;
    Player* receiver = nullptr;
    for (Player* p : everyone) {
        const Team t = p->TeamID;
        if (t != Team::Blue && t != Team::Red) continue;
        const bool isBlue = t == Team::Blue;
        const std::vector<GameObject*>& spawns = isBlue ? team1Spawns : team2Spawns;
        const int i = TakeNext(isBlue ? blueOrder : redOrder);
        if (i >= static_cast<int>(spawns.size())) continue;  // a side without spawn points
        p->RPC_TeleportDebuff(PositionOf(spawns[static_cast<std::size_t>(i)]),
                              PositionOf(isBlue ? inGoalRed : inGoalBlue));
        if (!receiver && i == 0 && t == conceding) receiver = p;
    }
    ResetBall(receiver);
    AnnounceRestart(receiver);
}

// The client that runs the restart says who gets the ball: a player number, 0 when nobody does
// and the ball is put down loose; a bot's number is the client that simulates it.
void GameManager::AnnounceRestart(const Player* receiver) {
    const NetworkObject* o = receiver ? receiver->Object() : nullptr;
    const PlayerRef who =
        !o ? PlayerRef::None() : (o->InputAuthority().IsValid() ? o->InputAuthority() : o->StateAuthority());
    events.restartServed.Emit(BlueScoredTemp, who, receiver ? receiver->Nickname.Get() : std::string());
}

std::vector<Player*> GameManager::RestartOrder() const {
    std::vector<Player*> out;
    for (PlayerRef ref : Runner()->ActivePlayers())
        if (Player* p = CharacterOf(ref)) out.push_back(p);
    for (Player* bot : Bots())
        if (std::find(out.begin(), out.end(), bot) == out.end()) out.push_back(bot);
    return out;
}

std::vector<Player*> GameManager::Bots() const {
    std::vector<Player*> out;
    for (Player* p : world().FindObjectsOfType<Player>(true))
        if (p->isBot && p->IsSpawned()) out.push_back(p);
    return out;
}

// Through the bypass: a reset is never refused for the goal sequence it belongs to. Without the
// ball's authority within a second the reset is dropped and the ball stays where it is.
void GameManager::ResetBall(Player* playerNO) {
    if (!SpawnedBool || !HasStateAuthority() || !currentBall || !currentBall->authorityHandler) return;
    Ref<Ball> ball = currentBall;
    Ref<Player> who = playerNO;
    const bool toCharacter = playerNO != nullptr;
    const Vec3 at = resetPos + Vec3(0.0f, 0.5f, 0.0f);
    currentBall->authorityHandler->RequestAuthorityBypass([ball, who, toCharacter, at] {
        Ball* b = ball.get();
        if (!b) return;
        Player* p = who.get();
        if (toCharacter && p && p->Object()) {
            b->log().Info("posessReset");
            b->Rpc_ChangePossesorToAll(p->Object());
            b->lastPossesedByClientSide = nullptr;
            return;
        }
        b->log().Info("ballreset");
        b->CurPossessorNO = NetworkId::None();
        b->lastPossesedByClientSide = nullptr;
        b->SetKinematic(false);
        b->MoveTo(at);
        b->SetVelocity(Vec3(0.0f));
    });
}

// ---------------------------------------------------------------------------------[game end]
// Every client: the end screen, the MVP marks over every character; the master also lines the
// characters up in the end row, humans first.
void GameManager::TeleportGameEnd() {
    events.gameEnded.Emit();
    UnlockCursor();
    std::vector<Player*> characters;
    for (Player* p : world().FindObjectsOfType<Player>(true))
        if (p->IsSpawned() && !p->isBot) characters.push_back(p);
    for (Player* bot : Bots())
        if (std::find(characters.begin(), characters.end(), bot) == characters.end())
            characters.push_back(bot);
    int best = std::numeric_limits<int>::min();
    for (const Player* p : characters) best = std::max(best, static_cast<int>(p->score));
    std::vector<std::string> mvps;
    for (Player* p : characters) {
        ShowEndScore(*p, best, mvps);
        SendToEndSpawn(*p);
    }
    events.result.Emit(MatchResult{kickOffText_, ScoreBlue, ScoreRed, std::move(mvps)});
}

void GameManager::ShowEndScore(Player& p, int best, std::vector<std::string>& mvps) {
    const int score = p.score;
    const bool mvp = score == best;  // ties: every best player is MVP
    if (mvp) mvps.push_back(p.Nickname.Get());
    if (mvp && &p == localPlayer.get()) events.localPlayerMvp.Emit();
    if (p.MVPTEXT) {
        p.MVPTEXT->text = (mvp ? "MVP\n" : "") + std::string("SCORE:\n") + std::to_string(score);
        p.MVPTEXT->gameObject().SetActive(true);
    }
    if (p.NameTag) p.NameTag->gameObject().SetActive(true);
}

void GameManager::SendToEndSpawn(Player& p) {
    if (!HasStateAuthority()) return;
    if (indexGameEndTeleport < 0 || indexGameEndTeleport >= static_cast<int>(GameEndSpawns.size())) {
        log().Warning(fmt::format("no end-screen spot left for {}", p.Nickname.Get()));
        return;
    }
    p.RPC_TeleportGameEnd(PositionOf(GameEndSpawns[static_cast<std::size_t>(indexGameEndTeleport)]));
    ++indexGameEndTeleport;
}

// Every physics step: the end screen lasts 15 s, then each client leaves by itself.
void GameManager::EndTimer(float dt) {
    if (!SpawnedBool || !GameEnded) return;
    timerGameEnded += dt;
    if (timerGameEnded <= 15.0f) return;
    timerGameEnded = 0.0f;
    // Cleared before the leave: once the session is gone the flags can no longer be written.
    GameStarted = false;
    GoalScored = false;
    events.leaving.Emit(false);
}

// Every physics step, on every client's own copy of the ball: the net takes the pace out of it.
bool GameManager::BallSlowdownHelper(GameObject* volume) {
    if (!volume) return false;
    std::vector<OverlapHit> hits;
    if (GKBox::OverlapVolume(world(), *volume, ballLayer, hits) == 0) return false;
    GameObject* owner = PhysicsSystem::OwnerOf(hits.front().userData);
    if (Ball* ball = owner ? owner->GetComponentInParent<Ball>() : nullptr)
        ball->SetVelocity(ball->Velocity() * 0.8f);
    return true;
}

// -----------------------------------------------------------------------[notices and scores]
void GameManager::Notification(std::string_view text, float seconds, const Player* source) {
    if (source && source->isBot) return;
    if (!std::isfinite(seconds)) seconds = 0.0f;
    CancelInvoke(&GameManager::StopNotif);
    Invoke(&GameManager::StopNotif, seconds);
    events.notice.Emit(std::string(text), seconds);
}

void GameManager::StopNotif() {
    events.noticeOver.Emit();
}

void GameManager::UpdateScores() {
    if (!SpawnedBool) return;
    scoreLocalBlue = ScoreBlue;
    scoreLocalRed = ScoreRed;
    events.scoresShown.Emit(scoreLocalBlue, scoreLocalRed);
}

void GameManager::Cheer() {
    if (!spectators || !spectators->activeSelf()) return;
    events.cheer.Emit();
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
    events.leaving.Emit(true);
}

// ---------------------------------------------------------------------------[periodic checks]
void GameManager::PingCheck() {
    NetworkRunner* runner = NetworkRunner::Of(world());
    if (!runner || !runner->IsRunning()) return;
    ShowPing(runner->GetPlayerRtt(runner->LocalPlayer()) * 1000.0);
}

void GameManager::ShowPing(double ms) {
    events.ping.Emit(ms);
}

void GameManager::RoomCheck() {
    if (!SpawnedBool) return;
    if (IsPC()) RefreshInvite();
    if (!HasStateAuthority()) return;
    NetworkRunner* runner = Runner();
    const SessionInfo& info = runner->GetSessionInfo();
    events.aloneInPrivateRoom.Emit(info.playerCount == 1 && isPrivateRoom);
    if ((ScoreBlue > 11 || ScoreRed > 11) && (info.isVisible || info.isOpen)) {
        runner->SetSessionVisible(false);
        runner->SetSessionOpen(false);
    }
    TeamOverflowRepair();
}

// The portal's invite button shows while the session has a free place.
void GameManager::RefreshInvite() {
    const SessionInfo& info = Runner()->GetSessionInfo();
    if (info.playerCount == info.maxPlayers && !isHideInvite) {
        isHideInvite = true;
        events.sessionHasRoom.Emit(false, info);
    } else if (info.playerCount < info.maxPlayers && isHideInvite) {
        isHideInvite = false;
        events.sessionHasRoom.Emit(true, info);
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
    events.teamCounts.Emit(blue, red);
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
    // This client became master after a goal whose kick-off it never heard: the previous master
    // crashed before counting it, or after (its new score came through, its kick-off did not).
    if (uncountedGoal_ && HasStateAuthority()) {
        const UncountedGoal& goal = *uncountedGoal_;
        if (GameEnded || time().time - goal.reportedAt >= kUncountedGoalLifetime) {
            uncountedGoal_.reset();
        } else if ((goal.blueScored ? ScoreBlue : ScoreRed) >= goal.sideBefore + goal.score) {
            const bool blueScored = goal.blueScored;
            uncountedGoal_.reset();
            ServeRestart(blueScored);
        } else {
            CountGoal();
        }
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
    events.scoresHeld.Emit(ScoreBlue, ScoreRed);
    const bool started = GameStarted;
    if (started && !gameStartedSeen_) events.gameStarted.Emit();
    gameStartedSeen_ = started;
}

void GameManager::FixedUpdate() {
    BallSlowdownHelper(inGoalRed);
    BallSlowdownHelper(inGoalBlue);
    EndTimer(time().fixedDeltaTime);
}

void GameManager::Update() {
    Player* local = localPlayer.get();
    if (controls_->GetButtonDown(InputButton::Fire1) && SpawnedBool && local &&
        local->transform().position().y < 5.0f && !GameEnded)
        LockCursor();
    if (SpawnedBool && GameEnded) UnlockCursor();
    goalCooldown -= time().deltaTime;
}

}  // namespace hw
