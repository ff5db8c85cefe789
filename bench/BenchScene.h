/*
 * Simulates the game's network load without the game's rules. BenchSchema declares the behaviours,
 * scene objects and template, and BuildBenchScene makes the matching objects in a World, so names
 * and ids have to agree between the two. SpawnCharacter then gives a client its character, which
 * from there on moves itself each tick. HandOverBall asks for the ball's state authority; when
 * that arrives, the ball looks up the client's player object, announces it by RPC, and follows it
 * from the next tick. SpawnCharacter therefore has to run before the first hand-over.
 */
#pragma once
// A room shaped like a match for the network benchmarks: a character per client with the
// player's 35 networked words, running a circle every tick; a match object; a ball that follows
// whoever holds its state authority, handed on every two seconds.
#include <cmath>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/net/Net.h"
#include "platform/ui/Color.h"

namespace hw::bench {

inline constexpr NetworkId kMatch = NetworkId::Scene(1);
inline constexpr NetworkId kBall = NetworkId::Scene(2);
inline constexpr double kHandOverSeconds = 2.0;

class BenchPlayer : public NetworkBehaviour {
    HW_NETWORK_BEHAVIOUR(BenchPlayer)
public:
    Networked<int> TeamID{this};
    Networked<NetworkString<16>> Nickname{this};
    Networked<int> score{this};
    Networked<bool> TackleStance{this};
    Networked<int> glassesIndex{this, -1};
    Networked<float> hairGradient{this, 1.2f};
    Networked<int> hairIndex{this, 3};
    Networked<Color> hairColor{this, Color(0.9f, 0.5f, 0.1f, 1)};
    Networked<Color> hairColor2{this, Color(0.2f, 0.1f, 0.0f, 1)};
    Networked<int> skinColor{this, 2};
    Networked<int> jerseyNumber{this, 23};
    Networked<int> playerPing{this};
    Networked<int> ovr{this, 71};

    // Nothing follows the guard, so receiving this call changes no state in the behaviour; the
    // work measured is the call itself.
    void RPC_SyncAnim(const std::string& name, RpcInfo info = {}) {
        if (!Rpc<&BenchPlayer::RPC_SyncAnim>(info, name)) return;
    }
    static constexpr RpcTable kRpcs{RpcBind<&BenchPlayer::RPC_SyncAnim>("RPC_SyncAnim", RpcSources::StateAuthority, RpcTargets::All)};
    void Spawned() override {
        if (!HasStateAuthority()) return;
        Nickname = "Player" + std::to_string(Runner()->LocalPlayer().raw);
        // Alternates the teams by player number: raw 1 gives 1 % 2 + 1 = 2, raw 2 gives 1.
        TeamID = static_cast<int>(Runner()->LocalPlayer().raw % 2 + 1);
        // The player number serves as the starting angle in radians, so characters don't all start
        // at the same point of their circles.
        phase_ = static_cast<float>(Runner()->LocalPlayer().raw);
    }
    // Runs a circle of radius 8 at 7 m/s; the ping word changes twice a second, as the game's does.
    void FixedUpdateNetwork() override {
        if (!HasStateAuthority()) return;
        // Angular speed is speed over radius, 7 / 8 = 0.875 radians a second, so a lap takes about
        // 7.2 seconds.
        phase_ += 7.0f / 8.0f * NetworkRunner::DeltaTime();
        // Centres lie 3 apart along x: player 1 circles -9, player 4 circles 0.
        const Vec3 centre(static_cast<float>(Runner()->LocalPlayer().raw) * 3.0f - 12.0f, 0, 0);
        transform().SetPositionAndRotation(centre + Vec3(std::cos(phase_), 0, std::sin(phase_)) * 8.0f,
                                           math::FromEuler(0, -glm::degrees(phase_), 0));
        if (Runner()->Tick() % 30 == 0)
            playerPing = static_cast<int>(Runner()->GetPlayerRtt(Runner()->LocalPlayer()) * 1000);
    }

private:
    float phase_ = 0;
};

class BenchBall : public NetworkBehaviour {
    HW_NETWORK_BEHAVIOUR(BenchBall)
public:
    Networked<NetworkId> CurPossessorNO{this};
    Networked<bool> IsPass{this};
    Networked<bool> IsIframe{this};

    void Rpc_ChangePossesorToAll(NetworkObject* holder, RpcInfo info = {}) {
        if (!Rpc<&BenchBall::Rpc_ChangePossesorToAll>(info, holder)) return;
        // Everyone who runs the body keeps the holder, but only the authority writes the networked
        // id. A null holder clears both.
        holder_ = Ref<NetworkObject>(holder);
        if (HasStateAuthority()) CurPossessorNO = holder ? holder->Id() : NetworkId::None();
    }
    static constexpr RpcTable kRpcs{RpcBind<&BenchBall::Rpc_ChangePossesorToAll>("Rpc_ChangePossesorToAll", RpcSources::All, RpcTargets::All)};
    // The new authority announces itself as the holder, as a pick-up does.
    void StateAuthorityChanged() override {
        // With no player object registered yet, nothing is announced and the previous holder
        // stays.
        NetworkObject* mine = nullptr;
        if (HasStateAuthority() && Runner()->TryGetPlayerObject(Runner()->LocalPlayer(), mine))
            Rpc_ChangePossesorToAll(mine);
    }
    void FixedUpdateNetwork() override {
        // Other clients leave the position alone and get it through the ball's NetworkTransform.
        if (HasStateAuthority() && holder_)
            transform().SetPosition(holder_->transform().position() + Vec3(0.3f, 1.0f, 0.3f));
    }

private:
    Ref<NetworkObject> holder_;
};

class BenchMatch : public NetworkBehaviour {
    HW_NETWORK_BEHAVIOUR(BenchMatch)
public:
    Networked<NetworkId> PriorityPossesor{this};
    Networked<int> ScoreBlue{this};
    Networked<int> ScoreRed{this};
    Networked<bool> GameStarted{this};
    Networked<bool> GoalScored{this};
    Networked<bool> GameEnded{this};
    void RPC_KickOff(float delay, RpcInfo info = {}) {
        if (!Rpc<&BenchMatch::RPC_KickOff>(info, delay)) return;
    }
    static constexpr RpcTable kRpcs{RpcBind<&BenchMatch::RPC_KickOff>("RPC_KickOff", RpcSources::StateAuthority, RpcTargets::All)};
};

inline std::shared_ptr<const NetSchema> BenchSchema() {
    return NetSchema::Builder()
        .Behaviour<BenchPlayer>()
        .Behaviour<BenchBall>()
        .Behaviour<BenchMatch>()
        .SceneObject(kMatch, "GameManager", {"BenchMatch"}, true)
        .SceneObject(kBall, "Ball", {"BenchBall"})
        .Template("Player", {"BenchPlayer"}, 30.0f)
        .Build();
}

inline void BuildBenchScene(World& w) {
    GameObject* match = w.CreateObject("GameManager");
    match->AddComponent<NetworkObject>()->SetSceneId(kMatch);
    match->AddComponent<BenchMatch>();
    GameObject* ball = w.CreateObject("Ball");
    ball->AddComponent<NetworkObject>()->SetSceneId(kBall);
    ball->AddComponent<BenchBall>();
    auto* sync = ball->AddComponent<NetworkTransform>();
    sync->rotation = RotationSync::None;  // the mesh rolls from the velocity on every client
    sync->syncVelocity = true;
    // The name must equal the schema's template name, and SpawnCharacter spawns by it too.
    w.RegisterTemplate("Player", [](World& world) {
        GameObject* p = world.CreateObject("Player");
        p->AddComponent<NetworkObject>();
        p->AddComponent<BenchPlayer>();
        p->AddComponent<NetworkTransform>();
        return p;
    });
}

// Once started: spawns the client's character and registers it as its player object.
inline void SpawnCharacter(NetworkRunner& runner) {
    NetworkObject* me = runner.Spawn("Player", Vec3(0), Quat(1, 0, 0, 0), runner.LocalPlayer());
    runner.SetPlayerObject(runner.LocalPlayer(), me);
}

// Client `index` of `count` takes the ball during its two seconds.
inline void HandOverBall(NetworkRunner& runner, int index, int count, double seconds) {
    // Whole two-second turns, wrapped over the clients: with count 4, second 5.0 is turn 2 and
    // client 2, second 9.0 is turn 4 and client 0 again. The count must be at least 1.
    const int holder = static_cast<int>(seconds / kHandOverSeconds) % count;
    NetworkObject* ball = runner.FindObject(kBall);
    // Meant to be called repeatedly: the request is repeated until authority arrives, then the
    // check stops it.
    if (holder == index && ball && !ball->HasStateAuthority()) ball->RequestStateAuthority();
}

}  // namespace hw::bench
