#pragma once
// The match's networked singleton: scores and phase flags, the local character's spawn, team
// arbitration and repair, the match start and kick-off, the periodic connection, room and team
// checks, the banner notices, and the hub through which the rest of the game reaches the scene
// (ball, spawn points, goal volumes, layers). What it decides it announces through `events`; the
// HUD, sound, crowd, portal and menu listen. Its state authority is the master client; match-wide
// decisions are taken there.
//
// Sections: [network declarations] [tunables and links] [operations] [kit and engine hooks]
// [local state]
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "match/MatchEvents.h"
#include "netdecl/GameDecl.h"
#include "platform/engine/Ref.h"
#include "platform/net/Net.h"
#include "platform/physics/Layer.h"

namespace hw {

class Ball;
class Controls;
class GameObject;
class Player;
class PredictorAdjust;
class World;

class GameManager : public NetworkBehaviour {
    HW_NETWORK_BEHAVIOUR(GameManager)
public:
    // ------------------------------------------------------------------[network declarations]
    Networked<NetworkId> PriorityPossesor{this};  // reserved: nothing writes it
    Networked<std::int32_t> ScoreBlue{this};
    Networked<std::int32_t> ScoreRed{this};
    Networked<bool> GameStarted{this};
    Networked<bool> GoalScored{this};
    Networked<bool> GameEnded{this};

    // ------------------------------------------------------------------[tunables and links]
    float SpawnRadius = 3.0f;
    int playersToStart = 4;  // active players (not bots) at which the match starts
    int finalWinScore = 15;

    GameObject* startingSpawn = nullptr;
    std::string PlayerTemplate = "PlayerTemplate";
    std::vector<GameObject*> team1Spawns;  // Blue
    std::vector<GameObject*> team2Spawns;  // Red
    GameObject* team1BlueBallSpawn = nullptr;
    GameObject* team2RedBallSpawn = nullptr;
    std::vector<GameObject*> GameEndSpawns;
    GameObject* GameEndCamPos = nullptr;
    GameObject* inGoalRed = nullptr;  // Blue scores here
    GameObject* inGoalBlue = nullptr;
    GameObject* inGoalRedHelper = nullptr;  // Blue's aiming point
    GameObject* inGoalBlueHelper = nullptr;
    PredictorAdjust* bluePredict = nullptr;
    PredictorAdjust* redPredict = nullptr;

    LayerMask playerCheckLayer = Layer::PlayerCheck;
    LayerMask playerBlockerLayer = Layer::PlayerBlocker;
    LayerMask ballLayer = Layer::Ball;
    LayerMask ballPredictLayer = Layer::BallPredict;
    LayerMask wallsForPredictLayers = Layer::PredictWalls;
    LayerMask groundLayer = Layer::Ground;

    Ball* currentBall = nullptr;
    Ref<Player> localPlayer;
    GameObject* spectators = nullptr;
    // Whether this is the desktop build (the cursor lock and the portal's invite follow it).
    std::function<bool()> isDesktop;

    MatchEvents events;

    // The side this client asks for as soon as its character exists in an online session
    // (the headless --team choice); empty leaves the choice to the team-selection screen.
    std::optional<bool> autoSelectBlue;

    // ------------------------------------------------------------------------[operations]
    static GameManager* Instance(World& world);

    // RPCs: calling one sends it.
    void RPC_SelectTeam(bool wantsBlue, RpcInfo info = {});
    void RPC_TeleportAllPlayersToSpawns(float delay, bool BlueScored, RpcInfo info = {});
    void RPC_KickOff(float delay, RpcInfo info = {});
    void RPC_GoalScoredAuthority(bool blueScored, std::int32_t score, RpcInfo info = {});
    // clang-format off
    static constexpr RpcTable kRpcs{
        RpcBind<&GameManager::RPC_SelectTeam>("RPC_SelectTeam", RpcSources::All, RpcTargets::StateAuthority),
        RpcBind<&GameManager::RPC_TeleportAllPlayersToSpawns>("RPC_TeleportAllPlayersToSpawns", RpcSources::StateAuthority, RpcTargets::All),
        RpcBind<&GameManager::RPC_KickOff>("RPC_KickOff", RpcSources::StateAuthority, RpcTargets::All),
        RpcBind<&GameManager::RPC_GoalScoredAuthority>("RPC_GoalScoredAuthority", RpcSources::All, RpcTargets::All, false),
    };
    // clang-format on

    // The side-choice controls: true for Blue.
    void SelectTeam(bool wantsBlue);
    // A banner notice for `seconds`; a notice from a bot shows nothing.
    void Notification(std::string_view text, float seconds, const Player* source = nullptr);
    void Cheer();
    void LockCursor();
    void UnlockCursor();
    void UpdateScores();
    // Half a second after the session started: without a local character, leave it.
    void WaitForPlayerLoad();

    // The periodic checks (scheduled by name; public so a test can run one at a chosen time).
    void PingCheck();
    void RoomCheck();
    void TeamCheck();
    // The connection readout for a round trip of `ms` milliseconds.
    void ShowPing(double ms);

    // The goal sequence. True when the ball is inside this goal volume; it is slowed if so.
    bool BallSlowdownHelper(GameObject* volume);
    // The restart: everyone to a spawn point of its side, the ball to the side that conceded.
    void TeleportAllPlayersToSpawns();
    // The ball to `playerNO` (or at rest above `resetPos` without one), master client only.
    void ResetBall(Player* playerNO);

    // ----------------------------------------------------------------[kit and engine hooks]
    GameManager();
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void Spawned() override;
    void Despawned(NetworkRunner& runner, bool hasState) override;
    void FixedUpdateNetwork() override;
    void Render() override;

    // -----------------------------------------------------------------------[local state]
    bool SpawnedBool = false;
    bool isPrivateRoom = false;
    bool isHideInvite = false;
    float goalScoredTimer = 0.0f;
    float timerGameEnded = 0.0f;
    float goalCooldown = 0.0f;  // counts down every frame, below 0 too
    bool BlueScoredTemp = false;
    Vec3 resetPos{0.0f};
    int scoreLocalBlue = 0;
    int scoreLocalRed = 0;
    int indexGameEndTeleport = 0;

private:
    void SpawnLocalPlayer();
    void KickOff();
    void StopNotif();
    void TeleportGameEnd();
    void TeamOverflowRepair();
    void RefreshInvite();
    bool IsPC() const;
    // Counts of Blue and Red among every spawned character (bots included).
    std::pair<int, int> CountSceneTeams() const;
    // Counts among the characters of the session's active players only.
    std::pair<int, int> CountPlayerTeams() const;
    Player* CharacterOf(PlayerRef player) const;

    Controls* controls_ = nullptr;
    bool gameStartedSeen_ = false;
    std::string kickOffText_;  // the last kick-off's words

    // The goal sequence's own steps.
    void Transition();
    void EndTimer(float dt);
    void ShowEndScore(Player& p, int best, std::vector<std::string>& mvps);
    void SendToEndSpawn(Player& p);
    void AnnounceGoalTaken(bool blueScored, int score);
    // Characters of the session's active players, then every bot's, in that order.
    std::vector<Player*> RestartOrder() const;
    void AnnounceRestart(const Player* receiver);
    std::vector<Player*> Bots() const;
    // A goal reported here that no master has acted on yet; a client that becomes master while
    // one waits counts it (its predecessor crashed with the report in flight).
    struct UncountedGoal {
        bool blueScored = false;
        int score = 0;
        double reportedAt = 0.0;
        int sideBefore = 0;  // the scoring side's score before this goal, as far as this client knows
    };
    // The scores as the last kick-off found them: a goal since is counted once its side is past them.
    std::optional<std::pair<int, int>> scoresAtKickOff_;
    static constexpr double kUncountedGoalLifetime = 15.0;  // longer than any master hand-off
    std::optional<UncountedGoal> uncountedGoal_;
    void CountGoal();
    void ServeRestart(bool blueScored);
};

static_assert(std::string_view(GameManager::kNetTypeName) == decl::kGameManager.name);
static_assert(SameRpcDecls(GameManager::kRpcs.decls, decl::kGameManagerRpcs),
              "GameManager's RPC bindings differ from its row in netdecl/GameDecl.h");

}  // namespace hw
