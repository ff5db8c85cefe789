#pragma once
// The relay's session logic, independent of any transport: hosts feed it connections, packets and
// the time, and send what it leaves in its outbox. It keeps sessions (create and join by name,
// fill-room matchmaking, visibility, the open flag, the player limit), migrates the master client,
// arbitrates state authority by epoch, forwards RPCs and replicated state, measures round trips,
// and validates every message a client sends. A client that breaks the rules is kicked as Tampered.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/net/NetSchema.h"
#include "platform/net/NetTypes.h"
#include "platform/net/ObjectSnapshot.h"
#include "relay/SessionDirectory.h"

namespace hw {

using ClientId = std::uint32_t;

struct OutPacket {
    ClientId client = 0;
    Channel channel = Channel::Reliable;
    std::vector<std::uint8_t> bytes;
};

struct TrafficStats {
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    std::uint64_t packetsIn = 0;
    std::uint64_t packetsOut = 0;
};

struct SessionServerConfig {
    std::size_t maxSessions = 1024;
    std::size_t maxClients = 4096;
    std::string defaultRegion = "eu";  // where joins asking for the best region play
    double tickRate = 60.0;            // state bundles per second to each client
    double pingInterval = 0.5;
    double rttBroadcastInterval = 1.0;
    // A new connection that has not joined by then is dropped; a join over a poor link may take
    // several resends of its request.
    double joinTimeout = 10.0;
    double idleTimeout = 10.0;     // one that left its session and joined no other
    double silenceTimeout = 15.0;  // a player not heard from for this long is dropped
    // A master not heard from for this long hands its duties to a player that is (a crashed
    // master's connection takes far longer to time out, and the match would wait on it).
    double masterSilence = 2.0;
    // Join attempts per address.
    double joinBurst = 10.0;
    double joinsPerSecond = 0.5;
    std::size_t maxConnectionsPerAddress = 64;
    // Connections that have not joined yet, per address and overall.
    std::size_t maxPendingPerAddress = 4;
    std::size_t maxPending = 512;
    // Sessions: live ones created from one address, and creations per second overall.
    std::size_t maxSessionsPerAddress = 4;
    double sessionCreateBurst = 64.0;
    double sessionCreatesPerSecond = 8.0;
    // Joins by a name that finds no session (a typo, a new room, or a guess at a private code):
    // each address has a few of its own; beyond them it draws from one pool shared by all, so
    // guessing a four-digit code takes hours however many addresses guess.
    double missBurst = 2.0;
    double missesPerSecond = 1.0 / 1800;
    double sharedMissBurst = 200.0;
    double sharedMissesPerSecond = 0.2;
    // Removed objects a session remembers: a message about one is a late view, not a rule break.
    std::size_t goneRemembered = 512;
    // Per client.
    double packetBurst = 600.0;
    double packetsPerSecond = 300.0;
    double byteBurst = 128.0 * 1024;
    double bytesPerSecond = 64.0 * 1024;
    double rpcBurst = 240.0;
    double rpcsPerSecond = 120.0;
    double authorityBurst = 60.0;
    double authorityRequestsPerSecond = 30.0;
    double spawnBurst = 40.0;
    double spawnsPerSecond = 20.0;
    std::size_t maxObjectsPerPlayer = 32;
    // Rule breaks that an honest client can make in a race (an RPC sent just as authority moved)
    // cost strikes that decay; unambiguous ones cost the whole limit at once.
    double strikeLimit = 20.0;
    double strikeDecayPerSecond = 1.0;
    double authorityRaceWindow = 2.0;  // seconds after an authority change in which stale senders are excused
    // A former holder or requester of an object's authority may send as its authority until it
    // answers a ping sent this many of its round trips (at least the race window) after the change
    // or the answer: time for the news and its last stale message, with a few resends of either.
    double claimRoundTrips = 10.0;
    // Movement watchdog for objects with a maximum speed.
    double movementSlack = 1.5;   // metres of allowance on top of maxSpeed x time
    double movementWindow = 0.5;  // seconds of unused movement that may be saved up
    // A held object (the ball in a hand) this near its holder's last position is where it should be.
    double heldReach = 4.0;
    // An authority request is judged against where the object and the requester's character may
    // have got to in the time the two views of them are old: both round trips and this much more.
    double reachDelaySlack = 0.25;
    double teleportBurst = 3.0;
    double teleportsPerSecond = 0.5;
    // Teleporting RPCs forwarded to one object; more are dropped (the sender may be passing on
    // another client's requests, so it is not struck).
    double teleportRpcBurst = 4.0;
    double teleportRpcsPerSecond = 0.5;
    // The sender's tick clock (uploads are numbered by it) may run this far ahead of the relay's.
    double clientTickRate = 60.0;
    double tickLead = 1.0;
    std::uint32_t seed = 1;  // for session names the relay generates itself
    // A relay of a fleet (none: standalone). The directory lists every session of the fleet and
    // counts joins and misses fleet-wide; `publicAddress` is where clients of other relays are sent
    // for sessions hosted here; when `fleetRelays` is given, a client is only ever sent to one of them.
    std::shared_ptr<SessionDirectory> directory;
    std::string publicAddress;
    std::vector<std::string> fleetRelays;
    double heartbeatInterval = 1.0;  // well inside the directory's expiry
};

class SessionServer {
public:
    SessionServer(std::shared_ptr<const NetSchema> schema, SessionServerConfig config = {});
    ~SessionServer();
    SessionServer(const SessionServer&) = delete;
    SessionServer& operator=(const SessionServer&) = delete;

    // False refuses the connection (too many clients, or too many from this address).
    bool OnConnect(ClientId client, std::string_view address, double now);
    void OnReceive(ClientId client, Channel channel, std::span<const std::uint8_t> bytes, double now);
    void OnDisconnect(ClientId client, double now);
    // Ticks, pings, round-trip tables and timeouts.
    void Update(double now);

    // What to send, in order per client and channel; then the clients to disconnect once sent.
    std::vector<OutPacket> TakeOutbox();
    // The same into `out` (cleared first), keeping its storage for the next call.
    void TakeOutbox(std::vector<OutPacket>& out);
    std::vector<ClientId> TakeDisconnects();
    // Hands back the storage of a packet once sent, so the next ones need no allocation.
    void Recycle(std::vector<std::uint8_t>&& buffer);

    // ---- introspection for hosts, status lines and tests
    struct PlayerView {
        PlayerRef player;
        ClientId client = 0;
        double rtt = 0;  // seconds; 0 until measured
    };
    struct ObjectView {
        NetworkId id;
        std::uint32_t slot = 0;
        PlayerRef stateAuthority;
        PlayerRef inputAuthority;
        std::uint32_t epoch = 0;
        bool hasState = false;
        ObjectSnapshot latest;
    };
    struct SessionView {
        std::string name;
        std::string region;
        std::string appVersion;
        bool visible = true;
        bool open = true;
        int maxPlayers = 0;
        PlayerRef master;
        std::vector<PlayerView> players;
        std::vector<ObjectView> objects;
        TrafficStats traffic;
    };
    std::size_t SessionCount() const;
    std::size_t ClientCount() const;
    std::vector<SessionView> Sessions() const;
    std::optional<SessionView> FindSession(std::string_view region, std::string_view appVersion,
                                           std::string_view name) const;
    std::optional<PlayerRef> PlayerOf(ClientId client) const;
    std::optional<TrafficStats> ClientTraffic(ClientId client) const;
    TrafficStats TotalTraffic() const;
    // What the relay keeps, counted: everything a client or a session brought is gone once they are.
    struct Holdings {
        std::size_t clients = 0, sessions = 0, objects = 0;
        std::size_t playerEntries = 0;  // per-player rows in the sessions' tables
        std::size_t sentViews = 0;      // objects' last-sent versions kept per client
        std::size_t addresses = 0;      // rate limits of addresses, kept until they refill
    };
    Holdings Holding() const;
    // Clients kicked for breaking the rules since start.
    std::uint64_t TamperKicks() const;
    // A fleet relay's view of its directory.
    struct FleetStats {
        bool directoryReachable = true;
        std::uint64_t seated = 0;     // joins that put a client into a session here
        std::uint64_t redirects = 0;  // joins answered with another relay's address
        std::uint64_t roundTrips = 0;  // to the directory
    };
    FleetStats Fleet() const;
    Log& GetLog();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace hw
