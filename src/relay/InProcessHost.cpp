/*
 * Runs the session logic over a simulated network in which packets and connection steps are timed
 * events in one queue. Client transports stamp what they send with the shared clock and queue it;
 * Update takes the due events in order of arrival, feeds them to the server and queues its
 * answers, which end in a link's inbox or change its phase. Host and transports share one Core
 * with the clock, the queue and the links, so a transport can outlive the host. Packets arrive
 * only during Update, so the caller has to keep calling it with a growing time.
 */
#include "relay/InProcessHost.h"

#include <algorithm>
#include <deque>
#include <queue>
#include <random>
#include <unordered_map>

// Sections: [links and events] [core] [transport] [host]

namespace hw {

// ---------------------------------------------------------------------------[links and events]
namespace {

enum class EventType : std::uint8_t {
    ConnectRequest,
    ConnectAccepted,
    ConnectRefused,
    ToServer,
    ToClient,
    ClientClosed,
    ServerClosed
};

struct Event {
    double at = 0;
    std::uint64_t order = 0;  // ties keep sending order
    EventType type = EventType::ToServer;
    ClientId link = 0;
    Channel channel = Channel::Reliable;
    std::uint32_t seq = 0;  // unreliable sequence within its direction
    std::vector<std::uint8_t> bytes;
};

// The priority queue puts its greatest element on top, so the comparison is reversed to bring out
// the earliest event. At equal times, order 3 comes out before order 5.
struct Later {
    bool operator()(const Event& a, const Event& b) const {
        return a.at != b.at ? a.at > b.at : a.order > b.order;
    }
};

// The client's view of the link. It only moves forward and Closed is final, since Connect acts on
// Idle alone.
enum class Phase : std::uint8_t { Idle, Connecting, Connected, Closed };

struct Direction {
    double lastReliable = 0;  // reliable packets arrive no earlier than the previous one
    // Starts one above deliveredSeq; otherwise the first unreliable packet would count as old and
    // be dropped.
    std::uint32_t nextSeq = 1;
    std::uint32_t deliveredSeq = 0;
};

struct LinkState {
    ClientId id = 0;
    std::string address;
    LinkSettings settings;
    Phase phase = Phase::Idle;
    // The relay's view, kept apart from phase because a change on one side reaches the other only
    // after the link's delay.
    bool serverKnows = false;
    Direction up, down;
    std::deque<ReceivedPacket> inbox;
    ShutdownReason reason = ShutdownReason::Ok;
    LinkTraffic traffic;
};

}  // namespace

// -------------------------------------------------------------------------------------[core]
struct InProcessHost::Core {
    SessionServer server;
    double now = 0;
    // Shared by all links, so a seed repeats a run only if the same sends happen in the same
    // order.
    std::mt19937_64 rng;
    std::uint64_t order = 0;
    std::priority_queue<Event, std::vector<Event>, Later> events;
    std::unordered_map<ClientId, LinkState> links;
    ClientId nextLink = 1;
    bool offline = false;

    Core(std::shared_ptr<const NetSchema> schema, SessionServerConfig cfg, std::uint64_t seed)
        : server(std::move(schema), std::move(cfg)), rng(seed) {}

    double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
    double Delay(const LinkConditions& c) {
        return c.latency + (c.jitter > 0 ? Uniform(0.0, c.jitter) : 0.0);
    }
    bool Lost(const LinkConditions& c) { return c.loss > 0 && Uniform(0.0, 1.0) < c.loss; }

    // Reliable traffic keeps its order; a connection's control events travel with it.
    double ArrivalTime(Direction& d, const LinkConditions& c, double from, bool ordered) {
        double at = from + Delay(c);
        // If the last reliable packet is due at 1.09 and this one would arrive at 1.07, it is held
        // until 1.09 and the sending order breaks the tie. Unreliable packets skip this and may
        // overtake.
        if (ordered) {
            at = std::max(at, d.lastReliable);
            d.lastReliable = at;
        }
        return at;
    }

    // Callers leave order at 0; the real number is given here, so every event has to enter the
    // queue through this method.
    void Schedule(Event e) {
        e.order = order++;
        events.push(std::move(e));
    }

    // Counts each packet as a datagram of its own: 100 bytes cost 100 + 28 + 10 = 138 reliable and
    // 100 + 28 + 12 = 140 unreliable.
    static std::uint64_t Wire(Channel ch, std::size_t bytes) {
        return bytes + kUdpIpOverhead +
               (ch == Channel::Reliable ? kEnetReliableOverhead : kEnetUnreliableOverhead);
    }

    void SendToServer(LinkState& l, Channel ch, std::span<const std::uint8_t> bytes) {
        // Counted before the loss check, so the totals include packets that never arrive.
        l.traffic.payloadUp += bytes.size();
        l.traffic.wireUp += Wire(ch, bytes.size());
        l.traffic.packetsUp += 1;
        const bool reliable = ch == Channel::Reliable;
        if (l.settings.severed || (!reliable && Lost(l.settings.up))) {
            l.traffic.lostUp += 1;
            return;
        }
        Event e{ArrivalTime(l.up, l.settings.up, now, reliable),
                0,
                EventType::ToServer,
                l.id,
                ch,
                reliable ? 0 : l.up.nextSeq++,
                {bytes.begin(), bytes.end()}};
        Schedule(std::move(e));
    }

    void SendToClient(LinkState& l, Channel ch, std::vector<std::uint8_t> bytes, double from) {
        l.traffic.payloadDown += bytes.size();
        l.traffic.wireDown += Wire(ch, bytes.size());
        l.traffic.packetsDown += 1;
        const bool reliable = ch == Channel::Reliable;
        if (l.settings.severed || (!reliable && Lost(l.settings.down))) {
            l.traffic.lostDown += 1;
            return;
        }
        Schedule(Event{ArrivalTime(l.down, l.settings.down, from, reliable), 0, EventType::ToClient, l.id, ch,
                       reliable ? 0 : l.down.nextSeq++, std::move(bytes)});
    }

    // Control events are ordered with the reliable packets and are not subject to loss, so a close
    // cannot overtake reliable data sent before it.
    void Control(LinkState& l, EventType type, bool towardsServer, double from) {
        Direction& d = towardsServer ? l.up : l.down;
        const LinkConditions& c = towardsServer ? l.settings.up : l.settings.down;
        Schedule(Event{ArrivalTime(d, c, from, true), 0, type, l.id, Channel::Reliable, 0, {}});
    }

    // The relay's answers leave at the time of the event that caused them.
    void Route(double at) {
        // Packets go before disconnects: once serverKnows is cleared below, a kicked client's last
        // messages would be discarded here.
        for (auto& p : server.TakeOutbox()) {
            auto it = links.find(p.client);
            if (it != links.end() && it->second.serverKnows)
                SendToClient(it->second, p.channel, std::move(p.bytes), at);
        }
        for (ClientId id : server.TakeDisconnects()) {
            auto it = links.find(id);
            if (it == links.end() || !it->second.serverKnows) continue;
            it->second.serverKnows = false;
            server.OnDisconnect(id, at);
            Control(it->second, EventType::ServerClosed, false, at);
        }
    }

    // If 1, 3 and 2 arrive in that order, 2 is dropped because 3 was already delivered. Gaps are
    // not waited for.
    bool Sequenced(Direction& d, const Event& e) {
        if (e.channel == Channel::Reliable) return true;
        if (e.seq <= d.deliveredSeq) return false;  // an older packet than one already delivered
        d.deliveredSeq = e.seq;
        return true;
    }

    void Process(Event& e) {
        auto it = links.find(e.link);
        if (it == links.end()) return;
        LinkState& l = it->second;
        switch (e.type) {
            case EventType::ConnectRequest:
                // No answer is sent, so the client stays in Connecting until it gives up by
                // itself.
                if (offline || l.settings.severed) return;
                l.serverKnows = server.OnConnect(l.id, l.address, e.at);
                Control(l, l.serverKnows ? EventType::ConnectAccepted : EventType::ConnectRefused, false,
                        e.at);
                return;
            case EventType::ConnectAccepted:
                // The client may have called Disconnect while the answer was under way; a closed
                // link must not come back to life.
                if (l.phase == Phase::Connecting && !l.settings.severed) l.phase = Phase::Connected;
                return;
            case EventType::ConnectRefused:
                if (l.phase == Phase::Connecting) {
                    l.phase = Phase::Closed;
                    l.reason = ShutdownReason::ConnectionRefused;
                }
                return;
            case EventType::ToServer:
                // Sequenced comes last because it advances deliveredSeq, which a packet rejected
                // for another reason must not do.
                if (!l.serverKnows || l.settings.severed || !Sequenced(l.up, e)) return;
                server.OnReceive(l.id, e.channel, e.bytes, e.at);
                Route(e.at);
                return;
            case EventType::ToClient:
                if (l.phase != Phase::Connected || l.settings.severed || !Sequenced(l.down, e)) return;
                l.inbox.push_back(ReceivedPacket{e.channel, std::move(e.bytes)});
                return;
            case EventType::ClientClosed:
                // After a kick the server has already been told, so the client's own close is not
                // reported twice.
                if (!l.serverKnows || l.settings.severed) return;
                l.serverKnows = false;
                server.OnDisconnect(l.id, e.at);
                Route(e.at);
                return;
            case EventType::ServerClosed:
                if (l.settings.severed) return;
                if (l.phase == Phase::Connected || l.phase == Phase::Connecting) {
                    l.phase = Phase::Closed;
                    l.reason = ShutdownReason::ConnectionLost;
                }
                return;
        }
    }

    // Also handles events that Process adds, if they fall due by upTo. With 0.01 s latency, a
    // connect made at 0 reaches the relay at 0.01 and is answered at 0.02, all within one call up
    // to 0.05.
    void ProcessDue(double upTo) {
        while (!events.empty() && events.top().at <= upTo) {
            // Taken off the queue before processing, because Process may push new events and
            // reorder it.
            Event e = events.top();
            events.pop();
            Process(e);
        }
    }
};

// --------------------------------------------------------------------------------[transport]
namespace {

class InProcessTransport final : public ITransport {
public:
    InProcessTransport(std::shared_ptr<InProcessHost::Core> core, ClientId link)
        : core_(std::move(core)), link_(link) {}
    ~InProcessTransport() override { Disconnect(); }

    void Connect(std::string_view) override {
        LinkState& l = Link();
        if (l.phase != Phase::Idle) return;
        l.phase = Phase::Connecting;
        // On a severed link the request is not queued, and restoring the link later does not send
        // it.
        if (!l.settings.severed) core_->Control(l, EventType::ConnectRequest, true, core_->now);
    }

    void Send(Channel channel, std::span<const std::uint8_t> bytes) override {
        LinkState& l = Link();
        if (l.phase == Phase::Connected) core_->SendToServer(l, channel, bytes);
    }

    void Service() override {}

    // Packets delivered before the relay closed the link can still be read; only Disconnect
    // empties the inbox.
    bool Receive(ReceivedPacket& out) override {
        LinkState& l = Link();
        if (l.inbox.empty()) return false;
        out = std::move(l.inbox.front());
        l.inbox.pop_front();
        return true;
    }

    TransportState State() const override {
        switch (Link().phase) {
            case Phase::Idle:
                return TransportState::Idle;
            case Phase::Connecting:
                return TransportState::Connecting;
            case Phase::Connected:
                return TransportState::Connected;
            case Phase::Closed:
                return TransportState::Disconnected;
        }
        return TransportState::Disconnected;
    }

    ShutdownReason DisconnectReason() const override { return Link().reason; }

    void Disconnect() override {
        LinkState& l = Link();
        if (l.phase == Phase::Connected || l.phase == Phase::Connecting)
            core_->Control(l, EventType::ClientClosed, true, core_->now);
        // A link that is already closed keeps its reason, so ConnectionLost or ConnectionRefused
        // survives a later Disconnect or a repeated call.
        if (l.phase != Phase::Closed) l.reason = ShutdownReason::Ok;
        l.phase = Phase::Closed;
        l.inbox.clear();
    }

    TransportStats Stats() const override {
        const LinkTraffic& t = Link().traffic;
        return {t.wireUp, t.wireDown, t.packetsUp, t.packetsDown};
    }

private:
    LinkState& Link() const { return core_->links.at(link_); }
    std::shared_ptr<InProcessHost::Core> core_;
    ClientId link_;
};

}  // namespace

// -------------------------------------------------------------------------------------[host]
InProcessHost::InProcessHost(std::shared_ptr<const NetSchema> schema, SessionServerConfig config,
                             std::uint64_t seed)
    : core_(std::make_shared<Core>(std::move(schema), std::move(config), seed)) {}

InProcessHost::~InProcessHost() = default;

std::unique_ptr<ITransport> InProcessHost::CreateTransport(LinkSettings link, std::string address,
                                                           ClientId* out) {
    const ClientId id = core_->nextLink++;
    if (out) *out = id;
    LinkState l;
    l.id = id;
    // Link 300 gets the last two parts 1 and 44, as 300 / 256 = 1 with remainder 44.
    l.address = address.empty() ? "10.0." + std::to_string(id / 256) + "." + std::to_string(id % 256)
                                : std::move(address);
    l.settings = link;
    core_->links.emplace(id, std::move(l));
    return std::make_unique<InProcessTransport>(core_, id);
}

void InProcessHost::Update(double now) {
    Core& c = *core_;
    c.ProcessDue(now);
    // Set after the due events, which carry their own times. An earlier `now` does not turn the
    // clock back.
    c.now = std::max(c.now, now);
    c.server.Update(c.now);
    c.Route(c.now);
    c.ProcessDue(c.now);  // what a zero-latency link delivers at once
}

double InProcessHost::Now() const {
    return core_->now;
}

// Packets under way keep their arrival time, but `severed` is checked again when they arrive.
// After latency drops from 0.5 to 0.05, a reliable packet sent at 1.1 still waits for one sent at
// 1.0 and due at 1.5.
void InProcessHost::SetLink(ClientId link, LinkSettings settings) {
    auto it = core_->links.find(link);
    if (it != core_->links.end()) it->second.settings = settings;
}

LinkTraffic InProcessHost::Traffic(ClientId link) const {
    auto it = core_->links.find(link);
    return it == core_->links.end() ? LinkTraffic{} : it->second.traffic;
}

// Looked at only when a connection request arrives, so established links carry on.
void InProcessHost::SetOffline(bool offline) {
    core_->offline = offline;
}

SessionServer& InProcessHost::Server() {
    return core_->server;
}

}  // namespace hw
