#include "relay/SessionServer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/net/DeltaChannel.h"
#include "platform/net/Protocol.h"
#include "relay/TokenBucket.h"

// Sections:
//   [state]         sessions, objects, clients and what each client holds
//   [sending]       outbox, reliable batching, broadcasts, traffic counts
//   [rules]         strikes, kicks, rate limits
//   [sessions]      join, create, fill-room, leave, master migration
//   [objects]       spawn, despawn, authority, player objects
//   [rpcs]          source and target rules
//   [replication]   uploads in, bundles out, acks, movement watchdog
//   [time]          ticks, pings, round-trip tables, timeouts
//   [dispatch]      decoding and routing of every packet
//   [public]        the SessionServer facade and introspection

namespace hw {

// --------------------------------------------------------------------------------------[state]
namespace {

constexpr double kNever = -std::numeric_limits<double>::infinity();
constexpr std::size_t kMaxPendingReliable = 16 * 1024;  // split long reliable batches into packets
constexpr std::size_t kMaxOutstandingPings = 8;

constexpr std::size_t kHistory = kMaxBaselineAge + 1;
constexpr std::size_t kClaimantsKept = 8;  // a session's players

// A player that held an object's state authority, or asked for it, when that changed or was answered.
struct Claim {
    PlayerRef player;
    double since = 0;
};

struct VersionSlot {
    bool valid = false;
    std::uint32_t version = 0;
    ObjectSnapshot snap;
};

// What one client holds of one object: the version in the newest bundle it acknowledged.
struct Held {
    std::uint32_t slot = 0;
    bool hasAck = false;
    std::uint32_t ackedSeq = 0;
    std::uint32_t ackedVersion = 0;
};

// The objects a bundle carried, and at which versions.
struct SentBundle {
    bool valid = false;
    std::uint32_t seq = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> records;  // slot, version
};

// The latest version coded against one baseline version (or in full), shared by every recipient
// that holds that baseline.
struct CodedDelta {
    bool valid = false;
    bool full = false;
    std::uint32_t baseVersion = 0;
    std::uint32_t version = 0;
    EncodedSnapshot body;
};

struct Object {
    NetworkId id;
    std::uint32_t slot = 0;
    std::uint16_t templateIndex = NetSchema::kNoTemplate;
    bool masterObject = false;
    float maxSpeed = 0;
    const std::vector<std::uint16_t>* behaviours = nullptr;  // owned by the schema
    PlayerRef spawner;
    PlayerRef stateAuthority;
    PlayerRef inputAuthority;
    std::uint32_t epoch = 1;
    double authorityChangedAt = kNever;
    // Players that held the state authority before or asked for it (most recent last). Until one
    // hears that it moved on or what came of its request, which a lossy link can delay by seconds,
    // it may send as the authority.
    std::vector<Claim> claimants;
    bool hasState = false;
    ObjectSnapshot latest;
    // Every accepted change makes a new version; recent versions stay as baselines for everyone.
    std::uint32_t version = 0;
    std::array<VersionSlot, kHistory> history;
    std::array<CodedDelta, 2> coded;
    std::uint8_t nextCoded = 0;

    // The latest version coded against `base` (nullptr: in full), coding it only once.
    const EncodedSnapshot* Coded(const ObjectSnapshot* base, std::uint32_t baseVersion) {
        for (const CodedDelta& c : coded)
            if (c.valid && c.version == version && c.full == (base == nullptr) &&
                (c.full || c.baseVersion == baseVersion))
                return &c.body;
        CodedDelta& c = coded[nextCoded];
        nextCoded ^= 1;
        c.valid = EncodeSnapshot(c.body, latest, base);
        c.full = base == nullptr;
        c.baseVersion = baseVersion;
        c.version = version;
        return c.valid ? &c.body : nullptr;
    }
    // movement watchdog
    bool hasAcceptedPos = false;
    std::int32_t acceptedPos[3] = {0, 0, 0};
    std::uint8_t acceptedTeleport = 0;
    // Refused since the last accepted upload: a held-back object is struck again only when it
    // gets further out of reach (a new teleport, a growing excess), not for running on honestly.
    bool heldBack = false;
    bool heldBackByTeleport = false;
    std::uint8_t heldBackTeleport = 0;
    double heldBackDistance = 0;  // from the accepted position, at the last refusal
    std::uint32_t heldBackTick = 0;
    double moveBudget = 0;
    std::uint32_t acceptedTick = 0;  // the sender's tick of the accepted position
    double madeAt = 0;  // when its sender made the latest state, on the relay's clock (seconds)
    TokenBucket teleports;
    int owedTeleports = 0;    // declared teleports its owner was asked for and has not made yet
    NetworkId holder;         // the object holding it, as the last possession RPC named
    double speed = 0;         // metres per second between its last two accepted positions
    TokenBucket teleportRpcs;  // teleporting RPCs forwarded to it
    std::optional<std::uint32_t> words;  // what its behaviours declare
    float reach = 0;

    bool IsScene() const { return templateIndex == NetSchema::kNoTemplate; }
};

struct Client;

struct Session {
    std::string key;
    std::string name;
    std::string region;
    std::string appVersion;
    std::uint64_t serial = 0;  // creation order, for fill-room ties
    bool visible = true;
    bool open = true;
    int maxPlayers = 8;
    std::uint32_t nextPlayer = 1;
    PlayerRef master;
    std::map<PlayerRef, Client*> players;     // ordered: the lowest ref becomes master
    std::map<std::uint32_t, Object> objects;  // by slot, the order of bundle records
    // The same objects for the walk of every tick's bundles, a list being cheaper to walk than
    // the map; slots only grow, so a new object goes last.
    std::vector<Object*> inSlotOrder;
    std::unordered_map<NetworkId, Object*> byId;  // into `objects`, whose nodes stay put
    std::unordered_map<PlayerRef, NetworkId> playerObjects;
    std::unordered_map<PlayerRef, std::uint32_t> lastSpawnCounter;
    std::uint32_t nextSlot = 1;
    double nextRttAt = 0;
    double masterChangedAt = kNever;
    std::string creatorAddress;
    bool heldElsewhere = false;  // the directory lists another relay under this name
    // Objects this session held and removed, the last few hundred: whoever names one may simply
    // have a late view of it (ids are never reused in a session).
    std::deque<NetworkId> gone;
    std::unordered_set<std::uint32_t> goneIds;
    // When each once-in-a-while RPC (by behaviour type and RPC) was last passed on.
    std::map<std::pair<std::uint16_t, std::uint16_t>, double> passedOnceAt;
    TrafficStats traffic;

    bool WasHeld(NetworkId id) const { return goneIds.contains(id.raw); }
    void Forget(NetworkId id, std::size_t keep) {
        gone.push_back(id);
        goneIds.insert(id.raw);
        while (gone.size() > keep) {
            goneIds.erase(gone.front().raw);
            gone.pop_front();
        }
    }

    Object* Find(NetworkId id) {
        auto it = byId.find(id);
        return it == byId.end() ? nullptr : it->second;
    }
    Object& Add(Object&& o) {
        Object& stored = objects.emplace(o.slot, std::move(o)).first->second;
        byId[stored.id] = &stored;
        inSlotOrder.push_back(&stored);
        return stored;
    }
    void Remove(std::uint32_t slot) {
        std::erase_if(inSlotOrder, [slot](const Object* o) { return o->slot == slot; });
        auto it = objects.find(slot);
        if (it == objects.end()) return;
        byId.erase(it->second.id);
        objects.erase(it);
    }
};

struct Client {
    ClientId id = 0;
    std::string address;
    double idleSince = 0;  // not in a session since then
    double lastHeard = 0;
    Session* session = nullptr;
    PlayerRef player;
    TokenBucket packets, bytes, rpcs, authority, spawns;
    double strikes = 0;
    double strikesAt = 0;
    bool kicked = false;
    TrafficStats traffic;
    std::vector<std::uint8_t> pendingReliable;
    std::uint32_t pendingMessages = 0;  // in pendingReliable; a client reads no more in one packet
    bool inPendingList = false;
    // uploads from this client, keyed by object id
    DeltaReceiver uploads{256};
    bool hasUpload = false;
    std::uint32_t latestUpload = 0;
    bool verified = false;  // has joined a session since it connected
    // The sender's tick clock against the relay's: its first upload's tick and arrival.
    bool hasTickAnchor = false;
    std::uint32_t anchorTick = 0;
    double anchorAt = 0;
    // The sender's clock against the relay's at the fastest upload seen (creeping up slowly, so a
    // route that got slower is followed): proxies get states spaced as their sender made them.
    bool hasClockOffset = false;
    double clockOffset = 0;
    bool ackPending = false;
    std::uint32_t ackSeq = 0;
    // bundles to this client, keyed by slot
    std::vector<Held> held;  // sorted by slot
    std::array<SentBundle, kMaxBaselineAge + 1> sent;
    bool sentRecords = false;
    std::uint32_t lastRecordBundle = 0;
    std::uint32_t slotCursor = 0;

    Held& HeldOf(std::uint32_t slot) {
        std::size_t at = FirstHeldFrom(slot);
        return HeldAt(at, slot);
    }
    std::size_t FirstHeldFrom(std::uint32_t slot) const {
        auto it = std::lower_bound(held.begin(), held.end(), slot,
                                   [](const Held& h, std::uint32_t s) { return h.slot < s; });
        return static_cast<std::size_t>(it - held.begin());
    }
    // The record of `slot`, looked for from `at` on (no slot before `at` is larger); walking the
    // objects in slot order, each lookup starts where the last one ended.
    Held& HeldAt(std::size_t& at, std::uint32_t slot) {
        while (at < held.size() && held[at].slot < slot) ++at;
        if (at == held.size() || held[at].slot != slot)
            held.insert(held.begin() + static_cast<std::ptrdiff_t>(at), Held{slot});
        return held[at];
    }
    void Forget(std::uint32_t slot) {
        std::erase_if(held, [slot](const Held& h) { return h.slot == slot; });
    }
    // round trips
    std::uint32_t nextToken = 1;
    std::deque<std::pair<std::uint32_t, double>> pings;
    double nextPingAt = 0;
    double rtt = 0;
    bool hasRtt = false;
    double answeredPingSentAt = kNever;  // when the newest ping it answered left here
};

struct AddressRecord {
    TokenBucket joins;
    TokenBucket misses;
    std::size_t connections = 0;
    std::size_t pending = 0;   // connections that have not joined a session yet
    std::size_t sessions = 0;  // live sessions created from here
};

std::string SessionKey(std::string_view region, std::string_view version, std::string_view name) {
    // IsCleanText keeps control characters out of all three, so the separator cannot collide.
    return fmt::format("{}\x1f{}\x1f{}", region, version, name);
}

}  // namespace

struct SessionServer::Impl {
    std::shared_ptr<const NetSchema> schema;
    SessionServerConfig cfg;
    Log log;
    std::unordered_map<ClientId, Client> clients;
    std::unordered_map<std::string, std::unique_ptr<Session>> sessions;
    std::unordered_map<std::string, AddressRecord> addresses;
    std::vector<OutPacket> outbox;
    std::vector<ClientId> pendingClients;  // clients with reliable messages waiting to be flushed
    std::vector<ClientId> disconnects;
    std::mt19937 rng;
    std::uint64_t nextSerial = 1;
    std::uint64_t tamperKicks = 0;
    std::size_t pendingTotal = 0;
    TokenBucket sessionCreates;
    TokenBucket sharedMisses;
    TrafficStats total;
    std::int64_t lastTick = -1;
    double now = 0;
    double nextTimersAt = 0;
    std::vector<std::uint8_t> bundleScratch;
    std::vector<std::vector<std::uint8_t>> spare;  // packet storage handed back by the host

    std::vector<std::uint8_t> NewBuffer() {
        if (spare.empty()) return {};
        std::vector<std::uint8_t> b = std::move(spare.back());
        spare.pop_back();
        b.clear();
        return b;
    }
    double nextPruneAt = 0;

    Impl(std::shared_ptr<const NetSchema> s, SessionServerConfig c)
        : schema(std::move(s)),
          cfg(std::move(c)),
          rng(cfg.seed),
          sessionCreates(cfg.sessionCreateBurst, cfg.sessionCreatesPerSecond, 0),
          sharedMisses(cfg.sharedMissBurst, cfg.sharedMissesPerSecond, 0) {
        log.SetPrefix("relay ");
    }

    AddressRecord& AddressOf(const std::string& address) {
        auto [it, created] = addresses.try_emplace(address);
        if (created) {
            it->second.joins = TokenBucket(cfg.joinBurst, cfg.joinsPerSecond, now);
            it->second.misses = TokenBucket(cfg.missBurst, cfg.missesPerSecond, now);
        }
        return it->second;
    }

    void Verified(Client& c) {
        if (c.verified) return;
        c.verified = true;
        AddressRecord& a = AddressOf(c.address);
        if (a.pending > 0) --a.pending;
        if (pendingTotal > 0) --pendingTotal;
    }

    // ------------------------------------------------------------------------------[sending]
    void CountOut(Client& c, std::size_t bytes) {
        c.traffic.bytesOut += bytes;
        c.traffic.packetsOut += 1;
        total.bytesOut += bytes;
        total.packetsOut += 1;
        if (c.session) {
            c.session->traffic.bytesOut += bytes;
            c.session->traffic.packetsOut += 1;
        }
    }

    void FlushReliable(Client& c) {
        if (c.pendingReliable.empty()) return;
        CountOut(c, c.pendingReliable.size());
        outbox.push_back(OutPacket{c.id, Channel::Reliable, std::move(c.pendingReliable)});
        c.pendingReliable = NewBuffer();
        c.pendingMessages = 0;
    }

    // A message that does not encode is never sent; the client would drop the whole packet.
    void NotSent(const Client& c, const Message& m) {
        const std::string why = LimitProblem(m);
        log.Error(fmt::format("{} to {} not sent: {}", MessageName(m), Describe(c),
                              why.empty() ? "a field is beyond its limit" : why));
    }

    void Send(Client& c, Channel channel, const Message& m) {
        if (channel == Channel::Reliable) {
            if (c.pendingReliable.size() > kMaxPendingReliable || c.pendingMessages >= kMaxMessagesPerPacket)
                FlushReliable(c);
            if (!AppendMessage(c.pendingReliable, m)) return NotSent(c, m);
            ++c.pendingMessages;
            if (!c.inPendingList) {
                c.inPendingList = true;
                pendingClients.push_back(c.id);
            }
            return;
        }
        auto bytes = NewBuffer();
        if (!AppendMessage(bytes, m)) return NotSent(c, m);
        CountOut(c, bytes.size());
        outbox.push_back(OutPacket{c.id, channel, std::move(bytes)});
    }

    void Broadcast(Session& s, const Message& m, PlayerRef except = PlayerRef::None(),
                   Channel channel = Channel::Reliable) {
        for (auto& [player, cl] : s.players)
            if (player != except) Send(*cl, channel, m);
    }

    Client* ClientOf(Session& s, PlayerRef p) {
        auto it = s.players.find(p);
        return it == s.players.end() ? nullptr : it->second;
    }

    // --------------------------------------------------------------------------------[rules]
    std::string Describe(const Client& c) const {
        if (c.session)
            return fmt::format("client {} ({}, player {} of {})", c.id, c.address, c.player.raw,
                               c.session->name);
        return fmt::format("client {} ({})", c.id, c.address);
    }

    void Kick(Client& c, ShutdownReason reason, std::string_view why) {
        if (c.kicked) return;
        log.Warning(fmt::format("{} kicked: {}: {}", Describe(c), ToString(reason), why));
        if (reason == ShutdownReason::Tampered) ++tamperKicks;
        Send(c, Channel::Reliable, Kicked{reason});
        FlushReliable(c);
        LeaveSession(c);
        c.kicked = true;
        disconnects.push_back(c.id);
    }

    // Honest clients can break a rule in a race; strikes decay, so only a pattern gets a kick.
    void Strike(Client& c, double weight, std::string_view why) {
        if (c.kicked) return;
        c.strikes = std::max(0.0, c.strikes - (now - c.strikesAt) * cfg.strikeDecayPerSecond) + weight;
        c.strikesAt = now;
        log.Info(fmt::format("{} refused: {}", Describe(c), why));
        if (c.strikes >= cfg.strikeLimit) Kick(c, ShutdownReason::Tampered, why);
    }
    void Tamper(Client& c, std::string_view why) { Strike(c, cfg.strikeLimit, why); }

    // Within the race window after an authority change, a stale sender is excused; so is a former
    // holder or requester of the object that may not have heard yet what became of it.
    void AuthorityStrike(Client& c, Object& o, std::string_view why) {
        ForgetHeardClaims(*c.session, o);
        for (const Claim& claim : o.claimants)
            if (claim.player == c.player) return;  // dropped: a view from before the change or the answer
        if (now - o.authorityChangedAt > cfg.authorityRaceWindow) Strike(c, 5, why);
    }

    // The news of a change goes out reliably: it reaches the client once the link has carried the
    // relay's packets long enough for a lost message to be resent a few times. A client that
    // answered a ping sent that long after the change has heard it, and what it sent before has
    // had as long to arrive. One that answers no pings is given up on after the silence timeout.
    bool HasHeard(const Client& c, const Claim& claim) const {
        if (now - claim.since > cfg.silenceTimeout) return true;
        const double wait = std::max(cfg.authorityRaceWindow, cfg.claimRoundTrips * c.rtt);
        return c.hasRtt && c.answeredPingSentAt >= claim.since + wait;
    }

    void ForgetHeardClaims(Session& s, Object& o) const {
        std::erase_if(o.claimants, [&](const Claim& claim) {
            auto it = s.players.find(claim.player);
            return it == s.players.end() || HasHeard(*it->second, claim);
        });
    }

    // -----------------------------------------------------------------------------[sessions]
    void Reply(Client& c, ShutdownReason reason) {
        JoinResult r;
        r.result = reason;
        Send(c, Channel::Reliable, r);
        if (reason != ShutdownReason::Ok)
            log.Info(fmt::format("{} join refused: {}", Describe(c), ToString(reason)));
    }

    bool ValidJoin(const JoinRequest& m) const {
        if (m.maxPlayers < 1 || m.maxPlayers > kMaxPlayersLimit) return false;
        if (!IsCleanText(m.sessionName) || !IsCleanText(m.region) || !IsCleanText(m.appVersion)) return false;
        for (const auto& n : m.nameCandidates)
            if (n.empty() || !IsCleanText(n)) return false;
        return true;
    }

    Session* FindFillRoom(std::string_view region, std::string_view version) {
        Session* best = nullptr;
        for (auto& [key, s] : sessions) {
            if (s->region != region || s->appVersion != version || !s->visible || !s->open) continue;
            if (static_cast<int>(s->players.size()) >= s->maxPlayers) continue;
            if (!best || s->players.size() > best->players.size() ||
                (s->players.size() == best->players.size() && s->serial < best->serial))
                best = s.get();
        }
        return best;
    }

    std::string FreeName(std::string_view region, std::string_view version,
                         const std::vector<std::string>& wanted) {
        for (const auto& n : wanted)
            if (!sessions.contains(SessionKey(region, version, n))) return n;
        for (;;) {
            std::string n = std::to_string(100000 + rng() % 900000);
            if (!sessions.contains(SessionKey(region, version, n))) return n;
        }
    }

    Session& CreateSession(const Client& creator, const JoinRequest& m, std::string_view region,
                           std::string name) {
        auto s = std::make_unique<Session>();
        s->key = SessionKey(region, m.appVersion, name);
        s->name = std::move(name);
        s->region = std::string(region);
        s->appVersion = m.appVersion;
        s->serial = nextSerial++;
        s->visible = m.visible;
        s->open = m.open;
        s->maxPlayers = m.maxPlayers;
        s->creatorAddress = creator.address;
        ++AddressOf(creator.address).sessions;
        for (const auto& decl : schema->SceneObjects()) {
            Object o;
            o.id = decl.id;
            o.slot = s->nextSlot++;
            o.masterObject = decl.masterObject;
            o.maxSpeed = decl.maxSpeed;
            o.behaviours = &decl.behaviours;
            o.words = decl.words;
            o.reach = decl.authorityReach;
            o.teleportRpcs = TokenBucket(cfg.teleportRpcBurst, cfg.teleportRpcsPerSecond, now);
            s->Add(std::move(o));
        }
        log.Info(fmt::format("session {} created in {} for version {}", s->name, s->region, s->appVersion));
        Session& ref = *s;
        sessions.emplace(ref.key, std::move(s));
        return ref;
    }

    // What a join asks for: a region, and either a name to find (or create), a new room, or the
    // fullest open one. A request of the wrong version or shape is answered here.
    struct JoinShape {
        std::string region;
        bool byName = false;
        bool create = false;
    };
    std::optional<JoinShape> ReadJoin(Client& c, const JoinRequest& m) {
        if (m.protocol != kProtocolVersion) {
            Reply(c, ShutdownReason::IncompatibleVersion);
            return std::nullopt;
        }
        JoinShape j{m.region.empty() ? cfg.defaultRegion : m.region, !m.sessionName.empty(),
                    m.mode == MatchmakingMode::CreateNew};
        if (!ValidJoin(m) || (j.create && j.byName) ||
            (!j.byName && !j.create && m.mode != MatchmakingMode::FillRoom)) {
            Reply(c, ShutdownReason::InvalidArguments);
            return std::nullopt;
        }
        return j;
    }

    void OnJoin(Client& c, const JoinRequest& m) {
        if (c.session) return Strike(c, 5, "join while in a session");
        if (dir()) return OnFleetJoin(c, m);
        AddressRecord& addr = AddressOf(c.address);
        if (!addr.joins.Take(now)) return Reply(c, ShutdownReason::RateLimited);
        const auto shape = ReadJoin(c, m);
        if (!shape) return;
        const auto& [region, byName, create] = *shape;
        Session* s = nullptr;  // a new session when none is found
        if (byName) {
            auto it = sessions.find(SessionKey(region, m.appVersion, m.sessionName));
            if (it != sessions.end()) s = it->second.get();
            // A name that finds nothing costs a miss, whether or not it then creates a room.
            if (!s && !addr.misses.Take(now) && !sharedMisses.Take(now))
                return Reply(c, ShutdownReason::RateLimited);
        } else if (!create) {
            s = FindFillRoom(region, m.appVersion);
        }
        if (s) {
            if (!s->open) return Reply(c, ShutdownReason::GameClosed);
            if (static_cast<int>(s->players.size()) >= s->maxPlayers ||
                s->nextPlayer > NetworkId::kMaxPlayerForIds)
                return Reply(c, ShutdownReason::GameIsFull);
        } else {
            if (m.mode == MatchmakingMode::JoinOnly) return Reply(c, ShutdownReason::GameNotFound);
            if (sessions.size() >= cfg.maxSessions) return Reply(c, ShutdownReason::ServerFull);
            AddressRecord& a = AddressOf(c.address);
            if (a.sessions >= cfg.maxSessionsPerAddress || !sessionCreates.Take(now))
                return Reply(c, ShutdownReason::RateLimited);
            s = &CreateSession(c, m, region,
                               byName ? m.sessionName : FreeName(region, m.appVersion, m.nameCandidates));
        }
        AddPlayer(*s, c);
    }

    // ------------------------------------------------------------------------------[fleet]
    // On a relay of a fleet the directory decides where a session lives; what it says is checked
    // like any client's message before anyone is sent anywhere.
    SessionDirectory* dir() const { return cfg.directory.get(); }
    bool directoryDown = false;
    std::uint64_t seated = 0;
    std::uint64_t redirects = 0;
    double nextBeatAt = 0;

    JoinLimits Limits() const {
        return {cfg.joinBurst,      cfg.joinsPerSecond,      cfg.missBurst, cfg.missesPerSecond,
                cfg.sharedMissBurst, cfg.sharedMissesPerSecond};
    }
    DirectoryEntry EntryOf(const Session& s) const {
        return {s.name, s.region, s.appVersion, cfg.publicAddress, s.visible, s.open,
                static_cast<int>(s.players.size()), s.maxPlayers};
    }
    // Once per outage: the sessions hosted here go on, what needs the directory is refused.
    void DirectoryFailed(std::string_view during) {
        if (directoryDown) return;
        directoryDown = true;
        log.Warning(fmt::format("session directory unreachable during {}: {}; the {} sessions hosted here go on, "
                                "joins that need the directory are refused until it is back",
                                during, dir()->LastError(), sessions.size()));
    }
    void Publish(const Session& s) {
        if (dir() && !directoryDown && !dir()->Update(EntryOf(s))) DirectoryFailed("an update");
    }
    bool FleetRelay(const std::string& address) const {
        return cfg.fleetRelays.empty() ||
               std::find(cfg.fleetRelays.begin(), cfg.fleetRelays.end(), address) != cfg.fleetRelays.end();
    }

    void Heartbeat() {
        if (!dir() || now < nextBeatAt) return;
        nextBeatAt = now + cfg.heartbeatInterval;
        std::vector<DirectoryEntry> entries;
        std::vector<Session*> order;
        for (auto& [key, s] : sessions) {
            entries.push_back(EntryOf(*s));
            order.push_back(s.get());
        }
        const auto renewed = dir()->Heartbeat(cfg.publicAddress, entries);
        if (!renewed) return DirectoryFailed("a heartbeat");
        std::size_t registered = 0;
        for (std::size_t i = 0; i < renewed->size() && i < order.size(); ++i) {
            Session& s = *order[i];
            const auto r = (*renewed)[i];
            registered += r == SessionDirectory::Renewal::Registered ? 1 : 0;
            if (r == SessionDirectory::Renewal::HeldElsewhere && !s.heldElsewhere)
                log.Warning(fmt::format("session {}: the directory lists another relay under its name; it goes on "
                                        "here, but joins by its name elsewhere go there",
                                        s.name));
            s.heldElsewhere = r == SessionDirectory::Renewal::HeldElsewhere;
        }
        if (directoryDown) {
            directoryDown = false;
            log.Info(fmt::format("session directory reachable again: {} of {} sessions registered again",
                                 registered, sessions.size()));
        }
    }

    void OnFleetJoin(Client& c, const JoinRequest& m) {
        using Status = SessionDirectory::Status;
        using Lookup = SessionDirectory::Lookup;
        const auto shape = ReadJoin(c, m);
        if (!shape) return;
        const auto& [region, byName, create] = *shape;
        auto local = byName ? sessions.find(SessionKey(region, m.appVersion, m.sessionName)) : sessions.end();
        // A join another relay sent here is settled here: it still counts, but is never sent on.
        const Lookup lookup = byName ? Lookup::ByName : (create || m.redirected) ? Lookup::Create : Lookup::FillRoom;
        const auto check = dir()->Check(lookup, c.address, region, m.appVersion, m.sessionName, Limits());
        if (check.status == Status::Unreachable) {
            DirectoryFailed("a join");
            // The sessions hosted here go on taking joins by name, counted here alone meanwhile.
            if (local == sessions.end()) return Reply(c, ShutdownReason::DirectoryUnavailable);
            if (!AddressOf(c.address).joins.Take(now)) return Reply(c, ShutdownReason::RateLimited);
            return JoinExisting(c, *local->second);
        }
        if (check.status != Status::Ok) return Reply(c, ShutdownReason::RateLimited);
        if (byName) {
            if (local != sessions.end()) return JoinExisting(c, *local->second);
            if (m.redirected) return Reply(c, ShutdownReason::GameNotFound);
            if (!check.entries.empty()) return JoinListed(c, check.entries.front(), region, m.appVersion, m.sessionName);
            if (m.mode == MatchmakingMode::JoinOnly) return Reply(c, ShutdownReason::GameNotFound);
            return CreateInFleet(c, m, region, {m.sessionName});
        }
        if (!create && m.redirected) {
            if (Session* s = FindFillRoom(region, m.appVersion)) return JoinExisting(c, *s);
        } else if (!create) {
            // Entries that do not parse come off the list, and the list is read again (a few times:
            // a pile of garbage listed on top must not push every join into a new room).
            auto entries = check.entries;
            for (int round = 0; round < 4 && !entries.empty(); ++round) {
                bool unlisted = false;
                for (const RawEntry& raw : entries) {
                    const ParsedEntry parsed = ParseEntry(raw, region, m.appVersion, "");
                    std::string problem = parsed.problem;
                    if (parsed.entry && !FleetRelay(parsed.entry->relay))
                        problem = fmt::format("relay {} is not in this fleet", parsed.entry->relay);
                    else if (parsed.entry) {
                        if (auto where = FillCandidate(*parsed.entry, region, m.appVersion)) {
                            if (*where) return JoinExisting(c, **where);
                            return Redirect(c, *parsed.entry);
                        }
                        continue;
                    }
                    log.Warning(fmt::format("directory entry {} on the fill-room list refused: {}", raw.listedAs, problem));
                    if (!raw.listedAs.empty()) dir()->Unlist(region, m.appVersion, raw.listedAs);
                    unlisted = true;
                }
                if (!unlisted) break;
                const auto more = dir()->Check(Lookup::FillRoomMore, c.address, region, m.appVersion, "", Limits());
                if (more.status != Status::Ok) break;
                entries = more.entries;
            }
            // Sessions of ours the directory does not list yet (it came back a moment ago).
            if (Session* s = FindFillRoom(region, m.appVersion)) return JoinExisting(c, *s);
        }
        std::vector<std::string> names;
        for (const auto& n : m.nameCandidates)
            if (!sessions.contains(SessionKey(region, m.appVersion, n))) names.push_back(n);
        while (names.size() < kMaxNameCandidates + 2) names.push_back(FreeName(region, m.appVersion, {}));
        CreateInFleet(c, m, region, std::move(names));
    }

    // Whether a listed session takes a fill-room join: nullopt if not; else the session when it is
    // hosted here, null when it is on another relay of the fleet.
    std::optional<Session*> FillCandidate(const DirectoryEntry& e, const std::string& region, const std::string& version) {
        if (!e.visible || !e.open || e.players >= e.maxPlayers) return std::nullopt;
        if (e.relay != cfg.publicAddress) return nullptr;
        auto it = sessions.find(SessionKey(region, version, e.name));
        if (it == sessions.end()) return std::nullopt;
        Session& s = *it->second;
        if (!s.visible || !s.open || static_cast<int>(s.players.size()) >= s.maxPlayers) return std::nullopt;
        return &s;
    }

    // A join by name that the directory lists on another relay (or as garbage).
    void JoinListed(Client& c, const RawEntry& raw, const std::string& region, const std::string& version,
                    const std::string& name) {
        const ParsedEntry parsed = ParseEntry(raw, region, version, name);
        if (!parsed.entry) {
            log.Warning(fmt::format("directory entry for session {} refused: {}", name, parsed.problem));
            return Reply(c, ShutdownReason::GameNotFound);
        }
        const DirectoryEntry& e = *parsed.entry;
        if (e.relay == cfg.publicAddress) {  // ours, but not hosted here: left by an earlier run
            dir()->Remove(e);
            return Reply(c, ShutdownReason::GameNotFound);
        }
        if (!FleetRelay(e.relay)) {
            log.Warning(fmt::format("directory entry for session {} refused: relay {} is not in this fleet", name,
                                    e.relay));
            return Reply(c, ShutdownReason::GameNotFound);
        }
        if (!e.open) return Reply(c, ShutdownReason::GameClosed);
        if (e.players >= e.maxPlayers) return Reply(c, ShutdownReason::GameIsFull);
        Redirect(c, e);
    }

    void Redirect(Client& c, const DirectoryEntry& e) {
        ++redirects;
        log.Info(fmt::format("{} sent to relay {} for session {}", Describe(c), e.relay, e.name));
        Send(c, Channel::Reliable, JoinRedirect{e.relay, e.name});
    }

    // Claims the first free name of `names` fleet-wide and opens the session here.
    void CreateInFleet(Client& c, const JoinRequest& m, const std::string& region, std::vector<std::string> names) {
        if (sessions.size() >= cfg.maxSessions) return Reply(c, ShutdownReason::ServerFull);
        AddressRecord& a = AddressOf(c.address);
        if (a.sessions >= cfg.maxSessionsPerAddress || !sessionCreates.Take(now))
            return Reply(c, ShutdownReason::RateLimited);
        const DirectoryEntry wanted{"", region, m.appVersion, cfg.publicAddress, m.visible, m.open, 1, m.maxPlayers};
        const auto claim = dir()->Claim(wanted, names);
        if (claim.status != SessionDirectory::Status::Ok) {
            DirectoryFailed("a claim");
            return Reply(c, ShutdownReason::DirectoryUnavailable);
        }
        if (!claim.claimed) {
            // Another relay took the name first: the session is there.
            if (!m.sessionName.empty() && claim.holder)
                return JoinListed(c, *claim.holder, region, m.appVersion, m.sessionName);
            return Reply(c, ShutdownReason::GameNotFound);
        }
        Session& s = CreateSession(c, m, region, names[*claim.claimed]);
        AddPlayer(s, c);  // the claim listed it with its first player already
    }

    void JoinExisting(Client& c, Session& s) {
        if (!s.open) return Reply(c, ShutdownReason::GameClosed);
        if (static_cast<int>(s.players.size()) >= s.maxPlayers || s.nextPlayer > NetworkId::kMaxPlayerForIds)
            return Reply(c, ShutdownReason::GameIsFull);
        AddPlayer(s, c);
        Publish(s);
    }

    void AddPlayer(Session& s, Client& c) {
        ++seated;
        const PlayerRef p{s.nextPlayer++};
        const bool creator = s.players.empty();
        s.players[p] = &c;
        c.session = &s;
        c.player = p;
        Verified(c);
        c.hasTickAnchor = false;
        c.hasClockOffset = false;
        ResetReplication(c);
        c.nextPingAt = now;
        if (creator) {
            s.master = p;
            for (auto& [slot, o] : s.objects) o.stateAuthority = p;  // scene objects start with the creator
        }
        log.Info(fmt::format("{} joined", Describe(c)));
        JoinResult r{ShutdownReason::Ok,
                     p,
                     s.master,
                     s.name,
                     s.visible,
                     s.open,
                     static_cast<std::uint8_t>(s.maxPlayers),
                     s.region,
                     static_cast<std::uint32_t>(std::max<std::int64_t>(lastTick, 0)),
                     {}};
        for (auto& [player, id] : s.players) r.players.push_back(player);
        Send(c, Channel::Reliable, r);
        for (auto& [slot, o] : s.objects) Send(c, Channel::Reliable, SpawnedMessage(o));
        for (auto& [player, id] : s.playerObjects)
            Send(c, Channel::Reliable, PlayerObjectChanged{player, id});
        Send(c, Channel::Reliable, RttTableOf(s));
        Broadcast(s, PlayerJoined{p}, p);
    }

    void ResetReplication(Client& c) {
        c.uploads.Reset();
        c.hasUpload = false;
        c.ackPending = false;
        c.held.clear();
        c.sent = {};
        c.sentRecords = false;
        c.slotCursor = 0;
        c.pings.clear();
        c.hasRtt = false;
        c.rtt = 0;
    }

    void LeaveSession(Client& c) {
        Session* s = c.session;
        if (!s) return;
        const PlayerRef p = c.player;
        s->players.erase(p);
        c.session = nullptr;
        c.player = PlayerRef::None();
        c.idleSince = now;
        ResetReplication(c);
        log.Info(fmt::format("client {} left session {} as player {}", c.id, s->name, p.raw));
        if (s->players.empty()) {
            log.Info(fmt::format("session {} closed", s->name));
            if (dir() && !directoryDown && !s->heldElsewhere && !dir()->Remove(EntryOf(*s)))
                DirectoryFailed("a removal");
            auto a = addresses.find(s->creatorAddress);
            if (a != addresses.end() && a->second.sessions > 0) --a->second.sessions;
            sessions.erase(s->key);
            return;
        }
        Broadcast(*s, PlayerLeft{p});
        Publish(*s);
        if (s->master == p) {
            s->master = s->players.begin()->first;
            s->masterChangedAt = now;
            Broadcast(*s, MasterChanged{s->master});
        }
        DespawnAllOf(*s, p);
        s->playerObjects.erase(p);
        s->lastSpawnCounter.erase(p);  // a session never gives a player ref out twice
        for (auto& [slot, o] : s->objects) {
            if (o.masterObject && o.stateAuthority != s->master)
                SetAuthority(*s, o, s->master);
            else if (o.stateAuthority == p)
                SetAuthority(*s, o, PlayerRef::None());  // waits until someone requests it
            if (o.inputAuthority == p) o.inputAuthority = PlayerRef::None();
        }
    }

    // ------------------------------------------------------------------------------[objects]
    ObjectSpawned SpawnedMessage(const Object& o) const {
        return ObjectSpawned{o.id,
                             o.slot,
                             o.templateIndex,
                             o.stateAuthority,
                             o.inputAuthority,
                             o.epoch,
                             o.hasState,
                             o.hasState ? o.latest : ObjectSnapshot{}};
    }

    void RemoveObject(Session& s, std::uint32_t slot) {
        const NetworkId id = s.objects.at(slot).id;
        for (auto& [player, cl] : s.players) {
            cl->Forget(slot);
            cl->uploads.Forget(id.raw);
        }
        for (auto it = s.playerObjects.begin(); it != s.playerObjects.end();) {
            if (it->second == id) {
                Broadcast(s, PlayerObjectChanged{it->first, NetworkId::None()});
                it = s.playerObjects.erase(it);
            } else {
                ++it;
            }
        }
        s.Forget(id, cfg.goneRemembered);
        s.Remove(slot);
    }

    void DespawnAllOf(Session& s, PlayerRef p) {
        std::vector<std::uint32_t> slots;
        for (auto& [slot, o] : s.objects)
            if (!o.IsScene() && o.spawner == p) slots.push_back(slot);
        for (auto slot : slots) {
            Broadcast(s, ObjectDespawned{s.objects.at(slot).id});
            RemoveObject(s, slot);
        }
    }

    void SetAuthority(Session& s, Object& o, PlayerRef to) {
        if (o.stateAuthority.IsValid() && o.stateAuthority != to) Claimed(s, o, o.stateAuthority);
        o.stateAuthority = to;
        ++o.epoch;
        o.authorityChangedAt = now;
        o.hasAcceptedPos = false;  // the new authority continues from its own copy
        o.heldBack = false;
        Broadcast(s, AuthorityChanged{o.id, to, o.epoch});
    }

    void Claimed(Session& s, Object& o, PlayerRef p) {
        ForgetHeardClaims(s, o);
        auto& claimants = o.claimants;
        std::erase_if(claimants, [p](const Claim& claim) { return claim.player == p; });
        if (claimants.size() >= kClaimantsKept) claimants.erase(claimants.begin());
        claimants.push_back(Claim{p, now});
    }

    void OnSpawn(Client& c, SpawnRequest& m) {
        Session& s = *c.session;
        const std::uint32_t counter = m.id.raw & NetworkId::kCounterMask;
        if (m.id.Spawner() != c.player || counter == 0) return Tamper(c, "spawn with another player's id");
        if (counter <= s.lastSpawnCounter[c.player] || s.byId.contains(m.id))
            return Tamper(c, "spawn reusing an id");
        const TemplateDecl* t = schema->Template(m.templateIndex);
        if (!t) return Tamper(c, fmt::format("spawn of unknown template {}", m.templateIndex));
        if (t->words && m.state.words.size() != *t->words)
            return Tamper(c, fmt::format("spawn of {} with {} words, not {}", t->name, m.state.words.size(),
                                         *t->words));
        if (!c.spawns.Take(now)) return Strike(c, 5, "spawning too fast");
        std::size_t owned = 0;
        for (auto& [slot, o] : s.objects) owned += o.spawner == c.player ? 1 : 0;
        if (owned >= cfg.maxObjectsPerPlayer) return Strike(c, 5, "too many objects");
        if (m.inputAuthority.IsValid() && !s.players.contains(m.inputAuthority))
            m.inputAuthority = PlayerRef::None();
        s.lastSpawnCounter[c.player] = counter;
        Object o;
        o.id = m.id;
        o.slot = s.nextSlot++;
        o.templateIndex = m.templateIndex;
        o.maxSpeed = t->maxSpeed;
        o.behaviours = &t->behaviours;
        o.words = t->words;
        o.teleportRpcs = TokenBucket(cfg.teleportRpcBurst, cfg.teleportRpcsPerSecond, now);
        o.spawner = c.player;
        o.stateAuthority = c.player;
        o.inputAuthority = m.inputAuthority;
        o.hasState = true;
        o.latest = std::move(m.state);
        o.madeAt = now;
        Versioned(o);
        Object& stored = s.Add(std::move(o));
        Broadcast(s, SpawnedMessage(stored), c.player);
    }

    void OnDespawn(Client& c, const DespawnRequest& m) {
        Session& s = *c.session;
        Object* o = s.Find(m.id);
        if (!o) return Unknown(c, s, m.id, 1, "despawn of an unknown object");
        if (o->IsScene()) return Tamper(c, "despawn of a scene object");
        if (o->stateAuthority != c.player) return AuthorityStrike(c, *o, "despawn without authority");
        Broadcast(s, ObjectDespawned{o->id}, c.player);
        RemoveObject(s, o->slot);
    }

    void OnAuthorityRequest(Client& c, const AuthorityRequest& m) {
        Session& s = *c.session;
        if (!c.authority.Take(now)) return Strike(c, 2, "authority requests too fast");
        Object* o = s.Find(m.id);
        if (!o) return Unknown(c, s, m.id, 1, "authority request for an unknown object");
        Claimed(s, *o, c.player);
        if (o->stateAuthority == c.player) {
            Send(c, Channel::Reliable, AuthorityChanged{o->id, c.player, o->epoch});  // resync a stale client
            return;
        }
        if ((o->masterObject && c.player != s.master) || m.epoch != o->epoch || !InReach(s, c, *o)) {
            Send(c, Channel::Reliable, AuthorityRefused{o->id, o->stateAuthority, o->epoch});
            return;
        }
        SetAuthority(s, *o, c.player);
    }

    // The master may always take an object; anyone else only when its character could be touching
    // it. The relay's view of the object is as old as its holder's round trip, the requester's view
    // of it older by the requester's; in that time both may have moved at their last speeds (a
    // pass's receiver is far from the flying ball when it asks, close when it catches).
    bool InReach(Session& s, Client& c, const Object& o) {
        if (o.reach <= 0 || c.player == s.master) return true;
        if (!o.hasState || !o.latest.layout.position) return true;  // nothing to judge by yet
        auto po = s.playerObjects.find(c.player);
        const Object* ch = po == s.playerObjects.end() ? nullptr : s.Find(po->second);
        if (!ch || !ch->hasState || !ch->latest.layout.position) return false;
        auto holder = s.players.find(o.stateAuthority);
        const double holderRtt = holder == s.players.end() ? 0.0 : holder->second->rtt;
        const double delay = c.rtt + holderRtt + cfg.reachDelaySlack;
        const double reach = o.reach + (std::min<double>(o.speed, o.maxSpeed) + ch->maxSpeed) * delay;
        const double dist = Distance(ch->latest.pos, o.latest.pos);
        if (dist <= reach) return true;
        log.Warning(fmt::format("{} refused object {}: its character is {:.1f} m away, {:.1f} m in reach",
                             Describe(c), o.id.raw, dist, reach));
        return false;
    }

    // Whether the last accepted possession named a character this client simulates (its own or
    // the master's bots) as the object's holder.
    static bool HoldsInHand(Session& s, const Client& c, const Object& o) {
        if (!o.holder.IsValid()) return false;
        const Object* h = s.Find(o.holder);
        return h && h->stateAuthority == c.player;
    }

    // A message about an object that went away in flight is a race; one about an object that
    // never was costs a strike.
    void Unknown(Client& c, Session& s, NetworkId id, double weight, std::string_view why) {
        if (!s.WasHeld(id)) Strike(c, weight, why);
    }

    void OnPlayerObject(Client& c, const PlayerObjectRequest& m) {
        Session& s = *c.session;
        if (m.id.IsValid()) {
            Object* o = s.Find(m.id);
            if (!o || (o->spawner != c.player && o->stateAuthority != c.player))
                return Strike(c, 5, "player object it does not own");
            s.playerObjects[c.player] = m.id;
        } else {
            s.playerObjects.erase(c.player);
        }
        Broadcast(s, PlayerObjectChanged{c.player, m.id});
    }

    void OnSessionProps(Client& c, const SessionPropsRequest& m) {
        Session& s = *c.session;
        if (c.player != s.master) return Strike(c, 1, "session properties from a client that is not master");
        s.visible = m.visible;
        s.open = m.open;
        Broadcast(s, SessionPropsChanged{s.visible, s.open});
        Publish(s);
    }

    // ---------------------------------------------------------------------------------[rpcs]
    void OnRpc(Client& c, RpcMessage& m) {
        Session& s = *c.session;
        if (!c.rpcs.Take(now)) return Strike(c, 1, "RPCs too fast");
        Object* o = s.Find(m.id);
        if (!o) return Unknown(c, s, m.id, 0.5, "RPC on an unknown object");
        if (m.behaviour >= o->behaviours->size()) return Tamper(c, "RPC on a behaviour the object lacks");
        const RpcDecl* decl = schema->FindRpc((*o->behaviours)[m.behaviour], m.rpc);
        if (!decl) return Tamper(c, fmt::format("unknown RPC {} on behaviour {}", m.rpc, m.behaviour));
        const bool isState = o->stateAuthority == c.player;
        const bool isInput = o->inputAuthority == c.player;
        const bool allowed = (isState && Includes(decl->sources, RpcSources::StateAuthority)) ||
                             (isInput && Includes(decl->sources, RpcSources::InputAuthority)) ||
                             (!isState && !isInput && Includes(decl->sources, RpcSources::Proxies));
        if (!allowed)
            return AuthorityStrike(c, *o, fmt::format("{} from a source it does not allow", decl->name));
        const RpcSender rule = schema->Sender((*o->behaviours)[m.behaviour], m.rpc);
        if (rule.kind == RpcSender::Kind::Master && c.player != s.master) {
            if (now - s.masterChangedAt > cfg.authorityRaceWindow)
                Strike(c, 5, fmt::format("{} from a client that is not master", decl->name));
            return;
        }
        if (rule.kind == RpcSender::Kind::AuthorityOf) {
            Object* holder = s.Find(rule.object);
            if (!holder || holder->stateAuthority != c.player) {
                // The character the ball was last handed to is tackled on its own client, which
                // need not hold the ball (a kick-off gives it from the master's): dropped.
                if (holder && !HoldsInHand(s, c, *holder))
                    AuthorityStrike(c, *holder, fmt::format("{} without the authority it needs", decl->name));
                return;
            }
        }
        if (rule.onceEvery > 0) {
            const auto key = std::pair{(*o->behaviours)[m.behaviour], m.rpc};
            const auto at = s.passedOnceAt.find(key);
            if (at != s.passedOnceAt.end() && now - at->second < rule.onceEvery) {
                log.Info(fmt::format("{} from {} dropped: the same event reported again", decl->name, Describe(c)));
                return;
            }
            s.passedOnceAt[key] = now;
        }
        if (!rule.restartsWindowOf.empty()) {
            const std::uint16_t type = (*o->behaviours)[m.behaviour];
            if (const BehaviourTypeDecl* bt = schema->BehaviourType(type))
                for (std::size_t i = 0; i < bt->rpcs.size(); ++i)
                    if (rule.restartsWindowOf == bt->rpcs[i].name)
                        s.passedOnceAt[{type, static_cast<std::uint16_t>(i + 1)}] = now;
        }
        if (rule.namesHolder && m.payload.size() >= 4) {
            std::uint32_t raw = 0;
            for (int i = 0; i < 4; ++i) raw |= static_cast<std::uint32_t>(m.payload[i]) << (8 * i);
            o->holder = NetworkId{raw};
        }
        if (rule.teleportsTarget) {
            if (!o->teleportRpcs.Take(now)) {
                log.Info(fmt::format("{} from {} dropped: too many teleports for object {}", decl->name,
                                     Describe(c), o->id.raw));
                return;
            }
            o->owedTeleports = std::min(o->owedTeleports + 1, static_cast<int>(cfg.teleportRpcBurst));
        }
        m.source = c.player;
        const Channel channel = decl->reliable ? Channel::Reliable : Channel::Unreliable;
        // A call that does not run at its sender runs there when it comes back from here, so
        // only what was accepted takes effect on the sender too.
        const PlayerRef skip = decl->runsAtSender ? c.player : PlayerRef::None();
        switch (decl->targets) {
            case RpcTargets::All:
                Broadcast(s, m, skip, channel);
                break;
            case RpcTargets::StateAuthority:
                SendTo(s, o->stateAuthority, skip, m, channel);
                break;
            case RpcTargets::InputAuthority:
                SendTo(s, o->inputAuthority, skip, m, channel);
                break;
            case RpcTargets::Proxies:
                for (auto& [player, cl] : s.players)
                    if (player != skip && player != o->stateAuthority) Send(*cl, channel, m);
                break;
        }
    }

    void SendTo(Session& s, PlayerRef to, PlayerRef skip, const Message& m, Channel channel) {
        if (to == skip) return;
        if (Client* target = ClientOf(s, to)) Send(*target, channel, m);
    }

    // --------------------------------------------------------------------------[replication]
    // An object may not move faster than it declares, judged on the sender's own ticks, except by
    // a teleport it was asked for or a rare one of its own.
    enum class Movement { Accepted, Refused, HeldBack };

    // A refusal after a refusal is the same one carried on while the object got no further out of
    // reach than running on at its top speed takes it: the same unallowed teleport, or a distance
    // from the accepted position that grew no faster than that speed since the last refusal.
    Movement Refuse(Object& o, bool byTeleport, std::uint8_t teleport, double distance, std::uint32_t tick) const {
        const double ran =
            tick > o.heldBackTick ? o.maxSpeed * (tick - o.heldBackTick) / cfg.clientTickRate : 0.0;
        const bool same = o.heldBack && o.heldBackByTeleport == byTeleport &&
                          (byTeleport ? o.heldBackTeleport == teleport : distance <= o.heldBackDistance + ran + 1e-3);
        o.heldBack = true;
        o.heldBackByTeleport = byTeleport;
        o.heldBackTeleport = teleport;
        o.heldBackDistance = distance;
        o.heldBackTick = std::max(tick, o.heldBackTick);
        return same ? Movement::HeldBack : Movement::Refused;
    }

    Movement JudgeMovement(Session& s, Object& o, const ObjectSnapshot& snap, std::uint32_t tick) {
        if (o.maxSpeed <= 0 || !snap.layout.position) return Movement::Accepted;
        const double windowCap = o.maxSpeed * cfg.movementWindow + cfg.movementSlack;
        if (!o.hasAcceptedPos) {
            o.hasAcceptedPos = true;
            o.moveBudget = windowCap;
            o.teleports = TokenBucket(cfg.teleportBurst, cfg.teleportsPerSecond, now);
        } else {
            // However long the sender was silent, its own ticks say how far it may have gone.
            const double elapsed = tick > o.acceptedTick ? (tick - o.acceptedTick) / cfg.clientTickRate : 0.0;
            const double cap = o.maxSpeed * std::max(cfg.movementWindow, elapsed) + cfg.movementSlack;
            o.moveBudget = std::min(cap, o.moveBudget + elapsed * o.maxSpeed);
            double d2 = 0;
            for (int i = 0; i < 3; ++i) {
                const double d = static_cast<double>(std::int64_t{snap.pos[i]} - o.acceptedPos[i]) /
                                 Quantise::kPositionScale;
                d2 += d * d;
            }
            const double dist = std::sqrt(d2);
            o.speed = elapsed > 0 ? dist / elapsed : o.speed;
            if (NearHolder(s, o, snap)) {
                o.moveBudget = windowCap;  // in its holder's hand, however it got there
            } else if (snap.teleport != o.acceptedTeleport) {
                if (o.owedTeleports > 0) {
                    --o.owedTeleports;
                } else if (!o.teleports.Take(now)) {
                    return Refuse(o, true, snap.teleport, dist, tick);
                }
                o.moveBudget = windowCap;
            } else if (dist > o.moveBudget) {
                return Refuse(o, false, snap.teleport, dist, tick);
            } else {
                o.moveBudget -= dist;
            }
        }
        std::copy(snap.pos, snap.pos + 3, o.acceptedPos);
        o.acceptedTeleport = snap.teleport;
        o.acceptedTick = tick;
        o.heldBack = false;
        return Movement::Accepted;
    }

    static double Distance(const std::int32_t a[3], const std::int32_t b[3]) {
        double d2 = 0;
        for (int i = 0; i < 3; ++i) {
            const double d = static_cast<double>(std::int64_t{a[i]} - b[i]) / Quantise::kPositionScale;
            d2 += d * d;
        }
        return std::sqrt(d2);
    }

    // A held object is judged by its holder: within reach of where the holder was last seen, it
    // is in the hand (a catch glues the ball there at once; a teleported holder takes it along).
    bool NearHolder(Session& s, const Object& o, const ObjectSnapshot& snap) const {
        if (!o.holder.IsValid()) return false;
        const Object* h = s.Find(o.holder);
        if (!h || !h->hasState || !h->latest.layout.position) return false;
        return Distance(snap.pos, h->latest.pos) <= cfg.heldReach;
    }

    // The sender's tick, held to the relay's clock: ticks may lag (an outage, a stall) but not
    // run ahead by more than the lead.
    std::uint32_t SenderTick(Client& c, std::uint32_t seq) {
        if (!c.hasTickAnchor) {
            c.hasTickAnchor = true;
            c.anchorTick = seq;
            c.anchorAt = now;
        }
        const double limit = c.anchorTick + (now - c.anchorAt + cfg.tickLead) * cfg.clientTickRate;
        return static_cast<double>(seq) > limit ? static_cast<std::uint32_t>(limit) : seq;
    }

    void OnUpload(Client& c, const StatePacketView& m) {
        Session& s = *c.session;
        const std::uint32_t seq = c.hasUpload ? SeqExpand(m.seq, c.latestUpload) : m.seq;
        if (c.hasUpload && seq <= c.latestUpload) return;  // older than one already applied
        c.hasUpload = true;
        c.latestUpload = seq;
        if (m.hasAck) OnBundleAck(c, m.ack);
        const std::uint32_t tick = SenderTick(c, seq);
        const double madeAt = MadeAt(c, tick);
        const auto result =
            c.uploads.Read(m.records, seq, [&](std::uint32_t key, const ObjectSnapshot& snap) {
                if (c.kicked) return false;  // the session may be gone
                Object* o = s.Find(NetworkId{key});
                if (!o) {
                    // Its own spawn may still be on the way; anything else may have just been despawned.
                    if (NetworkId{key}.Spawner() != c.player)
                        Unknown(c, s, NetworkId{key}, 0.5, "state for an unknown object");
                    return false;
                }
                ApplyUpload(c, *o, snap, tick, madeAt);
                return !c.kicked;
            });
        if (c.kicked) return;
        if (result == DeltaReceiver::Result::Malformed) return Tamper(c, "malformed state records");
        if (result == DeltaReceiver::Result::MissingBaseline) return;  // not acknowledged; the client resends
        c.ackPending = true;
        c.ackSeq = seq;
    }

    // When the sender made the upload of `tick`, on the relay's clock.
    double MadeAt(Client& c, std::uint32_t tick) {
        constexpr double kCreep = 2e-5;  // seconds an upload: 1.2 ms a second at 60 Hz
        const double sent = tick / cfg.clientTickRate;
        const double offset = now - sent;
        c.clockOffset = c.hasClockOffset ? std::min(c.clockOffset + kCreep, offset) : offset;
        c.hasClockOffset = true;
        return sent + c.clockOffset;
    }

    void ApplyUpload(Client& c, Object& o, const ObjectSnapshot& snap, std::uint32_t tick, double madeAt) {
        if (o.stateAuthority != c.player) return AuthorityStrike(c, o, "state without authority");
        if (o.words && snap.words.size() != *o.words)
            return Tamper(c, fmt::format("state of {} words for an object of {}", snap.words.size(), *o.words));
        if (o.hasState && (snap.layout != o.latest.layout || snap.words.size() != o.latest.words.size()))
            return Tamper(c, "state with another layout");
        switch (JudgeMovement(*c.session, o, snap, tick)) {
            case Movement::Refused: return Strike(c, 5, "implausible movement");
            case Movement::HeldBack: return;
            case Movement::Accepted: break;
        }
        if (o.hasState && !SnapshotDiffers(snap, o.latest)) return;
        o.latest = snap;
        o.hasState = true;
        o.madeAt = madeAt;
        Versioned(o);
    }

    // Records the latest state as a new version (copying into the ring reuses its storage).
    static void Versioned(Object& o) {
        VersionSlot& v = o.history[++o.version % kHistory];
        v.valid = true;
        v.version = o.version;
        v.snap = o.latest;
    }

    void OnBundleAck(Client& c, std::uint16_t wire) {
        if (!c.sentRecords) return;
        const std::uint32_t ack = SeqExpand(wire, c.lastRecordBundle);
        if (ack > c.lastRecordBundle) return;
        const SentBundle& b = c.sent[ack % c.sent.size()];
        if (!b.valid || b.seq != ack) return;
        for (auto [slot, version] : b.records) {
            Held& h = c.HeldOf(slot);
            if (!h.hasAck || ack > h.ackedSeq) {
                h.hasAck = true;
                h.ackedSeq = ack;
                h.ackedVersion = version;
            }
        }
    }

    // The baseline a client holds of an object, if the relay still has that version.
    const ObjectSnapshot* BaselineOf(const Object& o, const Held& h, std::uint32_t seq,
                                     std::uint32_t& age) const {
        if (!h.hasAck || seq <= h.ackedSeq || seq - h.ackedSeq > kMaxBaselineAge) return nullptr;
        if (o.version - h.ackedVersion >= kHistory) return nullptr;
        const VersionSlot& v = o.history[h.ackedVersion % kHistory];
        if (!v.valid || v.version != h.ackedVersion || v.snap.layout != o.latest.layout ||
            v.snap.words.size() != o.latest.words.size())
            return nullptr;
        age = seq - h.ackedSeq;
        return &v.snap;
    }

    // One bundle per tick: every object the client does not own whose state it lacks.
    void SendBundle(Client& c, std::uint32_t seq) {
        Session& s = *c.session;
        SentBundle& record = c.sent[seq % c.sent.size()];
        record.valid = false;
        record.records.clear();
        bundleScratch.clear();
        bool full = false;
        {
            RecordWriter w(bundleScratch);
            const auto first =
                std::lower_bound(s.inSlotOrder.begin(), s.inSlotOrder.end(), c.slotCursor,
                                 [](const Object* o, std::uint32_t slot) { return o->slot < slot; });
            std::size_t heldAt = c.FirstHeldFrom(c.slotCursor);
            for (auto it = first; it != s.inSlotOrder.end(); ++it) {
                Object& o = **it;
                if (!o.hasState || o.stateAuthority == c.player) continue;
                Held& h = c.HeldAt(heldAt, o.slot);
                if (h.hasAck && h.ackedVersion == o.version) continue;  // it has the latest
                std::uint32_t age = 0;
                const ObjectSnapshot* base =
                    BaselineOf(o, h, seq, age);  // versions differ: so does the state
                const EncodedSnapshot* body = o.Coded(base, h.ackedVersion);
                if (!body) continue;
                const double lag = std::round(seq - o.madeAt * cfg.tickRate);
                const auto lagTicks = static_cast<std::uint32_t>(std::clamp(lag, 0.0, double(kMaxStateLag)));
                if (!w.AddEncoded(o.slot, age, *body, kMaxStateBytes, lagTicks)) {
                    c.slotCursor = o.slot;  // the rest goes first in the next bundle
                    full = true;
                    break;
                }
                record.records.emplace_back(o.slot, o.version);
            }
            w.Finish();
        }
        if (!full) c.slotCursor = 0;
        const bool hasRecords = !record.records.empty();
        if (!hasRecords && !c.ackPending) return;
        if (hasRecords) {
            record.valid = true;
            record.seq = seq;
            c.sentRecords = true;
            c.lastRecordBundle = seq;
        }
        std::vector<std::uint8_t> bytes = NewBuffer();
        AppendStatePacket(
            bytes, MessageIndex<StateBundle>(), static_cast<std::uint16_t>(seq), c.ackPending,
            static_cast<std::uint16_t>(c.ackSeq),
            hasRecords ? std::span<const std::uint8_t>(bundleScratch) : std::span<const std::uint8_t>());
        c.ackPending = false;
        CountOut(c, bytes.size());
        outbox.push_back(OutPacket{c.id, Channel::Unreliable, std::move(bytes)});
    }

    // ---------------------------------------------------------------------------------[time]
    RttTable RttTableOf(Session& s) {
        RttTable t;
        for (auto& [player, cl] : s.players) {
            const Client& c = *cl;
            if (c.hasRtt)
                t.entries.push_back(
                    RttEntry{player, static_cast<std::uint32_t>(std::min(6e7, std::round(c.rtt * 1e6)))});
        }
        return t;
    }

    void OnPong(Client& c, const Pong& m) {
        auto it = std::find_if(c.pings.begin(), c.pings.end(), [&](auto& p) { return p.first == m.token; });
        if (it == c.pings.end()) return;
        const double sample = now - it->second;
        c.answeredPingSentAt = std::max(c.answeredPingSentAt, it->second);
        c.rtt = c.hasRtt ? c.rtt + 0.2 * (sample - c.rtt) : sample;
        c.hasRtt = true;
        c.pings.erase(c.pings.begin(), it + 1);
    }

    void Tick(std::uint32_t tick) {
        for (auto& [key, s] : sessions)
            for (auto& [player, cl] : s->players) SendBundle(*cl, tick);
    }

    void Timers() {
        for (auto& [id, c] : clients) {
            if (c.kicked) continue;
            if (!c.session) {
                if (now - c.idleSince > (c.verified ? cfg.idleTimeout : cfg.joinTimeout))
                    Kick(c, ShutdownReason::ConnectionTimeout, "no session joined");
                continue;
            }
            if (now - c.lastHeard > cfg.silenceTimeout) {
                Kick(c, ShutdownReason::ConnectionTimeout, "silent");
                continue;
            }
            if (now >= c.nextPingAt) {
                const std::uint32_t token = c.nextToken++;
                c.pings.emplace_back(token, now);
                if (c.pings.size() > kMaxOutstandingPings) c.pings.pop_front();
                Send(c, Channel::Unreliable, Ping{token});
                c.nextPingAt = now + cfg.pingInterval;
            }
        }
        Heartbeat();
        for (auto& [key, s] : sessions) HandOnFromSilentMaster(*s);
        for (auto& [key, s] : sessions) {
            if (now < s->nextRttAt) continue;
            s->nextRttAt = now + cfg.rttBroadcastInterval;
            Broadcast(*s, RttTableOf(*s));
        }
        if (now >= nextPruneAt) {
            nextPruneAt = now + 10.0;
            for (auto it = addresses.begin(); it != addresses.end();) {
                const bool idle = it->second.connections == 0 && it->second.sessions == 0 &&
                                  it->second.joins.Full(now) && it->second.misses.Full(now);
                it = idle ? addresses.erase(it) : std::next(it);
            }
        }
    }

    // The lowest player still heard from takes over from a silent master: the master objects
    // follow, and a scene object the old master held (the ball) waits for a request. The old
    // master stays in the session as an ordinary player if it comes back.
    void HandOnFromSilentMaster(Session& s) {
        auto m = s.players.find(s.master);
        if (m == s.players.end() || now - m->second->lastHeard <= cfg.masterSilence) return;
        for (auto& [p, cl] : s.players) {
            if (p == s.master || cl->kicked || now - cl->lastHeard > cfg.masterSilence) continue;
            const PlayerRef silent = s.master;
            s.master = p;
            log.Info(fmt::format("session {}: master {} silent for {:.1f} s, player {} takes over", s.name,
                                 silent.raw, now - m->second->lastHeard, p.raw));
            Broadcast(s, MasterChanged{p});
            for (auto& [slot, o] : s.objects) {
                if (o.masterObject)
                    SetAuthority(s, o, p);
                else if (o.IsScene() && o.stateAuthority == silent)
                    SetAuthority(s, o, PlayerRef::None());
            }
            return;
        }
    }

    // -----------------------------------------------------------------------------[dispatch]
    void Receive(Client& c, std::span<const std::uint8_t> bytes) {
        c.lastHeard = now;
        c.traffic.bytesIn += bytes.size();
        c.traffic.packetsIn += 1;
        total.bytesIn += bytes.size();
        total.packetsIn += 1;
        if (c.session) {
            c.session->traffic.bytesIn += bytes.size();
            c.session->traffic.packetsIn += 1;
        }
        if (bytes.size() > kMaxClientPacket)
            return Tamper(c, fmt::format("packet of {} bytes", bytes.size()));
        if (!c.packets.Take(now) || !c.bytes.Take(now, static_cast<double>(bytes.size())))
            return Strike(c, 1, "sending too fast");
        // Nearly every packet is one state upload: read it in place.
        if (auto upload = PeekStatePacket(bytes, MessageIndex<StateUpload>())) {
            if (c.session) OnUpload(c, *upload);
            return;
        }
        std::vector<Message> messages;
        if (!DecodePacket(bytes, messages)) {
            auto protocol = PeekJoinProtocol(bytes);
            if (!c.session && protocol && *protocol != kProtocolVersion)
                return Reply(c, ShutdownReason::IncompatibleVersion);
            return Tamper(c, "malformed packet");
        }
        for (auto& m : messages) {
            if (c.kicked) return;
            std::visit([&](auto& msg) { Handle(c, msg); }, m);
        }
    }

    // Messages that need a session; anything else from a client outside one is refused.
    template <typename M>
    void InSession(Client& c, M& m, void (Impl::*handler)(Client&, M&)) {
        if (!c.session) return Strike(c, 1, fmt::format("{} outside a session", MessageName(Message(m))));
        (this->*handler)(c, m);
    }

    void Handle(Client& c, JoinRequest& m) { OnJoin(c, m); }
    void Handle(Client& c, LeaveRequest&) { LeaveSession(c); }
    void Handle(Client& c, SessionPropsRequest& m) {
        if (c.session) OnSessionProps(c, m);
    }
    void Handle(Client& c, SpawnRequest& m) { InSession(c, m, &Impl::OnSpawn); }
    void Handle(Client& c, DespawnRequest& m) {
        if (c.session) OnDespawn(c, m);
    }
    void Handle(Client& c, AuthorityRequest& m) {
        if (c.session) OnAuthorityRequest(c, m);
    }
    void Handle(Client& c, PlayerObjectRequest& m) {
        if (c.session) OnPlayerObject(c, m);
    }
    void Handle(Client& c, StateUpload& m) {
        if (c.session) OnUpload(c, StatePacketView{m.seq, m.hasAck, m.ack, m.records});
    }
    void Handle(Client& c, RpcMessage& m) { InSession(c, m, &Impl::OnRpc); }
    void Handle(Client& c, Pong& m) { OnPong(c, m); }
    // Everything else only ever travels from the relay to clients.
    template <typename M>
    void Handle(Client& c, M& m) {
        Tamper(c, fmt::format("client sent {}", MessageName(Message(m))));
    }
};

// -------------------------------------------------------------------------------------[public]
SessionServer::SessionServer(std::shared_ptr<const NetSchema> schema, SessionServerConfig config)
    : impl_(std::make_unique<Impl>(std::move(schema), std::move(config))) {}

SessionServer::~SessionServer() = default;

bool SessionServer::OnConnect(ClientId client, std::string_view address, double now) {
    Impl& I = *impl_;
    I.now = now;
    I.log.SetTime(now);
    if (I.clients.size() >= I.cfg.maxClients || I.clients.contains(client)) return false;
    AddressRecord& a = I.AddressOf(std::string(address));
    if (a.connections >= I.cfg.maxConnectionsPerAddress || a.pending >= I.cfg.maxPendingPerAddress) {
        I.log.Info(fmt::format("connection from {} refused: too many from this address", address));
        return false;
    }
    if (I.pendingTotal >= I.cfg.maxPending) {
        I.log.Info(fmt::format("connection from {} refused: too many connections waiting to join", address));
        return false;
    }
    ++a.connections;
    ++a.pending;
    ++I.pendingTotal;
    Client c;
    c.id = client;
    c.address = std::string(address);
    c.idleSince = now;
    c.lastHeard = now;
    c.packets = TokenBucket(I.cfg.packetBurst, I.cfg.packetsPerSecond, now);
    c.bytes = TokenBucket(I.cfg.byteBurst, I.cfg.bytesPerSecond, now);
    c.rpcs = TokenBucket(I.cfg.rpcBurst, I.cfg.rpcsPerSecond, now);
    c.authority = TokenBucket(I.cfg.authorityBurst, I.cfg.authorityRequestsPerSecond, now);
    c.spawns = TokenBucket(I.cfg.spawnBurst, I.cfg.spawnsPerSecond, now);
    c.strikesAt = now;
    c.uploads = DeltaReceiver(I.cfg.maxObjectsPerPlayer + I.schema->SceneObjects().size());
    I.clients.emplace(client, std::move(c));
    return true;
}

void SessionServer::OnReceive(ClientId client, Channel, std::span<const std::uint8_t> bytes, double now) {
    Impl& I = *impl_;
    I.now = now;
    I.log.SetTime(now);
    auto it = I.clients.find(client);
    if (it == I.clients.end() || it->second.kicked) return;
    I.Receive(it->second, bytes);
}

void SessionServer::OnDisconnect(ClientId client, double now) {
    Impl& I = *impl_;
    I.now = now;
    I.log.SetTime(now);
    auto it = I.clients.find(client);
    if (it == I.clients.end()) return;
    I.LeaveSession(it->second);
    I.Verified(it->second);  // no longer waiting
    auto addr = I.addresses.find(it->second.address);
    if (addr != I.addresses.end() && addr->second.connections > 0) --addr->second.connections;
    I.clients.erase(it);
}

void SessionServer::Update(double now) {
    Impl& I = *impl_;
    I.now = now;
    I.log.SetTime(now);
    const auto tick = static_cast<std::int64_t>(std::floor(now * I.cfg.tickRate));
    if (now >= I.nextTimersAt) {  // pings, tables and timeouts need no finer grain than this
        I.nextTimersAt = now + 0.010;
        I.Timers();
    }
    if (tick > I.lastTick) {
        I.lastTick = tick;
        I.Tick(static_cast<std::uint32_t>(tick));
    }
}

std::vector<OutPacket> SessionServer::TakeOutbox() {
    std::vector<OutPacket> out;
    TakeOutbox(out);
    return out;
}

void SessionServer::TakeOutbox(std::vector<OutPacket>& out) {
    Impl& I = *impl_;
    for (ClientId id : I.pendingClients) {
        auto it = I.clients.find(id);
        if (it == I.clients.end()) continue;
        it->second.inPendingList = false;
        I.FlushReliable(it->second);
    }
    I.pendingClients.clear();
    out.clear();
    out.swap(I.outbox);
}

void SessionServer::Recycle(std::vector<std::uint8_t>&& buffer) {
    constexpr std::size_t kMaxSpare = 4096;
    if (impl_->spare.size() < kMaxSpare && buffer.capacity() > 0 && buffer.capacity() <= 4096)
        impl_->spare.push_back(std::move(buffer));
}

std::vector<ClientId> SessionServer::TakeDisconnects() {
    std::vector<ClientId> out;
    out.swap(impl_->disconnects);
    return out;
}

std::size_t SessionServer::SessionCount() const {
    return impl_->sessions.size();
}
std::size_t SessionServer::ClientCount() const {
    return impl_->clients.size();
}
SessionServer::Holdings SessionServer::Holding() const {
    const Impl& I = *impl_;
    Holdings h;
    h.clients = I.clients.size();
    h.sessions = I.sessions.size();
    h.addresses = I.addresses.size();
    for (const auto& [key, s] : I.sessions) {
        h.objects += s->objects.size();
        h.playerEntries += s->players.size() + s->playerObjects.size() + s->lastSpawnCounter.size();
    }
    for (const auto& [id, c] : I.clients) h.sentViews += c.held.size();
    return h;
}

SessionServer::FleetStats SessionServer::Fleet() const {
    const Impl& I = *impl_;
    return {!I.directoryDown, I.seated, I.redirects, I.dir() ? I.dir()->RoundTrips() : 0};
}

std::uint64_t SessionServer::TamperKicks() const {
    return impl_->tamperKicks;
}
TrafficStats SessionServer::TotalTraffic() const {
    return impl_->total;
}
Log& SessionServer::GetLog() {
    return impl_->log;
}

namespace {
SessionServer::SessionView ViewOf(const Session& s) {
    SessionServer::SessionView v;
    v.name = s.name;
    v.region = s.region;
    v.appVersion = s.appVersion;
    v.visible = s.visible;
    v.open = s.open;
    v.maxPlayers = s.maxPlayers;
    v.master = s.master;
    v.traffic = s.traffic;
    for (auto& [player, cl] : s.players) {
        const Client& c = *cl;
        v.players.push_back({player, c.id, c.hasRtt ? c.rtt : 0.0});
    }
    for (auto& [slot, o] : s.objects)
        v.objects.push_back(
            {o.id, o.slot, o.stateAuthority, o.inputAuthority, o.epoch, o.hasState, o.latest});
    return v;
}
}  // namespace

std::vector<SessionServer::SessionView> SessionServer::Sessions() const {
    std::vector<SessionView> out;
    for (auto& [key, s] : impl_->sessions) out.push_back(ViewOf(*s));
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return out;
}

std::optional<SessionServer::SessionView> SessionServer::FindSession(std::string_view region,
                                                                     std::string_view appVersion,
                                                                     std::string_view name) const {
    auto it = impl_->sessions.find(SessionKey(region, appVersion, name));
    if (it == impl_->sessions.end()) return std::nullopt;
    return ViewOf(*it->second);
}

std::optional<PlayerRef> SessionServer::PlayerOf(ClientId client) const {
    auto it = impl_->clients.find(client);
    if (it == impl_->clients.end() || !it->second.session) return std::nullopt;
    return it->second.player;
}

std::optional<TrafficStats> SessionServer::ClientTraffic(ClientId client) const {
    auto it = impl_->clients.find(client);
    if (it == impl_->clients.end()) return std::nullopt;
    return it->second.traffic;
}

}  // namespace hw
