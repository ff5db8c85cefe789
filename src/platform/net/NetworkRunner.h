#pragma once
// One client's side of a network session, as a system of its World: it starts and stops the
// session, keeps the players, spawns and despawns network objects, runs the network ticks
// (FixedUpdateNetwork at 60 Hz from the frame time), replicates state with the relay, delivers
// RPCs and authority changes, and interpolates proxies for rendering. In single-player mode the
// same API runs with no relay: one player who holds every object.
//
// Sections: [start arguments] [events] [the runner]
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Routine.h"
#include "platform/engine/World.h"
#include "platform/net/ITransport.h"
#include "platform/net/NetSchema.h"
#include "platform/net/NetTypes.h"
#include "platform/net/ObjectTable.h"

namespace hw {

class NetworkObject;
class NetworkBehaviour;
struct RpcInfo;

// ----------------------------------------------------------------------------[start arguments]
struct StartGameArgs {
    GameMode gameMode = GameMode::Shared;
    std::string sessionName;                            // empty with fill-room: any open session
    std::function<std::string()> sessionNameGenerator;  // names a session this start creates
    int playerCount = 8;                                // the limit of a session this start creates
    bool isVisible = true;
    bool isOpen = true;
    MatchmakingMode matchmakingMode = MatchmakingMode::FillRoom;
    std::string fixedRegion;  // "asia", "us", "eu", "sa", or "" for the best region
    std::string appVersion;   // sessions of other versions never meet
    double connectTimeout = 0;  // seconds to connect and join; 0: the runner's own
};

struct StartGameResult {
    bool ok = false;
    ShutdownReason reason = ShutdownReason::Ok;
};

struct NetworkRunnerConfig {
    double connectTimeout = 10.0;      // seconds to connect and join before ConnectionTimeout
    double silenceTimeout = 10.0;      // seconds without a word from the relay before ConnectionLost
    // Proxies are drawn on their senders' timeline, about a tick plus the link's jitter behind the
    // newest state; off, a fixed delay behind the newest bundle on the relay's timeline.
    bool adaptiveDelay = true;
    double interpolationDelay = 0.07;  // the fixed delay, seconds
};

// --------------------------------------------------------------------------------------[events]
template <class... Args>
class NetEvent {
public:
    using Handler = std::function<void(Args...)>;
    std::uint64_t Add(Handler h) {
        handlers_.emplace_back(next_, std::move(h));
        return next_++;
    }
    void Remove(std::uint64_t id) {
        std::erase_if(handlers_, [id](auto& e) { return e.first == id; });
    }
    void Invoke(Args... args) {
        auto copy = handlers_;  // a handler may add or remove handlers
        for (auto& [id, h] : copy) h(args...);
    }

private:
    std::vector<std::pair<std::uint64_t, Handler>> handlers_;
    std::uint64_t next_ = 1;
};

// ----------------------------------------------------------------------------------[the runner]
class NetworkRunner : public WorldSystem {
public:
    static constexpr double kTickRate = 60.0;
    using TransportFactory = std::function<std::unique_ptr<ITransport>()>;
    using AddressResolver = std::function<std::string(std::string_view region)>;

    NetworkRunner(World& world, std::shared_ptr<const NetSchema> schema, NetworkRunnerConfig config = {});
    ~NetworkRunner() override;
    // The runner installed on a world, or nullptr.
    static NetworkRunner* Of(World& world) { return world.GetSystem<NetworkRunner>(); }

    // How shared sessions reach the relay; the default is ENet to 127.0.0.1:7777 for every region.
    void SetTransport(TransportFactory factory, AddressResolver resolve = {});

    // ---- session
    Task<StartGameResult> StartGame(StartGameArgs args);
    // Leaves the session: every object's Despawned runs, spawned objects are destroyed.
    void Shutdown(ShutdownReason reason = ShutdownReason::Ok);
    bool IsRunning() const;
    bool IsStarting() const;
    ShutdownReason LastShutdownReason() const;
    // This runner's client was kicked as Tampered at some point of the run (never cleared).
    bool KickedAsTampered() const;
    GameMode Mode() const;
    bool IsSinglePlayer() const;
    PlayerRef LocalPlayer() const;
    const std::vector<PlayerRef>& ActivePlayers() const;  // ascending
    PlayerRef MasterClient() const;
    bool IsSharedModeMasterClient() const;
    const SessionInfo& GetSessionInfo() const;
    // Master client only; others are refused (reported in the log).
    void SetSessionVisible(bool visible);
    void SetSessionOpen(bool open);
    // Round-trip time in seconds, as the relay measured it; 0 before the first measurement.
    double GetPlayerRtt(PlayerRef player) const;
    // A client sets only its own player object.
    void SetPlayerObject(PlayerRef player, NetworkObject* object);
    bool TryGetPlayerObject(PlayerRef player, NetworkObject*& out) const;

    // ---- objects
    using BeforeSpawned = std::function<void(NetworkRunner&, NetworkObject&)>;
    // Builds the template on every client; this one holds its state authority. Null on failure.
    NetworkObject* Spawn(std::string_view templateName, Vec3 position = Vec3(0),
                         Quat rotation = Quat(1, 0, 0, 0), PlayerRef inputAuthority = PlayerRef::None(),
                         BeforeSpawned onBeforeSpawned = {});
    void Despawn(NetworkObject* object);
    NetworkObject* FindObject(NetworkId id) const;
    std::vector<NetworkObject*> Objects() const;

    // ---- clocks
    std::int64_t Tick() const;
    double SimulationTime() const;
    static constexpr float DeltaTime() { return static_cast<float>(1.0 / kTickRate); }
    bool IsResimulation() const;
    // Runs `fn` as the kit runs a re-simulated tick (nothing is sent). Shared mode never
    // re-simulates; this keeps the rule honest.
    void RunAsResimulation(const std::function<void()>& fn);

    // ---- events
    NetEvent<PlayerRef> PlayerJoined;  // every player already there, then each newcomer
    NetEvent<PlayerRef> PlayerLeft;
    NetEvent<PlayerRef> MasterChanged;
    NetEvent<ShutdownReason> ShutdownEvent;
    NetEvent<NetworkObject&> AuthorityRefused;  // a request of this client lost

    World& world() const;
    const NetSchema& Schema() const;
    TransportStats Traffic() const;
    // Where proxies are drawn: the state tick shown and the newest one received (-1 before any).
    struct Playback {
        double shownTick = 0;
        double newestTick = -1;
    };
    Playback GetPlayback() const;

    // ---- WorldSystem
    void OnNetwork(float dt) override;
    void OnRender() override;
    void OnSceneUnload() override;

    // ---- the kit's
    // Sends a call of RPC `number` that a behaviour's typed call site encoded; true when the body
    // should run here now.
    bool SendRpc(KitKey, NetworkBehaviour& from, std::uint8_t number, RpcInfo& info,
                 std::vector<std::uint8_t> payload);
    // NetworkObject::RequestStateAuthority.
    void RequestStateAuthority(NetworkObject& object);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace hw
