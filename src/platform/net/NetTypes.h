#pragma once
// Small value types shared by the netcode kit, the wire protocol and the relay.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace hw {

// A participant of a session, assigned by the relay on join (1, 2, 3...; never reused in a session).
struct PlayerRef {
    std::uint32_t raw = 0;

    static constexpr PlayerRef None() { return PlayerRef{}; }
    constexpr bool IsNone() const { return raw == 0; }
    constexpr bool IsValid() const { return raw != 0; }
    friend constexpr bool operator==(PlayerRef, PlayerRef) = default;
    friend constexpr auto operator<=>(PlayerRef, PlayerRef) = default;
};

// A network object. Scene objects use fixed ids below kFirstSpawnedId; spawned objects carry the
// spawning player in their high bits so two clients can never hand out the same id.
struct NetworkId {
    std::uint32_t raw = 0;

    static constexpr std::uint32_t kPlayerShift = 20;
    static constexpr std::uint32_t kCounterMask = (1u << kPlayerShift) - 1;
    static constexpr std::uint32_t kFirstSpawnedId = 1u << kPlayerShift;
    static constexpr std::uint32_t kMaxPlayerForIds = (1u << (32 - kPlayerShift)) - 1;

    static constexpr NetworkId None() { return NetworkId{}; }
    static constexpr NetworkId Scene(std::uint32_t index) { return NetworkId{index}; }
    static constexpr NetworkId Spawned(PlayerRef owner, std::uint32_t counter) {
        return NetworkId{(owner.raw << kPlayerShift) | (counter & kCounterMask)};
    }
    constexpr bool IsNone() const { return raw == 0; }
    constexpr bool IsValid() const { return raw != 0; }
    constexpr bool IsSceneObject() const { return raw != 0 && raw < kFirstSpawnedId; }
    // The player whose client spawned this object; None for scene objects.
    constexpr PlayerRef Spawner() const { return PlayerRef{raw >> kPlayerShift}; }
    friend constexpr bool operator==(NetworkId, NetworkId) = default;
    friend constexpr auto operator<=>(NetworkId, NetworkId) = default;
};

enum class GameMode : std::uint8_t { Single = 1, Shared = 2 };

// How a start finds its session.
enum class MatchmakingMode : std::uint8_t {
    JoinOrCreate = 0,  // by exact name; created when missing
    JoinOnly = 1,      // by exact name; GameNotFound when missing
    FillRoom = 2,      // by name when one is given, else the fullest open visible session, else a new one
    CreateNew = 3,     // always a new session, named from the candidates; never an existing one
    Count_,
};

// Why a start failed or a runner stopped. The names are shown to players ("Connection Failed: GameIsFull").
enum class ShutdownReason : std::uint8_t {
    Ok = 0,
    Error,
    GameNotFound,
    GameIsFull,
    GameClosed,
    IncompatibleVersion,
    InvalidArguments,
    ServerFull,
    RateLimited,
    Tampered,
    ConnectionTimeout,
    ConnectionRefused,
    ConnectionLost,
    AlreadyRunning,
    DirectoryUnavailable,  // a relay of a fleet cannot reach the session directory it needs
    Count_,
};

const char* ToString(ShutdownReason reason);
const char* ToString(GameMode mode);

// Who may call an RPC, as a set.
enum class RpcSources : std::uint8_t {
    StateAuthority = 1,
    InputAuthority = 2,
    Proxies = 4,
    All = 7,
};
constexpr RpcSources operator|(RpcSources a, RpcSources b) {
    return static_cast<RpcSources>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool Includes(RpcSources set, RpcSources role) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(role)) != 0;
}

// Where an RPC runs.
enum class RpcTargets : std::uint8_t {
    All = 0,             // every client
    StateAuthority = 1,  // only the object's state authority
    InputAuthority = 2,  // only the object's input authority
    Proxies = 3,         // every client except the state authority
};

// The session as a client sees it.
struct SessionInfo {
    bool isValid = false;
    std::string name;
    bool isVisible = true;
    bool isOpen = true;
    int playerCount = 0;
    int maxPlayers = 0;
    std::string region;
};

// Network channels: 0 is reliable and ordered, 1 unreliable and sequenced (older packets are dropped).
enum class Channel : std::uint8_t { Reliable = 0, Unreliable = 1 };

}  // namespace hw

template <>
struct std::hash<hw::PlayerRef> {
    std::size_t operator()(hw::PlayerRef p) const noexcept { return std::hash<std::uint32_t>{}(p.raw); }
};
template <>
struct std::hash<hw::NetworkId> {
    std::size_t operator()(hw::NetworkId id) const noexcept { return std::hash<std::uint32_t>{}(id.raw); }
};
