#pragma once
// What the game and the relay both know of the game's network objects, as plain data: each
// network behaviour type with its RPCs (numbered by position: the first is RPC 1), the templates
// clients may spawn, the scene objects and the speed caps. The relay validates every session with
// the schema built from these tables; each game class binds its handlers in the same order and
// checks its bindings against its row here at compile time, so the two cannot drift apart.
#include <memory>
#include <span>
#include <string_view>

#include "platform/net/NetSchema.h"
#include "platform/net/NetTypes.h"

namespace hw {

// Scene objects, with fixed ids.
inline constexpr NetworkId kGameManagerId = NetworkId::Scene(1);
inline constexpr NetworkId kBallId = NetworkId::Scene(2);
inline constexpr NetworkId kSpawnBotsId = NetworkId::Scene(3);

// Metres per second the relay lets a character move (dashes and skill moves included): a stance
// inside a zone steadies near 38.
inline constexpr float kCharacterMaxSpeed = 45.0f;
// The hardest charged shot leaves at about 54 m/s; curves and bounces add a little.
inline constexpr float kBallMaxSpeed = 70.0f;
// How far from the ball, as the relay last saw both, a character may be and still take it: a
// pick-up, steal, block or catch radius with room for the views' delays; the relay adds what the
// ball and the character may have moved during the requester's and the ball holder's round trips.
inline constexpr float kBallReach = 6.0f;

namespace decl {

using enum RpcArg;
inline constexpr RpcSources kAnyone = RpcSources::All;
inline constexpr RpcSources kFromState = RpcSources::StateAuthority;
inline constexpr RpcTargets kEveryone = RpcTargets::All;
inline constexpr RpcTargets kToState = RpcTargets::StateAuthority;

// clang-format off
inline constexpr RpcDecl kGameManagerRpcs[] = {
    {"RPC_SelectTeam",                 kAnyone,    kToState,  true, true, {Bool}},
    {"RPC_TeleportAllPlayersToSpawns", kFromState, kEveryone, true, true, {Float, Bool}},
    {"RPC_KickOff",                    kFromState, kEveryone, true, true, {Float}},
    {"RPC_GoalScoredAuthority",        kAnyone,    kEveryone, false, true, {Bool, Int}},
};

inline constexpr RpcDecl kBallRpcs[] = {
    {"Rpc_ChangePossesorToAll", kAnyone, kEveryone, true, true, {Object}},
};

inline constexpr RpcDecl kPlayerRpcs[] = {
    {"RPC_Comm",                kFromState, kEveryone, true, true, {String}},
    {"RPC_switchBlue",          kAnyone,    kToState,  true, true, {}},
    {"RPC_switchRed",           kAnyone,    kToState,  true, true, {}},
    {"RPC_SuccessSteal",        kAnyone,    kToState,  true, true, {}},
    {"RPC_AngkleBroken",        kAnyone,    kToState,  true, true, {}},
    {"RPC_GKLOCKEDUI",          kAnyone,    kToState,  true, true, {}},
    {"RPC_SyncAnim",            kFromState, kEveryone, true, true, {String}},
    {"Rpc_UseSkill",            kFromState, kEveryone, true, true, {}},
    {"RPC_Teleport",            kAnyone,    kToState,  true, true, {Vec3, Vec3}},
    {"RPC_TeleportDebuff",      kAnyone,    kToState,  true, true, {Vec3, Vec3}},
    {"RPC_TeleportGameEnd",     kAnyone,    kToState,  true, true, {Vec3}},
    {"RPC_SetTeam",             kAnyone,    kToState,  true, true, {Enum}},
    {"RPC_NotifyTooManyOnTeam", kAnyone,    kToState,  true, true, {}},
};
// clang-format on

// Who the relay takes each of these from, beyond the rows' sources: the master client (team
// answers, teleports, restarts) or the client holding the ball's state authority (goals, possession,
// steal credit). Teleporting RPCs also let their target's owner report one declared teleport.
inline constexpr RpcSender kMaster{RpcSender::Kind::Master, {}, false};
inline constexpr RpcSender kMasterTeleport{RpcSender::Kind::Master, {}, true};
inline constexpr RpcSender kBallHolder{RpcSender::Kind::AuthorityOf, kBallId, false};
// No two goals come closer together than this: the restart and kick-off take as long.
inline constexpr float kGoalCooldown = 5.0f;
inline constexpr RpcSender kGoalReport{RpcSender::Kind::AuthorityOf, kBallId, false, false, kGoalCooldown};
// The master's kick-off after a goal: no other goal can come within the cooldown after it.
inline constexpr RpcSender kGoalKickOff{RpcSender::Kind::Declared, {}, false, false, 0, "RPC_GoalScoredAuthority"};
// A held ball is wherever its holder's hand is: the relay judges it by its holder, not its speed.
inline constexpr RpcSender kBallPossession{RpcSender::Kind::AuthorityOf, kBallId, false, true};

struct SenderRow {
    std::string_view behaviour;
    std::string_view rpc;
    RpcSender rule;
};
// clang-format off
inline constexpr SenderRow kSenders[] = {
    {"GameManager", "RPC_GoalScoredAuthority", kGoalReport},
    {"GameManager", "RPC_KickOff",             kGoalKickOff},
    {"Ball",        "Rpc_ChangePossesorToAll", kBallPossession},
    {"Player",      "RPC_switchBlue",          kMaster},
    {"Player",      "RPC_switchRed",           kMaster},
    {"Player",      "RPC_SuccessSteal",        kBallHolder},
    {"Player",      "RPC_GKLOCKEDUI",          kMaster},
    {"Player",      "RPC_Teleport",            kMasterTeleport},
    {"Player",      "RPC_TeleportDebuff",      kMasterTeleport},
    {"Player",      "RPC_TeleportGameEnd",     kMasterTeleport},
    {"Player",      "RPC_SetTeam",             kMasterTeleport},
    {"Player",      "RPC_NotifyTooManyOnTeam", kMaster},
};
// clang-format on

struct BehaviourRow {
    std::string_view name;
    std::span<const RpcDecl> rpcs;
    std::uint32_t words;  // networked words; the relay refuses state of any other size
};

// In schema order: a behaviour's type index on the wire is its position here.
inline constexpr BehaviourRow kGameManager{"GameManager", kGameManagerRpcs, 6};
inline constexpr BehaviourRow kBall{"Ball", kBallRpcs, 3};
inline constexpr BehaviourRow kAuthorityHandler{"AuthorityHandler", {}, 1};
inline constexpr BehaviourRow kPlayer{"Player", kPlayerRpcs, 35};
inline constexpr BehaviourRow kSkillEffect{"SkillEffect", {}, 0};
inline constexpr BehaviourRow kSpawnBots{"SpawnBots", {}, 0};
inline constexpr BehaviourRow kBehaviours[] = {kGameManager, kBall, kAuthorityHandler, kPlayer, kSkillEffect, kSpawnBots};

// The network behaviours of each object, in the order the built object holds them.
inline constexpr std::string_view kPlayerTemplateBehaviours[] = {"Player"};
inline constexpr std::string_view kGameManagerBehaviours[] = {"GameManager"};
inline constexpr std::string_view kBallBehaviours[] = {"Ball", "AuthorityHandler"};
inline constexpr std::string_view kSkillEffectBehaviours[] = {"SkillEffect"};
inline constexpr std::string_view kSpawnBotsBehaviours[] = {"SpawnBots"};

struct TemplateRow {
    std::string_view name;
    std::span<const std::string_view> behaviours;
    float maxSpeed;  // 0: unchecked
};
inline constexpr TemplateRow kPlayerTemplate{"PlayerTemplate", kPlayerTemplateBehaviours, kCharacterMaxSpeed};
// The signs of skill moves: they follow their owner or lie still, so their speed is not checked.
inline constexpr TemplateRow kPhantomSmoke{"PhantomSmoke", kSkillEffectBehaviours, 0.0f};
inline constexpr TemplateRow kZoneMarker{"ZoneMarker", kSkillEffectBehaviours, 0.0f};
// A bot is a character with a brain; only a single-player client spawns one.
inline constexpr TemplateRow kBotTemplate{"BotTemplate", kPlayerTemplateBehaviours, kCharacterMaxSpeed};
inline constexpr TemplateRow kTemplates[] = {kPlayerTemplate, kPhantomSmoke, kZoneMarker, kBotTemplate};

struct SceneObjectRow {
    NetworkId id;
    std::string_view name;
    std::span<const std::string_view> behaviours;
    bool masterObject;  // its state authority follows the master client
    float maxSpeed;     // 0: unchecked
    float reach;        // 0: anyone may take its authority
};
inline constexpr SceneObjectRow kSceneObjects[] = {
    {kGameManagerId, "GameManager", kGameManagerBehaviours, true, 0, 0},
    {kBallId, "Ball", kBallBehaviours, false, kBallMaxSpeed, kBallReach},
    {kSpawnBotsId, "SpawnBots", kSpawnBotsBehaviours, true, 0, 0},
};

}  // namespace decl

// The schema built from the tables above: what the relay validates with and the game runs on.
std::shared_ptr<const NetSchema> GameSchema();

}  // namespace hw
