/*
 * Runs a client's session, alone or over a relay, behind a facade that forwards to Impl. Network
 * drives a frame: it reads the relay's messages and watches the link, runs the fixed ticks, sends
 * the queued messages and then the state upload, and last advances the tick at which proxies are
 * shown. Render poses the proxies at that tick. Handle overloads turn received messages into
 * bindings, authority changes and events, all on one object table, which is held while hooks run
 * because they may spawn or despawn. Stop ends a session; the next Start clears what it left.
 */
#include "platform/net/NetworkRunner.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Hook.h"
#include "platform/net/DeltaChannel.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkTransform.h"
#include "platform/net/PlaybackDelay.h"
#include "platform/net/Protocol.h"

// Sections:
//   [state]        what the runner keeps
//   [lifecycle]    start, join, shutdown, timeouts
//   [binding]      turning game objects into network objects, spawning, despawning
//   [receiving]    every message from the relay
//   [rpcs]         sending and delivering
//   [sending]      the reliable stream and the state upload
//   [frame]        ticks and rendering
//   [public]       the NetworkRunner facade

namespace hw {

// --------------------------------------------------------------------------------------[state]
enum class RunnerState : std::uint8_t { Idle, Starting, Connecting, Joining, Running, Stopped };

struct NetworkRunner::Impl {
    NetworkRunner& self;
    World& world;
    std::shared_ptr<const NetSchema> schema;
    NetworkRunnerConfig cfg;
    TransportFactory makeTransport;
    AddressResolver resolve;

    // A shared start passes through Starting, Connecting and Joining to Running; single player
    // goes from Starting straight to Running. Stop leaves Stopped rather than Idle, and Start
    // accepts either.
    RunnerState state = RunnerState::Idle;
    StartGameArgs args;
    std::vector<std::string> nameCandidates;  // generated at the start, offered with the join
    std::optional<Task<StartGameResult>> startTask;
    ShutdownReason lastReason = ShutdownReason::Ok;
    bool kickedAsTampered = false;  // outlives Reset: the rest of the run plays apart
    ShutdownReason kickedReason = ShutdownReason::Ok;
    std::unique_ptr<ITransport> transport;
    std::string relayAddress;  // where the transport connects: the region's relay, or where it sent us
    bool redirected = false;   // a start follows one redirect to another relay of the fleet
    double clock = 0;  // seconds of frame time since the start began
    // When the current wait began. Start and a followed redirect set it, but the step from
    // Connecting to Joining does not, so both share one connect timeout.
    double stateSince = 0;
    double lastHeard = 0;
    float lastDt = 0;

    // session
    PlayerRef local;
    PlayerRef master;
    // Kept sorted: the join result is sorted once and later arrivals are inserted in place.
    std::vector<PlayerRef> players;
    SessionInfo info;
    std::unordered_map<PlayerRef, NetworkId> playerObjects;
    std::unordered_map<PlayerRef, double> rtt;

    // objects
    ObjectTable objects;                                             // bound, in id order (the upload order)
    std::unordered_map<NetworkId, Ref<NetworkObject>> sceneObjects;  // found in the world at start
    // State bundles name an object by its slot, while uploads and the other messages use its id;
    // this leads from the one to the other.
    std::unordered_map<std::uint32_t, NetworkId> slotIds;
    // Slots of despawned objects, refused for the rest of the session so that a late spawn or
    // state cannot bring one back.
    std::unordered_set<std::uint32_t> deadSlots;
    std::unordered_map<std::uint32_t, ObjectSnapshot> pendingState;  // state for slots not yet spawned here
    std::uint32_t spawnCounter = 0;

    // ticks
    double accumulator = 0;
    std::int64_t tick = 0;
    bool resimulation = false;
    // Whether the last RunTicks ran at least one tick; without one, Upload sends nothing.
    bool ticked = false;

    // replication
    DeltaSender uploads;
    std::uint32_t uploadSeq = 0;
    DeltaReceiver bundles{4096};
    bool hasBundle = false;
    std::uint32_t latestBundle = 0;
    // Set by a bundle that read without error, cleared by the upload that carries the
    // acknowledgement.
    bool ackPending = false;
    std::uint32_t ackSeq = 0;
    double remoteTick = 0;  // the relay tick proxies are rendered at
    bool hasRemoteTick = false;
    PlaybackDelay playback;       // how late states arrive, for the adaptive delay
    double newestStateTick = -1;  // the newest state tick received

    // outgoing
    struct PendingReliable {
        Message message;
        Ref<NetworkObject> spawnOf;  // a spawn, written with the object's state when sent
    };
    std::vector<PendingReliable> reliable;
    std::vector<Message> unreliable;

    Impl(NetworkRunner& r, World& w, std::shared_ptr<const NetSchema> s, NetworkRunnerConfig c)
        : self(r), world(w), schema(std::move(s)), cfg(c) {
        // Defaults until SetTransport supplies others, so both can be called without a check.
        makeTransport = [] { return CreateEnetTransport(); };
        resolve = [](std::string_view) { return std::string("127.0.0.1:7777"); };
    }

    Log& log() { return world.log(); }
    bool Shared() const { return args.gameMode == GameMode::Shared; }
    bool Running() const { return state == RunnerState::Running; }
    // The validity test matters before a join, when local is None: an object without an authority
    // would otherwise compare equal and count as ours.
    bool HasState(const ObjectEntry& e) const { return e.stateAuthority.IsValid() && e.stateAuthority == local; }
    bool HasInput(const ObjectEntry& e) const { return e.inputAuthority.IsValid() && e.inputAuthority == local; }
    static ObjectEntry* EntryOf(const NetworkObject& o) { return o.Entry(KitKey{}); }
    // The entry of `id` while its game object exists (FindObject's view).
    ObjectEntry* Live(NetworkId id) {
        ObjectEntry* e = objects.Find(id);
        // An entry can outlast its game object, for instance when a scene reload destroys it
        // without a despawn. The relay's messages then treat the object as absent.
        return e && e->object ? e : nullptr;
    }
    // The delay is configured in seconds: 0.1 s at 60 ticks a second makes 6 ticks.
    double DelayTicks() const { return cfg.interpolationDelay * kTickRate; }

    // ---------------------------------------------------------------------------[lifecycle]
    Task<StartGameResult> Start(StartGameArgs a) {
        // Every outcome is reported through the task. Refusals complete it here; a start that goes
        // ahead keeps it in startTask for CompleteStart.
        Task<StartGameResult> task;
        if (state != RunnerState::Idle && state != RunnerState::Stopped) {
            log().Error("StartGame: the runner is already running");
            task.Complete({false, ShutdownReason::AlreadyRunning});
            return task;
        }
        // Candidates are made and checked in locals, ahead of Reset, so that a refused start
        // leaves the previous session's data readable.
        std::vector<std::string> candidates;
        if (a.gameMode == GameMode::Shared && a.sessionNameGenerator)
            for (std::uint32_t i = 0; i < kMaxNameCandidates; ++i) candidates.push_back(a.sessionNameGenerator());
        // Refused here, naming the limit: the relay would take a join it cannot read for tampering.
        const std::string why = LimitProblem(JoinFor(a, candidates));
        if (!why.empty()) {
            log().Error(fmt::format("StartGame refused: {} ({})", why, ToString(ShutdownReason::InvalidArguments)));
            task.Complete({false, ShutdownReason::InvalidArguments});
            return task;
        }
        Reset();
        args = std::move(a);
        nameCandidates = std::move(candidates);
        startTask = task;
        state = RunnerState::Starting;
        stateSince = clock;
        // Only a shared game opens a link here. Single player waits in Starting for the next
        // Network call, so its Spawned hooks and PlayerJoined run after StartGame has returned.
        if (Shared()) {
            transport = makeTransport();
            relayAddress = resolve(args.fixedRegion);
            transport->Connect(relayAddress);
            state = RunnerState::Connecting;
        }
        return task;
    }

    // Clears what the last session left. lastReason is kept, so it stays readable during the next
    // start, and the transport needs nothing because Stop has already released it.
    void Reset() {
        clock = stateSince = lastHeard = 0;
        kickedReason = ShutdownReason::Ok;
        relayAddress.clear();
        redirected = false;
        local = master = PlayerRef::None();
        players.clear();
        info = SessionInfo{};
        playerObjects.clear();
        rtt.clear();
        objects.Clear();
        sceneObjects.clear();
        slotIds.clear();
        deadSlots.clear();
        pendingState.clear();
        spawnCounter = 0;
        accumulator = 0;
        tick = 0;
        uploads.Reset();
        uploadSeq = 0;
        bundles.Reset();
        // With hasBundle false, the first bundle of the next session is accepted whatever its
        // number; otherwise a low one would look older than the last session's.
        hasBundle = ackPending = hasRemoteTick = false;
        playback.Reset();
        // Below zero, so that a first state made at tick 0 still counts as newer.
        newestStateTick = -1;
        reliable.clear();
        unreliable.clear();
    }

    // Completes the task at most once: the Stop that ends a running session cannot overwrite a
    // start that succeeded.
    void CompleteStart(bool ok, ShutdownReason reason) {
        if (startTask && !startTask->done()) startTask->Complete({ok, reason});
    }

    // Keeps Refs because an object may be destroyed before the relay announces it;
    // AdoptSceneObject then finds null. If two objects share an id, the one found last is kept.
    void FindSceneObjects() {
        for (const auto& o : world.objects())
            for (NetworkObject* no : o->GetComponents<NetworkObject>())
                if (no->IsSceneObject() && !o->destroyPending())
                    sceneObjects[no->SceneId()] = Ref<NetworkObject>(no);
    }

    // Used for single player only. A shared join sends the given name and the candidates generated
    // in Start, and takes its final name from the join result.
    std::string SessionName() {
        if (!args.sessionName.empty()) return args.sessionName;
        return args.sessionNameGenerator ? args.sessionNameGenerator() : std::string();
    }

    // Plays the relay's part locally: player 1 is both local player and master, and each scene
    // object in the schema gets the spawn message a relay would send, with this player as state
    // authority, epoch 1 and no state.
    void StartSinglePlayer() {
        local = master = PlayerRef{1};
        players = {local};
        info = SessionInfo{true, SessionName(),    args.isVisible,  args.isOpen,
                           1,    args.playerCount, args.fixedRegion};
        state = RunnerState::Running;
        FindSceneObjects();
        std::uint32_t slot = 1;
        for (auto& [id, ref] : sceneObjects) {
            const SceneObjectDecl* decl = schema->FindSceneObject(id);
            if (!decl) {
                log().Warning(fmt::format("scene object {} is not in the network schema", id.raw));
                continue;
            }
            ObjectSpawned m{id, slot++, NetSchema::kNoTemplate, local, PlayerRef::None(), 1, false, {}};
            AdoptSceneObject(m);
        }
        // Comes after the binding loop, so whoever waits for the start or hears PlayerJoined finds
        // the scene objects spawned.
        CompleteStart(true, ShutdownReason::Ok);
        AnnounceJoin(local);
    }

    // Static and fed by its arguments alone, so that Start can check the join before it changes
    // the runner.
    static JoinRequest JoinFor(const StartGameArgs& a, const std::vector<std::string>& candidates) {
        JoinRequest j;
        j.mode = a.matchmakingMode;
        j.sessionName = a.sessionName;
        j.nameCandidates = candidates;
        j.visible = a.isVisible;
        j.open = a.isOpen;
        // Clamped before the narrowing cast: a count of -5 becomes 1, where the cast alone would
        // make it 251.
        j.maxPlayers = static_cast<std::uint8_t>(std::clamp(a.playerCount, 1, int(kMaxPlayersLimit)));
        j.region = a.fixedRegion;
        j.appVersion = a.appVersion;
        return j;
    }

    void SendJoin() {
        // Built afresh from args, because a followed redirect may have rewritten the session name
        // and the matchmaking mode.
        JoinRequest j = JoinFor(args, nameCandidates);
        j.redirected = redirected;
        SendNow(Channel::Reliable, j);
        state = RunnerState::Joining;
    }

    // A message that does not encode is never sent: the relay would read it as tampering.
    void NotSent(const Message& m, std::string_view why) {
        log().Error(fmt::format("{} not sent: {}", MessageName(m), why));
    }
    // The fallback text covers a message that failed to encode although LimitProblem finds nothing
    // to name.
    std::string LimitText(const Message& m) {
        const std::string why = LimitProblem(m);
        return why.empty() ? std::string("a field is beyond its limit") : why;
    }

    // Sends one message at once as a packet of its own, past the reliable queue. The join, the
    // leave, pongs and the queued unreliable messages go this way; FlushReliable is the one that
    // packs several together.
    void SendNow(Channel ch, const Message& m) {
        if (!transport) return;
        auto bytes = EncodeMessage(m);
        if (bytes.empty()) return NotSent(m, LimitText(m));
        if (bytes.size() > kMaxClientPacket)
            return NotSent(m, fmt::format("it is {} bytes, over the packet limit of {}", bytes.size(),
                                          kMaxClientPacket));
        transport->Send(ch, bytes);
    }

    // Zero or a negative value in the start arguments means the runner's configured timeout.
    double ConnectTimeout() const { return args.connectTimeout > 0 ? args.connectTimeout : cfg.connectTimeout; }

    // Connection progress, timeouts and a lost link.
    void Watch() {
        const TransportState ts = transport->State();
        // The link's own connect attempt gave up before our wait did: try again.
        if (ts == TransportState::Disconnected && state == RunnerState::Connecting &&
            transport->DisconnectReason() == ShutdownReason::ConnectionTimeout &&
            clock - stateSince < ConnectTimeout()) {
            // stateSince is left alone, so the retries share one wait. With a timeout of 10 s and
            // a link that gives up after 4, attempts begin at 0, 4 and 8, and the last is cut off
            // at 10.
            transport = makeTransport();
            transport->Connect(relayAddress);
            return;
        }
        if (ts == TransportState::Disconnected) {
            // A reason the relay gave in Kicked comes before the link's own; a link that closed
            // without any reason counts as lost.
            const ShutdownReason why =
                kickedReason != ShutdownReason::Ok ? kickedReason : transport->DisconnectReason();
            return Stop(why == ShutdownReason::Ok ? ShutdownReason::ConnectionLost : why, false);
        }
        if (state == RunnerState::Connecting && ts == TransportState::Connected) {
            lastHeard = clock;
            SendJoin();
        }
        if ((state == RunnerState::Connecting || state == RunnerState::Joining) &&
            clock - stateSince > ConnectTimeout())
            return Stop(ShutdownReason::ConnectionTimeout, true);
        // Silence is judged only while running; until then the connect timeout decides.
        if (Running() && clock - lastHeard > cfg.silenceTimeout) Stop(ShutdownReason::ConnectionLost, true);
    }

    // Ends a start or a running session; further calls return at the first check. tellRelay is
    // false where the link has gone or the relay has refused, since a leave would have no use
    // there.
    void Stop(ShutdownReason reason, bool tellRelay) {
        if (state == RunnerState::Idle || state == RunnerState::Stopped) return;
        const bool wasRunning = Running();
        if (transport) {
            if (tellRelay && wasRunning && transport->State() == TransportState::Connected) {
                // The queue goes out before the leave, so messages queued just before the shutdown
                // reach the relay while this client is still in the session.
                FlushReliable();
                SendNow(Channel::Reliable, LeaveRequest{});
                transport->Service();
            }
            transport->Disconnect();
        }
        // Set before any hook runs, so a Despawned hook that calls Shutdown returns at once, and
        // one that tries Spawn or an RPC is refused.
        state = RunnerState::Stopped;
        lastReason = reason;
        kickedAsTampered = kickedAsTampered || reason == ShutdownReason::Tampered;
        // Every object, those spawned during a pass under way included.
        std::vector<Ref<NetworkObject>> all;
        // Collected as Refs first: Unbind changes the table, and a Despawned hook may destroy
        // other objects in this list.
        for (NetworkObject* o : objects.Objects()) all.emplace_back(o);
        for (const Ref<NetworkObject>& o : all)
            if (ObjectEntry* e = o ? EntryOf(*o) : nullptr) Unbind(*e, true);
        objects.Clear();
        transport.reset();
        if (reason != ShutdownReason::Ok)
            log().Info(fmt::format("network session ended: {}", ToString(reason)));
        // Fails a start that is still waiting; ShutdownEvent is only for a session that had
        // reached Running.
        CompleteStart(false, reason);
        if (wasRunning) self.ShutdownEvent.Invoke(reason);
    }

    void AnnounceJoin(PlayerRef p) { self.PlayerJoined.Invoke(p); }

    // -----------------------------------------------------------------------------[binding]
    // Gives a game object its network identity and words; null when it does not match the schema.
    ObjectEntry* Bind(NetworkObject& o, NetworkId id, std::uint16_t templateIndex,
                      const std::vector<std::uint16_t>& types) {
        // The order is part of the match: behaviour i must have the type at position i of the
        // schema's list, because an RPC names its behaviour by that index.
        std::vector<NetworkBehaviour*> found;
        o.gameObject().GetComponentsInChildren<NetworkBehaviour>(found, true);
        // The counts are compared first, which keeps types[i] in range in the loop.
        bool match = found.size() == types.size();
        for (std::size_t i = 0; match && i < found.size(); ++i) {
            const BehaviourTypeDecl* t = schema->BehaviourType(types[i]);
            match = t && t->name == found[i]->NetTypeName();
        }
        if (!match) {
            log().Error(fmt::format("network object {} ({}) does not hold the behaviours its schema lists",
                                    id.raw, o.gameObject().name()));
            return nullptr;
        }
        ObjectEntry* e =
            objects.Add(self, id, o, templateIndex, std::move(found), types, o.GetComponent<NetworkTransform>());
        if (!e) log().Error(fmt::format("network object {} is bound already", id.raw));
        return e;
    }

    // Takes the object out of the session (Despawned runs if it has not); a spawned object's game
    // object goes too.
    void Unbind(ObjectEntry& e, bool destroySpawned) {
        // Keeps the entry usable until this returns, even if a Despawned hook removes it.
        ObjectTable::Hold hold(objects);
        NetworkObject* o = e.object.get();
        // RemoveLocal clears spawned before it calls here, so its hooks are not run twice; Stop
        // arrives with it still set.
        if (e.spawned)
            for (NetworkBehaviour* b : e.behaviours) GuardHook(*b, "Despawned", [&] { b->Despawned(self, false); });
        objects.Remove(e);
        // Scene objects belong to the scene and are only unbound, which lets a later session find
        // and bind them again.
        if (o && destroySpawned && !o->IsSceneObject()) world.Destroy(&o->gameObject());
    }

    // The runner changes authority through here alone, so a networked body is always switched
    // along with it: simulated with the state authority, not without.
    void SetAuthority(ObjectEntry& e, PlayerRef stateAuthority, PlayerRef inputAuthority, std::uint32_t epoch) {
        e.stateAuthority = stateAuthority;
        e.inputAuthority = inputAuthority;
        e.epoch = epoch;
        if (e.transformSync && e.transformSync->body) e.transformSync->body->SetSimulated(HasState(e));
    }

    void RunSpawned(ObjectEntry& e) {
        ObjectTable::Hold hold(objects);
        // Set ahead of the hooks, so Spawned may already send RPCs. It is tested again for each
        // behaviour because one hook may despawn the object, and the rest are then skipped.
        e.spawned = true;
        for (NetworkBehaviour* b : e.behaviours)
            if (e.spawned) GuardHook(*b, "Spawned", [b] { b->Spawned(); });
    }

    // Applies a received state to an object this client does not simulate.
    void ApplyState(ObjectEntry& e, const ObjectSnapshot& s, double atTick) {
        // Where this client simulates the object its own words are the current ones; a state
        // coming back from the relay would undo newer changes.
        if (HasState(e)) return;
        // A state of another length leaves the words as they were, but its transform part is still
        // passed on.
        if (s.words.size() == e.words.size())
            e.words = s.words;
        else
            log().Warning(fmt::format("state of object {} has {} words, expected {}", e.id.raw, s.words.size(),
                                      e.words.size()));
        if (e.transformSync) e.transformSync->Receive(KitKey{}, s, atTick);
    }

    // Applies a state that arrived ahead of the object's spawn message. There is at most one per
    // slot, the newest.
    void TakePendingState(ObjectEntry& e, std::uint32_t slot) {
        auto it = pendingState.find(slot);
        if (it == pendingState.end()) return;
        // The tick the state was made at was not stored with it, so it is placed at the tick being
        // shown.
        ApplyState(e, it->second, remoteTick);
        pendingState.erase(it);
    }

    // Serves both the relay's spawn messages and the ones StartSinglePlayer makes up; the object
    // itself is never built here, only looked up.
    void AdoptSceneObject(const ObjectSpawned& m) {
        auto it = sceneObjects.find(m.id);
        NetworkObject* o = it == sceneObjects.end() ? nullptr : it->second.get();
        const SceneObjectDecl* decl = schema->FindSceneObject(m.id);
        if (!o || !decl) {
            log().Warning(fmt::format("the session has scene object {} that this scene lacks", m.id.raw));
            return;
        }
        if (EntryOf(*o)) return;  // bound already
        ObjectEntry* e = Bind(*o, m.id, NetSchema::kNoTemplate, decl->behaviours);
        if (!e) return;
        // The relay knows this object already, so Upload may include it; an object spawned by this
        // client waits for FlushReliable to set this.
        e->announced = true;
        // Authority comes before state, because ApplyState asks who simulates the object, and
        // RunSpawned comes last, so that the hooks see both in place.
        SetAuthority(*e, m.stateAuthority, m.inputAuthority, m.epoch);
        slotIds[m.slot] = m.id;
        if (m.hasState) ApplyState(*e, m.state, remoteTick);
        TakePendingState(*e, m.slot);
        RunSpawned(*e);
    }

    void AdoptSpawned(const ObjectSpawned& m) {
        // An object already in the table, this client's own spawn included, is left as it is.
        if (objects.Find(m.id)) return;
        const TemplateDecl* t = schema->Template(m.templateIndex);
        if (!t) return log().Warning(fmt::format("spawn of unknown template {}", m.templateIndex));
        // Parts of the pose that the state does not carry start at the origin and unrotated.
        const Vec3 pos = m.hasState && m.state.layout.position ? m.state.Position() : Vec3(0);
        const Quat rot = m.hasState && m.state.layout.rotation != RotationSync::None ? m.state.Rotation()
                                                                                     : Quat(1, 0, 0, 0);
        GameObject* go = world.Instantiate(t->name, pos, rot);
        NetworkObject* o = go ? go->GetComponent<NetworkObject>() : nullptr;
        ObjectEntry* e = o ? Bind(*o, m.id, m.templateIndex, t->behaviours) : nullptr;
        if (!e) {
            log().Error(fmt::format("template {} did not build a matching network object", t->name));
            // Otherwise a copy without a network identity would stay in the world.
            if (go) world.Destroy(go);
            return;
        }
        e->announced = true;
        SetAuthority(*e, m.stateAuthority, m.inputAuthority, m.epoch);
        slotIds[m.slot] = m.id;
        if (m.hasState) ApplyState(*e, m.state, remoteTick);
        TakePendingState(*e, m.slot);
        RunSpawned(*e);
    }

    NetworkObject* Spawn(std::string_view name, Vec3 pos, Quat rot, PlayerRef input,
                         const BeforeSpawned& before) {
        // Before the join there is no local player to build an id from or to hold the authority.
        if (!Running()) {
            log().Error(fmt::format("Spawn {}: no network session is running", name));
            return nullptr;
        }
        const auto templateIndex = schema->FindTemplate(name);
        if (!templateIndex) {
            log().Error(fmt::format("Spawn: {} is not a network template", name));
            return nullptr;
        }
        GameObject* go = world.Instantiate(name, pos, rot);
        NetworkObject* o = go ? go->GetComponent<NetworkObject>() : nullptr;
        // The id includes the spawning player, so clients can number their spawns without asking
        // the relay. The counter moves on even if the binding fails, so no number is used twice in
        // a session.
        const NetworkId id = NetworkId::Spawned(local, ++spawnCounter);
        ObjectEntry* e = o ? Bind(*o, id, *templateIndex, schema->Template(*templateIndex)->behaviours) : nullptr;
        if (!e) {
            log().Error(fmt::format("Spawn: template {} did not build a matching network object", name));
            if (go) world.Destroy(go);
            return nullptr;
        }
        SetAuthority(*e, local, input, 1);
        bool stays = false;
        {
            ObjectTable::Hold hold(objects);  // a hook may despawn it: the entry says so until then
            // Runs on an object that is bound but not yet spawned: what it sets is in place when
            // the Spawned hooks run.
            if (before) before(self, *o);
            RunSpawned(*e);
            // Read inside the hold, while a removed entry can still be asked.
            stays = !e->removed;
        }
        // The state is left empty here and captured by FlushReliable, so changes made before the
        // flush go along. An object its own hooks removed is neither announced nor returned.
        if (Shared() && stays)
            reliable.push_back({SpawnRequest{id, *templateIndex, input, {}}, Ref<NetworkObject>(o)});
        return stays ? o : nullptr;
    }

    void Despawn(NetworkObject* o) {
        ObjectEntry* e = o ? EntryOf(*o) : nullptr;
        if (!e) return;
        if (o->IsSceneObject()) return log().Error("Despawn: scene objects stay for the whole session");
        // A proxy that removed the object by itself would leave it alive on every other client.
        if (!HasState(*e))
            return log().Error(fmt::format("Despawn of object {}: only its state authority may", e->id.raw));
        const NetworkId id = e->id;
        // The relay is told only of an object it has heard of. One whose spawn is still queued has
        // that request erased below, so neither its spawn nor its despawn goes out.
        if (Shared() && e->announced) reliable.push_back({DespawnRequest{id}, {}});
        std::erase_if(reliable, [&](const PendingReliable& p) { return p.spawnOf == o; });
        RemoveLocal(*e, true);
    }

    // The common end of a local Despawn and of the relay's message; hasState passes on to the
    // hooks which of the two it was.
    void RemoveLocal(ObjectEntry& e, bool hasState) {
        ObjectTable::Hold hold(objects);
        // Copied while the entry is whole, for the clean-up that follows Unbind.
        const NetworkId id = e.id;
        if (e.spawned)
            for (NetworkBehaviour* b : e.behaviours)
                GuardHook(*b, "Despawned", [&] { b->Despawned(self, hasState); });
        // Keeps Unbind from running the Despawned hooks a second time.
        e.spawned = false;
        Unbind(e, true);
        uploads.Forget(id.raw);
        // More than one player may point at this object, so the whole map is searched; erase
        // returns the next valid iterator.
        for (auto it = playerObjects.begin(); it != playerObjects.end();)
            it = it->second == id ? playerObjects.erase(it) : std::next(it);
    }

    // Objects destroyed without a despawn (a scene reload) are forgotten.
    void PruneDead() { objects.PruneDestroyed(); }

    // ---------------------------------------------------------------------------[receiving]
    void Receive() {
        transport->Service();
        ReceivedPacket p;
        std::vector<Message> messages;
        // transport is tested on each round because a handler may end the session, which resets
        // it, or follow a redirect, which replaces it.
        while (transport && transport->Receive(p)) {
            lastHeard = clock;
            // State bundles are recognised first and skip the general decoding into messages.
            if (auto bundle = PeekStatePacket(p.bytes, MessageIndex<StateBundle>())) {
                OnBundle(*bundle);
                continue;
            }
            if (!DecodePacket(p.bytes, messages)) {
                log().Warning(
                    fmt::format("dropped a malformed packet of {} bytes from the relay", p.bytes.size()));
                continue;
            }
            for (auto& m : messages) {
                std::visit([&](auto& msg) { Handle(msg); }, m);
                // The rest of the packet belongs to a session that has ended.
                if (state == RunnerState::Stopped) return;
            }
        }
    }

    void Handle(JoinResult& m) {
        // A result that is repeated or arrives late is ignored.
        if (state != RunnerState::Joining) return;
        if (m.result != ShutdownReason::Ok) return Stop(m.result, false);
        local = m.player;
        master = m.master;
        players = m.players;
        std::sort(players.begin(), players.end());
        info = SessionInfo{true,         m.sessionName, m.visible, m.open, static_cast<int>(players.size()),
                           m.maxPlayers, m.region};
        // A first estimate: with the relay at tick 1000 and a delay of 6 ticks, proxies start at
        // 994. The first bundle sets it anew.
        remoteTick = m.relayTick - DelayTicks();
        // Set before the task and the events, because their handlers may spawn at once and Spawn
        // refuses in any other state.
        state = RunnerState::Running;
        FindSceneObjects();
        CompleteStart(true, ShutdownReason::Ok);
        for (PlayerRef p : players) AnnounceJoin(p);
    }

    // The session lives on another relay of the fleet: join it there by name, without a word to
    // the player. One redirect per start; a relay that sends a second is not followed.
    void Handle(JoinRedirect& m) {
        if (state != RunnerState::Joining) return;
        if (redirected || m.address.empty() || m.sessionName.empty() || !IsCleanText(m.address) ||
            m.address.find(' ') != std::string::npos) {
            log().Warning(fmt::format("relay {} sent the join on to '{}' for session '{}'; not followed{}", relayAddress,
                                      m.address, m.sessionName, redirected ? " (a second redirect)" : ""));
            return Stop(ShutdownReason::GameNotFound, false);
        }
        log().Info(fmt::format("session {} is hosted by relay {}; joining it there", m.sessionName, m.address));
        // Goes out with the next join and makes a second redirect end the start.
        redirected = true;
        transport->Disconnect();
        transport = makeTransport();
        relayAddress = m.address;
        transport->Connect(relayAddress);
        // A join by name asks for that session only; fill-room takes the fullest room there.
        if (!args.sessionName.empty() || args.matchmakingMode != MatchmakingMode::FillRoom) {
            args.sessionName = m.sessionName;
            args.matchmakingMode = MatchmakingMode::JoinOnly;
        }
        state = RunnerState::Connecting;
        // The other relay gets a full connect timeout of its own.
        stateSince = clock;
    }

    void Handle(hw::PlayerJoined& m) {
        // The join result already listed the players present, so a repeated announcement must not
        // raise the event again.
        if (std::find(players.begin(), players.end(), m.player) != players.end()) return;
        // Inserted in order: with 1, 3 and 4 present, player 2 goes between 1 and 3.
        players.insert(std::upper_bound(players.begin(), players.end(), m.player), m.player);
        info.playerCount = static_cast<int>(players.size());
        AnnounceJoin(m.player);
    }

    // Only the player tables are cleaned here, before the event, so handlers find the player gone.
    // Objects change through their own despawn and authority messages.
    void Handle(hw::PlayerLeft& m) {
        std::erase(players, m.player);
        info.playerCount = static_cast<int>(players.size());
        playerObjects.erase(m.player);
        rtt.erase(m.player);
        self.PlayerLeft.Invoke(m.player);
    }

    void Handle(hw::MasterChanged& m) {
        master = m.player;
        self.MasterChanged.Invoke(m.player);
    }

    void Handle(SessionPropsChanged& m) {
        info.isVisible = m.visible;
        info.isOpen = m.open;
    }

    void Handle(ObjectSpawned& m) {
        if (deadSlots.contains(m.slot)) return;
        if (m.templateIndex == NetSchema::kNoTemplate)
            AdoptSceneObject(m);
        else
            AdoptSpawned(m);
    }

    void Handle(ObjectDespawned& m) {
        // Slots are marked in one pass and erased in a second, because erasing inside a range-for
        // would invalidate its iterator.
        for (auto& [slot, id] : slotIds)
            if (id == m.id) {
                deadSlots.insert(slot);
                bundles.Forget(slot);
                pendingState.erase(slot);
            }
        std::erase_if(slotIds, [&](auto& kv) { return kv.second == m.id; });
        // After this client's own Despawn the entry is gone already, so the hooks do not run again
        // when the relay confirms it.
        if (ObjectEntry* e = Live(m.id)) RemoveLocal(*e, false);
    }

    void Handle(AuthorityChanged& m) {
        ObjectEntry* e = Live(m.id);
        if (!e) return;
        ObjectTable::Hold hold(objects);
        const bool had = HasState(*e);
        // The message carries no input authority, so the present one is passed through.
        SetAuthority(*e, m.authority, e->inputAuthority, m.epoch);
        const bool has = HasState(*e);
        // True only when this client gains or loses the object. A change from player 2 to player
        // 3, seen by player 1, skips this block, but the hooks below still run.
        if (has != had) {
            uploads.Forget(m.id.raw);  // the relay holds no baseline of ours for it
            if (e->transformSync) e->transformSync->AuthorityChanged(KitKey{}, has, remoteTick);
        }
        for (NetworkBehaviour* b : e->behaviours)
            if (e->spawned) GuardHook(*b, "StateAuthorityChanged", [b] { b->StateAuthorityChanged(); });
    }

    void Handle(hw::AuthorityRefused& m) {
        ObjectEntry* e = Live(m.id);
        if (!e) return;
        // Forgets the request, so that a later one from the same epoch is sent rather than taken
        // for a repeat.
        e->requestedEpoch = 0;
        log().Info(fmt::format("authority request for object {} refused: player {} holds it (epoch {})",
                               m.id.raw, m.authority.raw, m.epoch));
        self.AuthorityRefused.Invoke(*e->object);
    }

    // The id is kept even if its object is not spawned here yet; TryGetPlayerObject looks the
    // object up at each call.
    void Handle(PlayerObjectChanged& m) {
        if (m.id.IsValid())
            playerObjects[m.player] = m.id;
        else
            playerObjects.erase(m.player);
    }

    void Handle(RttTable& m) {
        // Microseconds on the wire, seconds here: 45000 becomes 0.045.
        for (auto& e : m.entries) rtt[e.player] = e.rttMicros / 1e6;
    }

    void Handle(Kicked& m) {
        // Only remembered here: Watch ends the session with this reason once the link has closed.
        kickedReason = m.reason;
        log().Warning(fmt::format("the relay ended this connection: {}", ToString(m.reason)));
    }

    // Answered straight away, past the queues, so the reply does not wait for this frame's ticks.
    void Handle(Ping& m) { SendNow(Channel::Unreliable, Pong{m.token}); }

    void Handle(StateBundle& m) { OnBundle(StatePacketView{m.seq, m.hasAck, m.ack, m.records}); }

    void OnBundle(const StatePacketView& m) {
        if (!Running()) return;
        // The first number is taken as it comes. Later ones are expanded against the latest, so
        // that the order test below still holds when the short number wraps.
        const std::uint32_t seq = hasBundle ? SeqExpand(m.seq, latestBundle) : m.seq;
        if (hasBundle && seq <= latestBundle) return;  // older than one already applied
        hasBundle = true;
        latestBundle = seq;
        // Replaces the estimate made at the join; until this point AdvancePlayback leaves
        // remoteTick alone.
        if (!hasRemoteTick) remoteTick = seq - DelayTicks();
        hasRemoteTick = true;
        // Handled ahead of the check for records, because a bundle may carry nothing but an
        // acknowledgement.
        if (m.hasAck) uploads.OnAck(m.ack);
        if (m.records.empty()) return;
        double newest = -1;
        const auto result = bundles.Read(m.records, seq, [&](std::uint32_t slot, const ObjectSnapshot& snap,
                                                             std::uint32_t lag) {
            if (deadSlots.contains(slot)) return false;
            // On the sender's timeline the state is as old as the relay says; on the relay's it
            // is as old as this bundle.
            const double made = cfg.adaptiveDelay ? static_cast<double>(seq) - std::min<double>(lag, seq) : seq;
            // For bundle 100 with a lag of 3, made is 97 under the adaptive delay and 100
            // otherwise; the minimum above keeps a lag larger than the number from going below
            // zero.
            newest = std::max(newest, made);
            // A slot without a live object is no error: its state waits in pendingState for the
            // spawn, and a newer one replaces it.
            auto id = slotIds.find(slot);
            ObjectEntry* e = id == slotIds.end() ? nullptr : Live(id->second);
            if (e)
                ApplyState(*e, snap, made);
            else
                pendingState[slot] = snap;
            return true;
        });
        // Only a bundle that brings a newer state feeds the delay measure. The arrival time is
        // turned into ticks, the unit of the state's own time.
        if (newest > newestStateTick) {
            newestStateTick = newest;
            playback.Add(clock * kTickRate, newest);
        }
        // Only a bundle that read without error is acknowledged; the acknowledgement leaves with
        // the next upload.
        if (result == DeltaReceiver::Result::Ok) {
            ackPending = true;
            ackSeq = seq;
        } else if (result == DeltaReceiver::Result::Malformed) {
            log().Warning("dropped malformed state from the relay");
        }
    }

    void Handle(RpcMessage& m) {
        ObjectEntry* e = Live(m.id);
        // The behaviour index comes from the wire, so it is checked against this object's list
        // before use.
        if (!e || !e->spawned || m.behaviour >= e->behaviours.size()) return;
        NetworkBehaviour* b = e->behaviours[m.behaviour];
        const RpcDecl* decl = schema->FindRpc(e->slots[m.behaviour].typeIndex, m.rpc);
        if (!decl) return;
        // It was meant for the state authority when it left the sender; another holds it now.
        if (decl->targets == RpcTargets::StateAuthority && !HasState(*e)) return;
        // Tested on arrival, not by the sender's view: the authority may have moved while the
        // message travelled.
        if (decl->targets == RpcTargets::InputAuthority && !HasInput(*e)) return;
        // Starts as true, so that only an explicit false from InvokeRpc is logged as a decoding
        // failure.
        bool decoded = true;
        GuardHook(*b, decl->name, [&] { decoded = b->InvokeRpc(KitKey{}, m.rpc, m.payload, m.source); });
        if (!decoded)
            log().Warning(fmt::format("RPC {} from player {} dropped: its arguments do not decode",
                                      decl->name, m.source.raw));
    }

    // Only the relay sends these to clients; anything else is ignored.
    template <typename M>
    void Handle(M&) {}

    // --------------------------------------------------------------------------------[rpcs]
    bool SendRpc(NetworkBehaviour& b, std::uint8_t number, RpcInfo& callInfo,
                 std::vector<std::uint8_t> payload) {
        // Returns true when the caller is to run the RPC here and now, with callInfo filled in.
        // False covers every refusal as well as calls that are only sent.
        NetworkObject* o = b.Object();
        ObjectEntry* e = o ? EntryOf(*o) : nullptr;
        const RpcDecl* decl = e ? schema->FindRpc(e->slots[b.WireIndex()].typeIndex, number) : nullptr;
        const std::string name = decl ? decl->name : fmt::format("{} #{}", b.NetTypeName(), number);
        // Tested before decl, which is also null when there is no entry; the log then names the
        // actual cause.
        if (!e || !e->spawned || !Running()) {
            log().Error(fmt::format("RPC {} not sent: the object is not spawned", name));
            return false;
        }
        if (!decl) {
            log().Error(fmt::format("RPC {} not sent: it is not declared", name));
            return false;
        }
        if (resimulation) return false;  // never sent while re-simulating
        if (payload.size() > kMaxRpcPayload) {
            log().Error(fmt::format("RPC {} not sent: its payload of {} bytes exceeds {}", name,
                                    payload.size(), kMaxRpcPayload));
            return false;
        }
        const bool isState = HasState(*e);
        const bool isInput = HasInput(*e);
        // The roles add up: a client holding both authorities may call if either is allowed. A
        // proxy is a client that holds neither.
        const bool allowed = (isState && Includes(decl->sources, RpcSources::StateAuthority)) ||
                             (isInput && Includes(decl->sources, RpcSources::InputAuthority)) ||
                             (!isState && !isInput && Includes(decl->sources, RpcSources::Proxies));
        if (!allowed) {
            log().Warning(fmt::format("RPC {} not sent: this client may not call it", name));
            return false;
        }
        // Both flags may be set, as for All. An RPC for the state authority called by its holder
        // stays local; called by another client it is only sent.
        bool localTarget = false, remoteTarget = false;
        switch (decl->targets) {
            case RpcTargets::All:
                localTarget = remoteTarget = true;
                break;
            case RpcTargets::StateAuthority:
                localTarget = isState, remoteTarget = !isState;
                break;
            case RpcTargets::InputAuthority:
                localTarget = isInput, remoteTarget = !isInput;
                break;
            case RpcTargets::Proxies:
                // The state authority is no proxy, so it does not run its own call; other clients
                // may be proxies whoever calls.
                localTarget = !isState, remoteTarget = true;
                break;
        }
        // Not run at the sender: in a shared session the relay's echo runs it here.
        const bool echoed = localTarget && !decl->runsAtSender && Shared();
        // Single player sends nothing and gets no echo, so a local target runs at once there, even
        // for an RPC that does not run at the sender.
        if ((remoteTarget || echoed) && Shared()) {
            RpcMessage m{e->id, b.WireIndex(), number, PlayerRef::None(), std::move(payload)};
            if (decl->reliable)
                reliable.push_back({std::move(m), {}});
            else
                unreliable.push_back(std::move(m));
        }
        // Running an echoed call now as well would run it twice at the sender.
        if (!localTarget || echoed) return false;
        callInfo = RpcInfo{local, true, true};
        return true;
    }

    void RequestAuthority(NetworkObject& o) {
        ObjectEntry* e = EntryOf(o);
        // Single player has no relay to ask, and a client that already holds the object has
        // nothing to request.
        if (!Running() || !e || HasState(*e) || !Shared()) return;
        if (e->requestedEpoch == e->epoch) return;  // one request per epoch is enough
        e->requestedEpoch = e->epoch;
        reliable.push_back({AuthorityRequest{e->id, e->epoch}, {}});
    }

    // -----------------------------------------------------------------------------[sending]
    ObjectSnapshot Capture(ObjectEntry& e) {
        // The words are copied, so the snapshot does not change when the object does.
        ObjectSnapshot s;
        s.words = e.words;
        if (e.transformSync) e.transformSync->Capture(KitKey{}, s, clock);
        return s;
    }

    // Packs the queue, in order, into packets within the relay's limits.
    void FlushReliable() {
        if (reliable.empty() || !transport) return;
        std::vector<std::uint8_t> packet;
        std::size_t count = 0;
        for (auto& p : reliable) {
            if (auto* spawn = std::get_if<SpawnRequest>(&p.message)) {
                // An object that disappeared between Spawn and this flush yields no entry, and its
                // request is skipped.
                NetworkObject* o = p.spawnOf.get();
                ObjectEntry* e = o ? EntryOf(*o) : nullptr;
                if (!e) continue;
                spawn->state = Capture(*e);  // the state after Spawned ran
                // From here on Upload includes the object, and a despawn has to be reported to the
                // relay.
                e->announced = true;
            }
            // Where this message begins, so that it can be cut off again if it is too large, or
            // moved to the next packet.
            const std::size_t at = packet.size();
            if (!AppendMessage(packet, p.message)) {
                NotSent(p.message, LimitText(p.message));
                continue;
            }
            if (packet.size() - at > kMaxClientPacket) {
                NotSent(p.message, fmt::format("it is {} bytes, over the packet limit of {}", packet.size() - at,
                                               kMaxClientPacket));
                packet.resize(at);
                continue;
            }
            // The relay reads no more than this in one packet: the message opens the next one.
            if (packet.size() > kMaxClientPacket || count == kMaxMessagesPerPacket) {
                // With a limit of 1000 bytes, 900 packed and a message of 200, the packet is cut
                // back to 900 and sent, and the 200 open the next one. The first message in a
                // packet is within the limit by itself, so no empty packet goes out here.
                std::vector<std::uint8_t> next(packet.begin() + static_cast<std::ptrdiff_t>(at), packet.end());
                packet.resize(at);
                transport->Send(Channel::Reliable, packet);
                packet = std::move(next);
                count = 0;
            }
            ++count;
        }
        // Refused messages are dropped too; kept, they would be refused again every frame.
        reliable.clear();
        if (!packet.empty()) transport->Send(Channel::Reliable, packet);
    }

    void SendUnreliable() {
        for (auto& m : unreliable) SendNow(Channel::Unreliable, m);
        unreliable.clear();
    }

    // Every object this client simulates, coded against what the relay acknowledged. An upload
    // is numbered by its tick, so the relay judges movement by the time that passed here (an
    // outage is not speed); a frame without a tick leaves its acknowledgement to the next one.
    void Upload() {
        if (!ticked) return;
        const auto seq = static_cast<std::uint32_t>(tick);
        uploadSeq = seq;
        std::vector<std::uint8_t> records;
        uploads.Begin(seq);
        {
            RecordWriter w(records);
            bool full = false;
            objects.ForEach([&](ObjectEntry& e) {
                // ForEach has no early exit, so once the upload is full this test turns the
                // remaining visits into nothing.
                if (full || !e.object || !e.spawned || !e.announced || !HasState(e)) return;
                full = uploads.Write(w, e.id.raw, Capture(e), kMaxStateBytes) == DeltaSender::Added::Full;
            });
            w.Finish();
        }
        const bool hasRecords = uploads.End();
        // An upload without records still goes out if it has an acknowledgement to carry.
        if (!hasRecords && !ackPending) return;
        std::vector<std::uint8_t> bytes;
        AppendStatePacket(
            bytes, MessageIndex<StateUpload>(), static_cast<std::uint16_t>(seq), ackPending,
            static_cast<std::uint16_t>(ackSeq),
            hasRecords ? std::span<const std::uint8_t>(records) : std::span<const std::uint8_t>());
        // Cleared although an unreliable packet may be lost: the next bundle that reads well sets
        // it again with a newer number.
        ackPending = false;
        transport->Send(Channel::Unreliable, bytes);
    }

    // -------------------------------------------------------------------------------[frame]
    void Network(float dt) {
        clock += dt;
        lastDt = dt;
        // Done ahead of the ticks, so the frame that starts single player also simulates it.
        if (state == RunnerState::Starting && !Shared()) StartSinglePlayer();
        if (transport) {
            // Comes before Watch, so that a packet read in this frame counts against the silence
            // and a Kicked message supplies its reason before a closed link is judged.
            Receive();
            if (transport) Watch();
        }
        if (!Running()) return;
        PruneDead();
        RunTicks(dt);
        // transport is tested again because a hook in RunTicks may have shut the session down.
        if (Shared() && transport) {
            FlushReliable();
            SendUnreliable();
            Upload();
            transport->Service();
        }
        AdvancePlayback(dt);
    }

    // Every spawned object's hook, in id order; what a hook spawns joins the next pass, what it
    // despawns is skipped from then on.
    template <class Hook>
    void RunHooks(std::string_view name, Hook hook) {
        objects.ForEach([&](ObjectEntry& e) {
            if (!e.object || !e.spawned) return;
            // spawned, enabled and active are read anew for each behaviour, since the hook of the
            // one before may have changed them.
            for (NetworkBehaviour* b : e.behaviours)
                if (e.spawned && b->enabled() && b->gameObject().activeInHierarchy())
                    GuardHook(*b, name, [&] { hook(*b); });
        });
    }

    void RunTicks(float dt) {
        ticked = false;
        // Carries the unused time over: at 60 ticks a second, a frame of 40 ms runs two ticks and
        // leaves about 6.7 ms for the next.
        accumulator += dt;
        const double step = 1.0 / kTickRate;
        // The tolerance lets a sum that rounding left just short of a step still tick. Running is
        // tested on each round because a hook may end the session.
        while (accumulator + 1e-6 >= step && Running()) {
            accumulator -= step;
            ++tick;
            ticked = true;
            RunHooks("FixedUpdateNetwork", [](NetworkBehaviour& b) { b.FixedUpdateNetwork(); });
        }
        // The tolerance can leave the remainder slightly negative.
        if (accumulator < 0) accumulator = 0;
    }

    // The tick that proxies show, moving with the frames: a little behind the newest state.
    // Adaptive, it follows the measured lateness of states, speeding up or slowing down by a
    // few percent at most so that motion stays even; otherwise a fixed delay behind the newest bundle.
    void AdvancePlayback(float dt) {
        if (!hasRemoteTick) return;
        const double step = dt * kTickRate;
        remoteTick += step;
        if (cfg.adaptiveDelay) {
            // Until there is enough to measure, playback moves on at plain frame speed.
            if (!playback.Ready()) return;
            // With a step of 1 tick, an error of 2 asks for a correction of 0.2 but is held to
            // 0.03, so playback runs 3% fast; an error of 0.2 gives 0.02, within the bound. Beyond
            // 6 ticks it jumps.
            const double error = playback.Target(clock * kTickRate) - remoteTick;
            if (std::fabs(error) > 6)
                remoteTick += error;
            else
                remoteTick += std::clamp(error * 0.1, -0.03 * step, 0.03 * step);
            return;
        }
        // With bundle 500 and a delay of 6 the target is 494. At 496 the error of -2 moves
        // playback back by 0.2; at 490 the error of 4 moves it on by 0.2. More than 10 ticks off,
        // it jumps to the target.
        const double target = latestBundle - DelayTicks();
        const double error = target - remoteTick;
        if (std::fabs(error) > 10)
            remoteTick = target;
        else if (error < 0)
            remoteTick += error * 0.1;  // running ahead of what has arrived: slow down
        else
            remoteTick += error * 0.05;
    }

    void Render() {
        if (!Running()) return;
        // Proxies are posed before the Render hooks, so the hooks see this frame's positions.
        // Objects simulated here are left alone.
        objects.ForEach([&](ObjectEntry& e) {
            if (e.object && e.spawned && e.transformSync && !HasState(e))
                e.transformSync->Interpolate(KitKey{}, remoteTick);
        });
        RunHooks("Render", [](NetworkBehaviour& b) { b.Render(); });
    }
};

// -------------------------------------------------------------------------------------[public]
NetworkRunner::NetworkRunner(World& world, std::shared_ptr<const NetSchema> schema,
                             NetworkRunnerConfig config)
    : impl_(std::make_unique<Impl>(*this, world, std::move(schema), config)) {}

NetworkRunner::~NetworkRunner() {
    // Done in the destructor's body, while impl_ and the events still exist for the hooks and
    // handlers that Stop calls.
    if (impl_->Running()) impl_->Stop(ShutdownReason::Ok, true);
}

// An empty argument keeps the present one. A new factory is used from the next connection on, a
// retry or a redirect included; a new resolver from the next shared start.
void NetworkRunner::SetTransport(TransportFactory factory, AddressResolver resolve) {
    if (factory) impl_->makeTransport = std::move(factory);
    if (resolve) impl_->resolve = std::move(resolve);
}

Task<StartGameResult> NetworkRunner::StartGame(StartGameArgs args) {
    return impl_->Start(std::move(args));
}
// Also cancels a start under way, whose task then completes as failed with this reason.
void NetworkRunner::Shutdown(ShutdownReason reason) {
    impl_->Stop(reason, true);
}
bool NetworkRunner::IsRunning() const {
    return impl_->Running();
}
bool NetworkRunner::IsStarting() const {
    const auto s = impl_->state;
    return s == RunnerState::Starting || s == RunnerState::Connecting || s == RunnerState::Joining;
}
ShutdownReason NetworkRunner::LastShutdownReason() const {
    return impl_->lastReason;
}
bool NetworkRunner::KickedAsTampered() const {
    return impl_->kickedAsTampered;
}
GameMode NetworkRunner::Mode() const {
    return impl_->args.gameMode;
}
bool NetworkRunner::IsSinglePlayer() const {
    return impl_->args.gameMode == GameMode::Single;
}
PlayerRef NetworkRunner::LocalPlayer() const {
    return impl_->local;
}
const std::vector<PlayerRef>& NetworkRunner::ActivePlayers() const {
    return impl_->players;
}
PlayerRef NetworkRunner::MasterClient() const {
    return impl_->master;
}
// Also true in single player, where local and master are the same player.
bool NetworkRunner::IsSharedModeMasterClient() const {
    return impl_->Running() && impl_->master == impl_->local;
}
const SessionInfo& NetworkRunner::GetSessionInfo() const {
    return impl_->info;
}

void NetworkRunner::SetSessionVisible(bool visible) {
    if (!IsSharedModeMasterClient())
        return impl_->log().Warning("session visibility: only the master client may change it");
    // Takes effect here at once. The request carries both flags, so the open flag goes along
    // unchanged, and a SessionPropsChanged from the relay later overwrites both.
    impl_->info.isVisible = visible;
    if (impl_->Shared()) impl_->reliable.push_back({SessionPropsRequest{visible, impl_->info.isOpen}, {}});
}

void NetworkRunner::SetSessionOpen(bool open) {
    if (!IsSharedModeMasterClient())
        return impl_->log().Warning("session open flag: only the master client may change it");
    impl_->info.isOpen = open;
    if (impl_->Shared()) impl_->reliable.push_back({SessionPropsRequest{impl_->info.isVisible, open}, {}});
}

// In seconds; 0 also means that the relay has sent no entry for this player.
double NetworkRunner::GetPlayerRtt(PlayerRef player) const {
    auto it = impl_->rtt.find(player);
    return it == impl_->rtt.end() ? 0.0 : it->second;
}

void NetworkRunner::SetPlayerObject(PlayerRef player, NetworkObject* object) {
    if (!IsRunning() || player != impl_->local)
        return impl_->log().Warning("SetPlayerObject: a client sets only its own player object");
    // A null object, or one not bound to a session, gives no valid id and clears the entry.
    const NetworkId id = object ? object->Id() : NetworkId::None();
    if (id.IsValid())
        impl_->playerObjects[player] = id;
    else
        impl_->playerObjects.erase(player);
    if (impl_->Shared()) impl_->reliable.push_back({PlayerObjectRequest{id}, {}});
}

// False both when the player has no object and when its object is not present here; out is null in
// either case.
bool NetworkRunner::TryGetPlayerObject(PlayerRef player, NetworkObject*& out) const {
    out = nullptr;
    auto it = impl_->playerObjects.find(player);
    if (it != impl_->playerObjects.end()) out = FindObject(it->second);
    return out != nullptr;
}

NetworkObject* NetworkRunner::Spawn(std::string_view templateName, Vec3 position, Quat rotation,
                                    PlayerRef inputAuthority, BeforeSpawned onBeforeSpawned) {
    return impl_->Spawn(templateName, position, rotation, inputAuthority, onBeforeSpawned);
}

void NetworkRunner::Despawn(NetworkObject* object) {
    impl_->Despawn(object);
}

// Null for an unknown id and also for an entry whose game object has been destroyed.
NetworkObject* NetworkRunner::FindObject(NetworkId id) const {
    const ObjectEntry* e = impl_->objects.Find(id);
    return e ? e->object.get() : nullptr;
}

std::vector<NetworkObject*> NetworkRunner::Objects() const {
    return impl_->objects.Objects();
}

std::int64_t NetworkRunner::Tick() const {
    return impl_->tick;
}
double NetworkRunner::SimulationTime() const {
    // Derived from the tick, so it advances in whole steps: tick 90 at 60 ticks a second is 1.5 s.
    // The cast keeps the division from dropping the fraction.
    return static_cast<double>(impl_->tick) / kTickRate;
}
bool NetworkRunner::IsResimulation() const {
    return impl_->resimulation;
}

void NetworkRunner::RunAsResimulation(const std::function<void()>& fn) {
    // The old value is put back rather than false, so a nested call does not end the outer
    // re-simulation early.
    const bool was = impl_->resimulation;
    impl_->resimulation = true;
    fn();
    impl_->resimulation = was;
}

World& NetworkRunner::world() const {
    return impl_->world;
}
const NetSchema& NetworkRunner::Schema() const {
    return *impl_->schema;
}
NetworkRunner::Playback NetworkRunner::GetPlayback() const {
    return {impl_->remoteTick, impl_->newestStateTick};
}

TransportStats NetworkRunner::Traffic() const {
    // The counters belong to the transport, so a retry or a redirect, which makes a new one,
    // starts them afresh.
    return impl_->transport ? impl_->transport->Stats() : TransportStats{};
}

void NetworkRunner::OnNetwork(float dt) {
    impl_->Network(dt);
}
void NetworkRunner::OnRender() {
    impl_->Render();
}

void NetworkRunner::OnSceneUnload() {
    // A start still waiting is ended too, since the scene objects it would bind are going away.
    if (impl_->Running() || IsStarting()) {
        impl_->log().Warning("the scene was reloaded during a network session; leaving it");
        impl_->Stop(ShutdownReason::Ok, true);
    }
}

bool NetworkRunner::SendRpc(KitKey, NetworkBehaviour& from, std::uint8_t number, RpcInfo& info,
                            std::vector<std::uint8_t> payload) {
    return impl_->SendRpc(from, number, info, std::move(payload));
}

void NetworkRunner::RequestStateAuthority(NetworkObject& object) {
    impl_->RequestAuthority(object);
}

}  // namespace hw
