#pragma once
// A small schema shaped like the game's: a master-owned match object, a ball whose authority
// moves, and a spawnable character with a speed limit.
#include <memory>

#include "platform/net/NetSchema.h"

namespace hw::test {

inline constexpr NetworkId kMatchId = NetworkId::Scene(1);
inline constexpr NetworkId kBallId = NetworkId::Scene(2);
inline constexpr float kCharacterMaxSpeed = 10.0f;

// RPC numbers, 1-based as on the wire.
enum MatchRpc : std::uint8_t {
    kSelectTeam = 1,  // any client -> the state authority
    kKickOff,         // state authority -> all
    kGoalScored,      // any client -> all
    kToProxies,       // state authority -> proxies
    kToInput,         // state authority -> input authority
    kQuiet,           // any client -> all, not run at the sender
    kUnreliable,      // any client -> all, unreliable channel
};
enum BallRpc : std::uint8_t {
    kChangePossessor = 1,
    kNudge,  // any client -> the state authority, unreliable
};
enum CharacterRpc : std::uint8_t { kComm = 1, kSetTeam, kFromInput, kMixed };

// clang-format off
inline constexpr RpcDecl kMatchRpcs[] = {
    {"RPC_SelectTeam", RpcSources::All, RpcTargets::StateAuthority, true, true, {RpcArg::Bool}},
    {"RPC_KickOff", RpcSources::StateAuthority, RpcTargets::All, true, true, {RpcArg::Float}},
    {"RPC_GoalScored", RpcSources::All, RpcTargets::All, true, true, {RpcArg::Bool, RpcArg::Int}},
    {"RPC_ToProxies", RpcSources::StateAuthority, RpcTargets::Proxies},
    {"RPC_ToInput", RpcSources::StateAuthority, RpcTargets::InputAuthority},
    {"RPC_Quiet", RpcSources::All, RpcTargets::All, false},
    {"RPC_Unreliable", RpcSources::All, RpcTargets::All, true, false, {RpcArg::Int}},
};
inline constexpr RpcDecl kBallRpcs[] = {
    {"Rpc_ChangePossessor", RpcSources::All, RpcTargets::All, true, true, {RpcArg::Object}},
    {"Rpc_Nudge", RpcSources::All, RpcTargets::StateAuthority, true, false, {RpcArg::Int}},
};
inline constexpr RpcDecl kCharacterRpcs[] = {
    {"RPC_Comm", RpcSources::StateAuthority, RpcTargets::All, true, true, {RpcArg::String}},
    {"RPC_SetTeam", RpcSources::All, RpcTargets::StateAuthority, true, true, {RpcArg::Int}},
    {"RPC_FromInput", RpcSources::InputAuthority, RpcTargets::StateAuthority, true, true, {RpcArg::Vec3}},
    {"RPC_Mixed", RpcSources::All, RpcTargets::All, true, true, {RpcArg::Float, RpcArg::Int, RpcArg::Vec3, RpcArg::String}},
};
// clang-format on

std::shared_ptr<const NetSchema> TestSchema();

}  // namespace hw::test
