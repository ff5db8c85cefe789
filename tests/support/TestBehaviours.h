#pragma once
// Network behaviours of the test schema, with a record of what ran on each client, and the scene
// that holds them: a match object and a ball in the scene, and "Character" and "Smoke" templates.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/World.h"
#include "platform/net/Net.h"
#include "platform/ui/Color.h"
#include "support/TestSchema.h"

namespace hw::test {

// What an RPC body saw when it ran.
struct RpcCall {
    std::string name;
    PlayerRef source;
    bool local = false;  // the caller's own run
    std::string args;
};

class TestMatch : public NetworkBehaviour {
    HW_NETWORK_BEHAVIOUR(TestMatch)
public:
    Networked<NetworkId> Priority{this};
    Networked<int> ScoreBlue{this};
    Networked<int> ScoreRed{this};
    Networked<bool> GameStarted{this};
    Networked<NetworkString<16>> Banner{this};
    Networked<float> Clock{this, 1.5f};

    void RPC_SelectTeam(bool wantsBlue, RpcInfo info = {});
    void RPC_KickOff(float delay, RpcInfo info = {});
    void RPC_GoalScored(bool blueScored, int score, RpcInfo info = {});
    void RPC_ToProxies(RpcInfo info = {});
    void RPC_ToInput(RpcInfo info = {});
    void RPC_Quiet(RpcInfo info = {});
    void RPC_Unreliable(int n, RpcInfo info = {});
    static constexpr RpcTable kRpcs{
        RpcBind<&TestMatch::RPC_SelectTeam>("RPC_SelectTeam", RpcSources::All, RpcTargets::StateAuthority),
        RpcBind<&TestMatch::RPC_KickOff>("RPC_KickOff", RpcSources::StateAuthority, RpcTargets::All),
        RpcBind<&TestMatch::RPC_GoalScored>("RPC_GoalScored", RpcSources::All, RpcTargets::All),
        RpcBind<&TestMatch::RPC_ToProxies>("RPC_ToProxies", RpcSources::StateAuthority, RpcTargets::Proxies),
        RpcBind<&TestMatch::RPC_ToInput>("RPC_ToInput", RpcSources::StateAuthority, RpcTargets::InputAuthority),
        RpcBind<&TestMatch::RPC_Quiet>("RPC_Quiet", RpcSources::All, RpcTargets::All, false),
        RpcBind<&TestMatch::RPC_Unreliable>("RPC_Unreliable", RpcSources::All, RpcTargets::All, true, false),
    };

    void Spawned() override;
    void Despawned(NetworkRunner&, bool) override;
    void FixedUpdateNetwork() override;
    void Render() override { ThrowIf("Render"); }
    void StateAuthorityChanged() override;

    std::vector<RpcCall> calls;
    int spawned = 0, despawned = 0, ticks = 0, authorityChanges = 0;
    int scoreAtSpawn = -1;
    std::string bannerAtSpawn;
    std::string throwIn;  // the hook that throws (after doing its work), to try the exception policy

private:
    void ThrowIf(std::string_view hook) const;
};

class TestBall : public NetworkBehaviour {
    HW_NETWORK_BEHAVIOUR(TestBall)
public:
    Networked<NetworkId> Possessor{this};
    Networked<bool> IsPass{this};

    void Rpc_ChangePossessor(NetworkObject* holder, RpcInfo info = {});
    void Rpc_Nudge(int n, RpcInfo info = {});
    static constexpr RpcTable kRpcs{
        RpcBind<&TestBall::Rpc_ChangePossessor>("Rpc_ChangePossessor", RpcSources::All, RpcTargets::All),
        RpcBind<&TestBall::Rpc_Nudge>("Rpc_Nudge", RpcSources::All, RpcTargets::StateAuthority, true, false),
    };
    void StateAuthorityChanged() override { ++authorityChanges; }

    std::vector<RpcCall> calls;
    int authorityChanges = 0;
};

class TestCharacter : public NetworkBehaviour {
    HW_NETWORK_BEHAVIOUR(TestCharacter)
public:
    Networked<int> Team{this};
    Networked<NetworkString<16>> Nickname{this};
    Networked<int> Score{this};
    Networked<Color> Hair{this};

    void RPC_Comm(const std::string& text, RpcInfo info = {});
    void RPC_SetTeam(int team, RpcInfo info = {});
    void RPC_FromInput(Vec3 aim, RpcInfo info = {});
    // One of each argument kind, to show every codec on the wire.
    void RPC_Mixed(float f, std::int32_t i, Vec3 v, const std::string& s, RpcInfo info = {});
    static constexpr RpcTable kRpcs{
        RpcBind<&TestCharacter::RPC_Comm>("RPC_Comm", RpcSources::StateAuthority, RpcTargets::All),
        RpcBind<&TestCharacter::RPC_SetTeam>("RPC_SetTeam", RpcSources::All, RpcTargets::StateAuthority),
        RpcBind<&TestCharacter::RPC_FromInput>("RPC_FromInput", RpcSources::InputAuthority, RpcTargets::StateAuthority),
        RpcBind<&TestCharacter::RPC_Mixed>("RPC_Mixed", RpcSources::All, RpcTargets::All),
    };
    void Spawned() override;
    void Despawned(NetworkRunner&, bool) override { ++despawned; }
    void FixedUpdateNetwork() override {
        ++ticks;
        if (onTick) onTick(*this);
    }

    std::vector<RpcCall> calls;
    std::string nicknameAtSpawn;
    int despawned = 0, ticks = 0;
    std::function<void(TestCharacter&)> onTick;  // runs in every tick, after the count
};

// An empty behaviour: objects with more than one network behaviour.
class TestMover : public NetworkBehaviour {
    HW_NETWORK_BEHAVIOUR(TestMover)
};

static_assert(SameRpcDecls(TestMatch::kRpcs.decls, kMatchRpcs));
static_assert(SameRpcDecls(TestBall::kRpcs.decls, kBallRpcs));
static_assert(SameRpcDecls(TestCharacter::kRpcs.decls, kCharacterRpcs));

// Builds the match and the ball, and registers the templates.
void BuildTestScene(World& world);

TestMatch* MatchOf(World& world);
TestBall* BallOf(World& world);
// The character with this id on this client, or nullptr.
TestCharacter* CharacterOf(World& world, NetworkId id);

}  // namespace hw::test
