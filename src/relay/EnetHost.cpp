#include "relay/EnetHost.h"

#include <enet/enet.h>

#include <limits>

#include <vector>

#include <fmt/format.h>

#include "platform/net/EnetLink.h"

namespace hw {

namespace {
constexpr std::size_t kChannels = 2;
constexpr std::size_t kMaxPacketBytes = 64 * 1024;    // the longest reliable batch the relay sends
constexpr std::size_t kMaxWaitingBytes = 256 * 1024;  // what one peer may leave undelivered in ENet
// While the relay writes a tick's bundles nothing reads the socket: it must hold the uploads
// that arrive meanwhile (the system caps this at its own limit).
constexpr int kSocketBufferBytes = 4 * 1024 * 1024;

// The relay's side of a handshake that the requester has not acknowledged yet.
bool HalfOpen(const ENetPeer& p) {
    return p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || p.state == ENET_PEER_STATE_CONNECTION_PENDING;
}

std::string AddressText(const ENetAddress& a) {
    char ip[64] = {};
    if (enet_address_get_host_ip(&a, ip, sizeof ip) != 0) return "?";
    return ip;
}
}  // namespace

struct EnetHost::Impl {
    // A packet's storage while ENet sends it (no copy into ENet); handed back when ENet frees it.
    struct Sending {
        Impl* owner = nullptr;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Sending*> idle;

    static void Freed(ENetPacket* packet) {
        auto* s = static_cast<Sending*>(packet->userData);
        s->owner->server.Recycle(std::move(s->bytes));
        s->owner->idle.push_back(s);
    }

    ENetPacket* Wrap(std::vector<std::uint8_t>&& bytes, enet_uint32 flags) {
        Sending* s = nullptr;
        if (idle.empty()) {
            s = new Sending{this, {}};
        } else {
            s = idle.back();
            idle.pop_back();
        }
        s->bytes = std::move(bytes);
        ENetPacket* p =
            enet_packet_create(s->bytes.data(), s->bytes.size(), flags | ENET_PACKET_FLAG_NO_ALLOCATE);
        if (!p) {
            idle.push_back(s);
            return nullptr;
        }
        p->userData = s;
        p->freeCallback = &Impl::Freed;
        return p;
    }

    SessionServer& server;
    EnetHostOptions options;
    std::function<double()> clock;
    ENetHost* host = nullptr;
    std::string error;
    // A client's id carries its ENet peer slot in the low bits and the slot's use count above
    // them: routing a packet is an array read, and an id is not reused while the outbox may
    // still hold packets for the client that had the slot before.
    static constexpr std::uint32_t kSlotBits = 12;  // ENet has at most 4095 peer slots
    static constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;
    struct Slot {
        ClientId id = 0;  // 0: no client of ours
        std::uint32_t uses = 0;
    };
    std::vector<Slot> slots;  // by ENet peer index
    // When each slot's unfinished handshake was first seen (kNone: none), by ENet peer index.
    static constexpr double kNone = -1;
    std::vector<double> halfOpenSince;
    std::size_t halfOpenSeen = 0;  // at the last look; no look needed while none are
    std::size_t connected = 0;
    WireStats totals;
    std::vector<OutPacket> outbox;  // kept between services, so its storage is reused

    // ENet's own counters are 32-bit; move them into ours after every service.
    void CollectStats() {
        totals.bytesSent += host->totalSentData;
        totals.bytesReceived += host->totalReceivedData;
        totals.datagramsSent += host->totalSentPackets;
        totals.datagramsReceived += host->totalReceivedPackets;
        host->totalSentData = host->totalReceivedData = host->totalSentPackets = host->totalReceivedPackets =
            0;
    }

    Impl(SessionServer& s, EnetHostOptions o, std::function<double()> c)
        : server(s), options(std::move(o)), clock(std::move(c)) {}

    std::size_t SlotOf(const ENetPeer* p) const { return static_cast<std::size_t>(p - host->peers); }

    ClientId NewId(const ENetPeer* p) {
        Slot& s = slots[SlotOf(p)];
        s.uses = s.uses >= (0xFFFFFFFFu >> kSlotBits) ? 1 : s.uses + 1;
        return (s.uses << kSlotBits) | static_cast<std::uint32_t>(SlotOf(p));
    }

    void Forget(const ENetPeer* p, double now) {
        Slot& s = slots[SlotOf(p)];
        if (s.id == 0) return;
        server.OnDisconnect(s.id, now);
        s.id = 0;
        --connected;
    }

    ENetPeer* PeerOf(ClientId id) const {
        const std::size_t slot = id & kSlotMask;
        if (slot >= slots.size() || slots[slot].id != id) return nullptr;
        return &host->peers[slot];
    }

    static ClientId IdOf(const ENetPeer* p) {
        return static_cast<ClientId>(reinterpret_cast<std::uintptr_t>(p->data));
    }

    void Handle(const ENetEvent& ev, double now) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                Forget(ev.peer, now);  // a slot ENet reset without telling us
                const ClientId id = NewId(ev.peer);
                if (!server.OnConnect(id, AddressText(ev.peer->address), now)) {
                    enet_peer_disconnect(ev.peer, kRefusedData);
                    return;
                }
                ev.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
                ConfigureGameLink(ev.peer);
                // No throttling of unreliable packets: one bundle a tick is already the budget, and
                // ENet's throttle would drop them whenever round trips vary.
                enet_peer_throttle_configure(ev.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, 0, 0);
                slots[SlotOf(ev.peer)].id = id;
                ++connected;
                return;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                const ClientId id = IdOf(ev.peer);
                if (id != 0) {
                    const Channel ch = ev.channelID == 0 ? Channel::Reliable : Channel::Unreliable;
                    server.OnReceive(
                        id, ch, std::span<const std::uint8_t>(ev.packet->data, ev.packet->dataLength), now);
                }
                enet_packet_destroy(ev.packet);
                return;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                Forget(ev.peer, now);
                ev.peer->data = nullptr;
                return;
            }
            case ENET_EVENT_TYPE_NONE:
                return;
        }
    }

    // Hands the outbox to ENet; true when anything was queued, so there is something to flush.
    bool Route() {
        bool queued = false;
        server.TakeOutbox(outbox);
        for (auto& p : outbox) {
            ENetPeer* peer = PeerOf(p.client);
            if (!peer) continue;
            const enet_uint32 flags = p.channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
            ENetPacket* packet = Wrap(std::move(p.bytes), flags);
            if (!packet) continue;
            if (enet_peer_send(peer, static_cast<enet_uint8>(p.channel), packet) != 0)
                enet_packet_destroy(packet);
            else
                queued = true;
        }
        // Kicked clients get what was queued for them (the reason), then the connection ends.
        for (ClientId id : server.TakeDisconnects()) {
            if (ENetPeer* peer = PeerOf(id)) {
                enet_peer_disconnect_later(peer, 0);
                queued = true;
            }
        }
        return queued;
    }

    // ENet takes every connection request while it has a free slot and keeps the handshake
    // waiting for 5-30 s; forged requests would hold all slots. Each request is looked at before
    // ENet takes it: one beyond its address's cap is ignored, and one beyond the overall cap
    // takes the place of the oldest unfinished handshake.
    static inline thread_local Impl* servicing = nullptr;

    static int Intercept(ENetHost* host, ENetEvent*) {
        Impl* I = servicing;
        if (!I || I->host != host) return 0;
        return I->AdmitRequest() ? 0 : 1;
    }

    static bool IsConnectRequest(const std::uint8_t* data, std::size_t length) {
        if (length < 2) return false;
        const std::uint16_t peerId = static_cast<std::uint16_t>((data[0] << 8) | data[1]);
        if ((peerId & ENET_PROTOCOL_MAXIMUM_PEER_ID) != ENET_PROTOCOL_MAXIMUM_PEER_ID) return false;
        const std::size_t commandAt = (peerId & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
        // A datagram to no peer is only acted on if its first command is a request.
        return length > commandAt && (data[commandAt] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_CONNECT;
    }

    bool AdmitRequest() {
        if (!IsConnectRequest(host->receivedData, host->receivedDataLength)) return true;
        const double now = clock();
        std::size_t total = 0, fromAddress = 0;
        ENetPeer* oldest = nullptr;
        double oldestSince = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer& p = host->peers[i];
            if (!HalfOpen(p)) continue;
            if (halfOpenSince[i] == kNone) halfOpenSince[i] = now;
            ++total;
            if (p.address.host == host->receivedAddress.host) ++fromAddress;
            if (halfOpenSince[i] < oldestSince) {
                oldestSince = halfOpenSince[i];
                oldest = &p;
            }
        }
        halfOpenSeen = total + 1;
        if (fromAddress >= options.maxHalfOpenPerAddress) return false;
        if (total >= options.maxHalfOpen && oldest) {
            halfOpenSince[SlotOf(oldest)] = kNone;
            enet_peer_reset(oldest);
        }
        return true;
    }

    // Drops the handshakes that have waited longer than the timeout.
    void ExpireHandshakes(double now) {
        if (halfOpenSeen == 0) return;
        std::size_t left = 0;
        for (std::size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer& p = host->peers[i];
            if (!HalfOpen(p)) {
                halfOpenSince[i] = kNone;
                continue;
            }
            if (halfOpenSince[i] == kNone) halfOpenSince[i] = now;
            if (now - halfOpenSince[i] > options.handshakeTimeout) {
                halfOpenSince[i] = kNone;
                enet_peer_reset(&p);
                continue;
            }
            ++left;
        }
        halfOpenSeen = left;
    }

    // Sleeps until a datagram arrives or the timeout passes. Waiting here rather than inside
    // enet_host_service saves ENet two passes over every peer slot on each wake-up.
    void Wait(int timeoutMs) {
        if (timeoutMs <= 0) return;
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE | ENET_SOCKET_WAIT_INTERRUPT;
        enet_socket_wait(host->socket, &condition, static_cast<enet_uint32>(timeoutMs));
    }
};

EnetHost::EnetHost(SessionServer& server, EnetHostOptions options, std::function<double()> clock)
    : impl_(std::make_unique<Impl>(server, std::move(options), std::move(clock))) {
    Impl& I = *impl_;
    if (enet_initialize() != 0) {
        I.error = "ENet did not initialise";
        return;
    }
    ENetAddress address{};
    address.port = I.options.port;
    if (I.options.bind == "0.0.0.0" || I.options.bind.empty())
        address.host = ENET_HOST_ANY;
    else if (enet_address_set_host(&address, I.options.bind.c_str()) != 0) {
        I.error = fmt::format("cannot resolve {}", I.options.bind);
        return;
    }
    I.host = enet_host_create(
        &address, std::min<std::size_t>(I.options.maxPeers, ENET_PROTOCOL_MAXIMUM_PEER_ID), kChannels, 0, 0);
    if (!I.host) {
        I.error = fmt::format("cannot listen on {}:{}", I.options.bind, I.options.port);
        return;
    }
    I.host->maximumPacketSize = kMaxPacketBytes;
    I.host->maximumWaitingData = kMaxWaitingBytes;
    I.host->duplicatePeers = I.options.maxPeersPerAddress;
    enet_socket_set_option(I.host->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
    enet_socket_set_option(I.host->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
    I.slots.resize(I.host->peerCount);
    I.halfOpenSince.assign(I.host->peerCount, Impl::kNone);
    I.host->intercept = &Impl::Intercept;
}

EnetHost::~EnetHost() {
    Impl& I = *impl_;
    if (!I.host) return;
    for (std::size_t i = 0; i < I.slots.size(); ++i)
        if (I.slots[i].id != 0) enet_peer_disconnect_now(&I.host->peers[i], 0);
    enet_host_flush(I.host);
    enet_host_destroy(I.host);  // frees what is still queued, handing its storage back
    for (auto* s : I.idle) delete s;
}

bool EnetHost::Ok() const {
    return impl_->host != nullptr;
}
const std::string& EnetHost::Error() const {
    return impl_->error;
}

std::uint16_t EnetHost::Port() const {
    if (!impl_->host) return 0;
    ENetAddress a{};
    if (enet_socket_get_address(impl_->host->socket, &a) != 0) return impl_->host->address.port;
    return a.port;
}

void EnetHost::Service(int timeoutMs) {
    Impl& I = *impl_;
    if (!I.host) return;
    I.Wait(timeoutMs);
    for (std::size_t i = 0; i < I.slots.size(); ++i)
        if (I.slots[i].id != 0) BoundResendWait(&I.host->peers[i]);
    ENetEvent ev;
    Impl::servicing = &I;
    int r = enet_host_service(I.host, &ev, 0);
    Impl::servicing = nullptr;
    const double now = I.clock();
    // ENet leaves the acknowledgements of a batch unsent when it stops early on a connection
    // event; those batches are flushed even if the session logic has nothing to say.
    bool flush = false;
    // A failed service call (a bad datagram, a socket error) is skipped: the relay keeps serving.
    while (r > 0) {
        flush = flush || ev.type != ENET_EVENT_TYPE_RECEIVE;
        I.Handle(ev, now);
        r = enet_host_check_events(I.host, &ev);
    }
    I.ExpireHandshakes(now);
    I.server.Update(I.clock());
    if (I.Route() || flush) enet_host_flush(I.host);
    I.CollectStats();
}

WireStats EnetHost::Stats() const {
    return impl_->totals;
}

std::size_t EnetHost::ConnectedPeers() const {
    return impl_->connected;
}

std::size_t EnetHost::HalfOpenPeers() const {
    const Impl& I = *impl_;
    if (!I.host) return 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < I.host->peerCount; ++i) n += HalfOpen(I.host->peers[i]) ? 1 : 0;
    return n;
}

}  // namespace hw
