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

// Metres per second the relay lets a character move (dashes and skill moves included): a stance
// inside a zone steadies near 38.
inline constexpr float kCharacterMaxSpeed = 45.0f;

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
    {"RPC_GoalScoredAuthority",        kAnyone,    kEveryone, true, true, {Bool, Int}},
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

struct BehaviourRow {
    std::string_view name;
    std::span<const RpcDecl> rpcs;
};

// In schema order: a behaviour's type index on the wire is its position here.
inline constexpr BehaviourRow kGameManager{"GameManager", kGameManagerRpcs};
inline constexpr BehaviourRow kBall{"Ball", kBallRpcs};
inline constexpr BehaviourRow kAuthorityHandler{"AuthorityHandler", {}};
inline constexpr BehaviourRow kPlayer{"Player", kPlayerRpcs};
inline constexpr BehaviourRow kSkillEffect{"SkillEffect", {}};
inline constexpr BehaviourRow kBehaviours[] = {kGameManager, kBall, kAuthorityHandler, kPlayer, kSkillEffect};

// The network behaviours of each object, in the order the built object holds them.
inline constexpr std::string_view kPlayerTemplateBehaviours[] = {"Player"};
inline constexpr std::string_view kGameManagerBehaviours[] = {"GameManager"};
inline constexpr std::string_view kBallBehaviours[] = {"Ball", "AuthorityHandler"};
inline constexpr std::string_view kSkillEffectBehaviours[] = {"SkillEffect"};

struct TemplateRow {
    std::string_view name;
    std::span<const std::string_view> behaviours;
    float maxSpeed;  // 0: unchecked
};
inline constexpr TemplateRow kPlayerTemplate{"PlayerTemplate", kPlayerTemplateBehaviours, kCharacterMaxSpeed};
// The signs of skill moves: they follow their owner or lie still, so their speed is not checked.
inline constexpr TemplateRow kPhantomSmoke{"PhantomSmoke", kSkillEffectBehaviours, 0.0f};
inline constexpr TemplateRow kZoneMarker{"ZoneMarker", kSkillEffectBehaviours, 0.0f};
inline constexpr TemplateRow kTemplates[] = {kPlayerTemplate, kPhantomSmoke, kZoneMarker};

struct SceneObjectRow {
    NetworkId id;
    std::string_view name;
    std::span<const std::string_view> behaviours;
    bool masterObject;  // its state authority follows the master client
};
inline constexpr SceneObjectRow kSceneObjects[] = {
    {kGameManagerId, "GameManager", kGameManagerBehaviours, true},
    {kBallId, "Ball", kBallBehaviours, false},
};

}  // namespace decl

// The schema built from the tables above: what the relay validates with and the game runs on.
std::shared_ptr<const NetSchema> GameSchema();

}  // namespace hw
