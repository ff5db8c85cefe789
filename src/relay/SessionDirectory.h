#pragma once
// The session directory a fleet of relays shares: which relay hosts which session, the names
// claimed across the fleet, the relays alive now, and the fleet-wide join counters. The relay's
// session logic speaks to it through this interface only; hoopwire-relay plugs in the Redis one
// (relay/fleet/RedisDirectory.h). Nothing read from the directory is trusted: every entry is
// checked by ParseEntry before a relay acts on it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hw {

// One session as the directory lists it.
struct DirectoryEntry {
    std::string name;
    std::string region;
    std::string appVersion;
    std::string relay;  // the public "host:port" of the relay hosting it
    bool visible = true;
    bool open = true;
    int players = 0;
    int maxPlayers = 0;
    friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

// An entry as stored: its fields, and whether its relay is registered as alive in the fleet.
struct RawEntry {
    std::vector<std::pair<std::string, std::string>> fields;
    bool relayAlive = false;
    bool oversized = false;  // more fields or longer values than an entry has: not read at all
    std::string listedAs;    // its name on the fill-room list, whatever its fields say
};

// A "host:port" a client may be sent to: a dotted IPv4 address or a host name of letters, digits,
// dots and dashes (no scheme, user, path or spaces), and a port of 1..65535.
bool IsRelayAddress(std::string_view text);

// The entry, or why it is refused (a field missing, out of range or not what its key says).
// `region`, `version` and `name` are what the entry was looked up by (empty: not checked).
struct ParsedEntry {
    std::optional<DirectoryEntry> entry;
    std::string problem;
};
ParsedEntry ParseEntry(const RawEntry& raw, std::string_view region, std::string_view version,
                       std::string_view name);
// The fields ParseEntry reads back.
std::vector<std::pair<std::string, std::string>> EntryFields(const DirectoryEntry& e);

// The fleet-wide token buckets a join draws from (the same rules as a standalone relay's).
struct JoinLimits {
    double joinBurst = 10, joinsPerSecond = 0.5;
    double missBurst = 2, missesPerSecond = 1.0 / 1800;
    double sharedMissBurst = 200, sharedMissesPerSecond = 0.2;
};

class SessionDirectory {
public:
    virtual ~SessionDirectory() = default;

    enum class Status : std::uint8_t {
        Ok,
        Unreachable,  // nothing was decided; the caller refuses what needs the directory
        Limited,      // the address's join bucket is empty
        MissLimited,  // the name found nothing and neither the address nor the shared pool has a miss left
    };
    // FillRoomMore: the list again, after entries that did not parse were taken off it (no join taken).
    enum class Lookup : std::uint8_t { ByName, FillRoom, FillRoomMore, Create };
    struct CheckResult {
        Status status = Status::Unreachable;
        // ByName: the entry under the name, when there is one. FillRoom: the fullest joinable
        // sessions first (a few), stale ones already dropped.
        std::vector<RawEntry> entries;
    };
    // One round trip: takes a join from `address`'s bucket and looks the session up; a name that
    // finds nothing also takes a miss.
    virtual CheckResult Check(Lookup lookup, std::string_view address, std::string_view region,
                              std::string_view version, std::string_view name, const JoinLimits& limits) = 0;

    struct ClaimResult {
        Status status = Status::Unreachable;
        std::optional<std::size_t> claimed;  // index into `names` of the name now held by `entry.relay`
        std::optional<RawEntry> holder;      // none claimed: who holds the first name
    };
    // One round trip: claims the first of `names` no relay holds, registering `entry` under it
    // (entry.name is ignored) with the directory's expiry. Atomic across the fleet.
    virtual ClaimResult Claim(const DirectoryEntry& entry, const std::vector<std::string>& names) = 0;

    // Writes the players and flags of a session this relay holds; false when unreachable.
    virtual bool Update(const DirectoryEntry& entry) = 0;
    // Removes a session this relay holds (nothing when another relay holds the name).
    virtual bool Remove(const DirectoryEntry& entry) = 0;
    // Takes a name off the fill-room list only (its entry stays; a relay that holds it lists it
    // again at its next heartbeat): for entries that do not parse, so they cannot crowd it.
    virtual void Unlist(std::string_view region, std::string_view version, std::string_view name) = 0;

    enum class Renewal : std::uint8_t { Renewed, Registered, HeldElsewhere };
    // One round trip: registers `relay` as alive and renews every session it hosts, writing back
    // any that went missing (a directory that restarted empty). Empty when unreachable.
    virtual std::optional<std::vector<Renewal>> Heartbeat(std::string_view relay,
                                                          const std::vector<DirectoryEntry>& sessions) = 0;

    // Why the directory last failed (for the relay's log).
    virtual std::string LastError() const = 0;
    // Round trips made since start (a pipeline counts once).
    virtual std::uint64_t RoundTrips() const = 0;
};

}  // namespace hw
