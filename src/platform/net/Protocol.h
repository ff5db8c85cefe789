#pragma once
// The wire protocol between a client's runner and the relay.
//
// A packet is a sequence of messages, each starting on a byte boundary with its type byte. One
// Serialize function per message works both ways (see BitStream.h); decoding a packet fails as a
// whole when any message is malformed, truncated, out of range or followed by garbage.
//
// Sections: [limits] [client to relay] [relay to client] [both ways] [packets] [text checks]
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/net/NetTypes.h"
#include "platform/net/ObjectSnapshot.h"

namespace hw {

// -------------------------------------------------------------------------------------[limits]
inline constexpr std::uint16_t kProtocolVersion = 4;
inline constexpr std::size_t kMaxRpcPayload = 512;     // argument bytes of one RPC
inline constexpr std::size_t kMaxStateBytes = 1100;    // record bytes of one state packet
inline constexpr std::size_t kMaxClientPacket = 4096;  // the relay drops longer packets from clients
inline constexpr std::uint32_t kMaxSessionName = 64;
inline constexpr std::uint32_t kMaxRegion = 16;
inline constexpr std::uint32_t kMaxAppVersion = 64;
inline constexpr std::uint32_t kMaxNameCandidates = 4;
inline constexpr std::uint32_t kMaxPlayersLimit = 64;
inline constexpr std::uint32_t kMaxMessagesPerPacket = 256;
inline constexpr std::uint32_t kMaxRelayAddress = 255;  // "host:port" of a relay

// ----------------------------------------------------------------------------[client to relay]
struct JoinRequest {
    std::uint16_t protocol = kProtocolVersion;
    MatchmakingMode mode = MatchmakingMode::JoinOrCreate;
    std::string sessionName;                  // empty with FillRoom: any open visible session
    std::vector<std::string> nameCandidates;  // names to use when this join creates a session
    bool visible = true;
    bool open = true;
    std::uint8_t maxPlayers = 8;
    std::string region;
    std::string appVersion;
    // Sent on by another relay of the fleet: settled here, never sent on again (a fill-room join
    // takes the fullest room of this relay, or a new one here).
    bool redirected = false;
    friend bool operator==(const JoinRequest&, const JoinRequest&) = default;
};

struct LeaveRequest {
    friend bool operator==(const LeaveRequest&, const LeaveRequest&) = default;
};

// Visibility and the open flag; only the master client may change them.
struct SessionPropsRequest {
    bool visible = true;
    bool open = true;
    friend bool operator==(const SessionPropsRequest&, const SessionPropsRequest&) = default;
};

struct SpawnRequest {
    NetworkId id;
    std::uint16_t templateIndex = 0;
    PlayerRef inputAuthority;
    ObjectSnapshot state;
    friend bool operator==(const SpawnRequest&, const SpawnRequest&) = default;
};

struct DespawnRequest {
    NetworkId id;
    friend bool operator==(const DespawnRequest&, const DespawnRequest&) = default;
};

// Asks for an object's state authority; granted only when `epoch` is still the object's epoch.
struct AuthorityRequest {
    NetworkId id;
    std::uint32_t epoch = 0;
    friend bool operator==(const AuthorityRequest&, const AuthorityRequest&) = default;
};

struct PlayerObjectRequest {
    NetworkId id;  // None clears it
    friend bool operator==(const PlayerObjectRequest&, const PlayerObjectRequest&) = default;
};

// The state of the objects this client has authority over, keyed by id.
struct StateUpload {
    std::uint16_t seq = 0;
    bool hasAck = false;
    std::uint16_t ack = 0;  // the latest relay bundle received that carried records
    std::vector<std::uint8_t> records;
    friend bool operator==(const StateUpload&, const StateUpload&) = default;
};

// ----------------------------------------------------------------------------[relay to client]
struct JoinResult {
    ShutdownReason result = ShutdownReason::Ok;
    PlayerRef player;
    PlayerRef master;
    std::string sessionName;
    bool visible = true;
    bool open = true;
    std::uint8_t maxPlayers = 0;
    std::string region;
    std::uint32_t relayTick = 0;
    std::vector<PlayerRef> players;  // everyone in the session, this client included
    friend bool operator==(const JoinResult&, const JoinResult&) = default;
};

struct PlayerJoined {
    PlayerRef player;
    friend bool operator==(const PlayerJoined&, const PlayerJoined&) = default;
};
struct PlayerLeft {
    PlayerRef player;
    friend bool operator==(const PlayerLeft&, const PlayerLeft&) = default;
};
struct MasterChanged {
    PlayerRef player;
    friend bool operator==(const MasterChanged&, const MasterChanged&) = default;
};
struct SessionPropsChanged {
    bool visible = true;
    bool open = true;
    friend bool operator==(const SessionPropsChanged&, const SessionPropsChanged&) = default;
};

// A spawned object, or a scene object as the relay knows it (templateIndex NetSchema::kNoTemplate).
struct ObjectSpawned {
    NetworkId id;
    std::uint32_t slot = 0;  // the key of this object in state bundles
    std::uint16_t templateIndex = 0;
    PlayerRef stateAuthority;
    PlayerRef inputAuthority;
    std::uint32_t epoch = 0;
    bool hasState = false;
    ObjectSnapshot state;
    friend bool operator==(const ObjectSpawned&, const ObjectSpawned&) = default;
};

struct ObjectDespawned {
    NetworkId id;
    friend bool operator==(const ObjectDespawned&, const ObjectDespawned&) = default;
};

struct AuthorityChanged {
    NetworkId id;
    PlayerRef authority;  // None: the object waits until someone requests it
    std::uint32_t epoch = 0;
    friend bool operator==(const AuthorityChanged&, const AuthorityChanged&) = default;
};

// The answer to a request that lost: the object's current authority and epoch.
struct AuthorityRefused {
    NetworkId id;
    PlayerRef authority;
    std::uint32_t epoch = 0;
    friend bool operator==(const AuthorityRefused&, const AuthorityRefused&) = default;
};

struct PlayerObjectChanged {
    PlayerRef player;
    NetworkId id;
    friend bool operator==(const PlayerObjectChanged&, const PlayerObjectChanged&) = default;
};

struct RttEntry {
    PlayerRef player;
    std::uint32_t rttMicros = 0;
    friend bool operator==(const RttEntry&, const RttEntry&) = default;
};
struct RttTable {
    std::vector<RttEntry> entries;
    friend bool operator==(const RttTable&, const RttTable&) = default;
};

// The relay ends this client's connection for the given reason.
struct Kicked {
    ShutdownReason reason = ShutdownReason::Error;
    friend bool operator==(const Kicked&, const Kicked&) = default;
};

// The answer to a join whose session lives on another relay of the fleet: join it there, by name.
// A client follows one redirect per start; the join it sends there asks for that session only.
struct JoinRedirect {
    std::string address;  // "host:port" of the relay that hosts the session
    std::string sessionName;
    friend bool operator==(const JoinRedirect&, const JoinRedirect&) = default;
};

// The state of other clients' objects, keyed by relay slot; seq is the relay's tick.
struct StateBundle {
    std::uint16_t seq = 0;
    bool hasAck = false;
    std::uint16_t ack = 0;  // the latest upload received from this client
    std::vector<std::uint8_t> records;
    friend bool operator==(const StateBundle&, const StateBundle&) = default;
};

// ----------------------------------------------------------------------------------[both ways]
// Client to relay: `source` is ignored; the relay fills in the sender.
struct RpcMessage {
    NetworkId id;
    std::uint8_t behaviour = 0;  // index of the behaviour on the object
    std::uint8_t rpc = 0;        // the RPC number, 1-based
    PlayerRef source;
    std::vector<std::uint8_t> payload;
    friend bool operator==(const RpcMessage&, const RpcMessage&) = default;
};

// The relay pings; the client answers with the same token.
struct Ping {
    std::uint32_t token = 0;
    friend bool operator==(const Ping&, const Ping&) = default;
};
struct Pong {
    std::uint32_t token = 0;
    friend bool operator==(const Pong&, const Pong&) = default;
};

// -------------------------------------------------------------------------------------[packets]
// The type byte of a message is its index here: append only, never reorder.
using Message = std::variant<JoinRequest, LeaveRequest, SessionPropsRequest, SpawnRequest, DespawnRequest,
                             AuthorityRequest, PlayerObjectRequest, StateUpload, JoinResult, PlayerJoined,
                             PlayerLeft, MasterChanged, SessionPropsChanged, ObjectSpawned, ObjectDespawned,
                             AuthorityChanged, AuthorityRefused, PlayerObjectChanged, RttTable, Kicked,
                             StateBundle, RpcMessage, Ping, Pong, JoinRedirect>;

// Appends one message; false (and nothing appended) when a field is beyond its limit. Senders
// check the result: a message that does not encode is never sent (LimitProblem says why).
bool AppendMessage(std::vector<std::uint8_t>& packet, const Message& message);
// The message alone; empty when a field is beyond its limit.
std::vector<std::uint8_t> EncodeMessage(const Message& message);
// In words, the first field of `message` beyond its limit ("the session name is 70 bytes, over its
// limit of 64"); empty when every checked field fits.
std::string LimitProblem(const Message& message);

// All messages of a packet, or false when any part of it is malformed.
bool DecodePacket(std::span<const std::uint8_t> packet, std::vector<Message>& out);

const char* MessageName(const Message& message);

// A packet that is exactly one StateUpload or StateBundle, read in place (the records point into
// the packet); nullopt for anything else, which DecodePacket then reads in full. The hot path of
// the relay and of every client.
struct StatePacketView {
    std::uint16_t seq = 0;
    bool hasAck = false;
    std::uint16_t ack = 0;
    std::span<const std::uint8_t> records;
};
std::optional<StatePacketView> PeekStatePacket(std::span<const std::uint8_t> packet,
                                               std::size_t messageIndex);
// Writes a StateBundle or StateUpload (by message index) straight into `out`, without a copy of the records.
void AppendStatePacket(std::vector<std::uint8_t>& out, std::size_t messageIndex, std::uint16_t seq,
                       bool hasAck, std::uint16_t ack, std::span<const std::uint8_t> records);
template <class T, class V>
struct VariantIndex;
template <class T, class... Ts>
struct VariantIndex<T, std::variant<Ts...>> {
    static constexpr std::size_t value = [] {
        std::size_t i = 0;
        bool found = false;
        ((found = found || std::is_same_v<T, Ts>, i += found ? 0 : 1), ...);
        return i;
    }();
};
// The type byte of message M.
template <class M>
constexpr std::size_t MessageIndex() {
    return VariantIndex<M, Message>::value;
}

// The protocol version of a packet that starts with a join request, even one that does not decode
// (a client of another version), so it can be told IncompatibleVersion.
std::optional<std::uint16_t> PeekJoinProtocol(std::span<const std::uint8_t> packet);

// ---------------------------------------------------------------------------------[text checks]
// Valid UTF-8 without control characters: what session names, regions and versions may hold.
bool IsCleanText(std::string_view text);
// Why `text`, the field called `what`, cannot go on the wire: over `limit` bytes or not clean
// text; empty when it can.
std::string TextProblem(std::string_view what, std::string_view text, std::size_t limit);

// 16-bit sequence numbers that wrap: is a newer than b?
constexpr bool SeqNewer(std::uint16_t a, std::uint16_t b) {
    return a != b && static_cast<std::uint16_t>(a - b) < 0x8000u;
}
// The full sequence number nearest to `latest` whose low 16 bits are `wire`.
std::uint32_t SeqExpand(std::uint16_t wire, std::uint32_t latest);

}  // namespace hw
