// ENet client link to a hoopwire-relay process.
#include <enet/enet.h>

#include <charconv>
#include <deque>

#include "platform/net/EnetLink.h"
#include "platform/net/ITransport.h"

namespace hw {
namespace {

constexpr std::size_t kChannels = 2;
// While connecting only: once connected the link's own rule holds (EnetLink.h).
constexpr enet_uint32 kTimeoutMinimumMs = 5000;
constexpr enet_uint32 kTimeoutMaximumMs = 10000;
constexpr enet_uint32 kRefusedData = 1;  // what the relay passes when it refuses a connection

// "host:port" or "host" (port 7777), with an IPv4 address or a host name; false on a bad port.
bool ParseAddress(std::string_view text, std::string& host, enet_uint16& port) {
    port = 7777;
    // Splits at the last colon: "relay:9000" gives "relay" and 9000. Without a colon rfind returns
    // npos, substr then takes the whole text and the port stays 7777.
    const auto colon = text.rfind(':');
    host = std::string(text.substr(0, colon));
    if (colon == std::string_view::npos) return !host.empty();
    const auto digits = text.substr(colon + 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The digits must run to the end of the text, so "relay:" and "relay:80x" fail, and the upper
    // bound keeps 65536 from wrapping to 0 in the 16-bit cast.
    if (ec != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 65535)
        return false;
    port = static_cast<enet_uint16>(value);
    return !host.empty();
}

// One object serves one link: the state never returns to Idle, so a new link needs a new
// transport. ENet events change the state only inside Service, and received packets wait in inbox_
// until Receive takes them.
class EnetTransport final : public ITransport {
public:
    ~EnetTransport() override {
        if (host_) {
            // enet_host_destroy drops its peers without telling the other side, so a live link is
            // closed explicitly first.
            if (peer_ && state_ == TransportState::Connected) {
                enet_peer_disconnect_now(peer_, 0);
                enet_host_flush(host_);
            }
            enet_host_destroy(host_);
        }
    }

    void Connect(std::string_view address) override {
        if (state_ != TransportState::Idle) return;
        std::string name;
        ENetAddress addr{};
        if (enet_initialize() != 0 || !ParseAddress(address, name, addr.port) ||
            enet_address_set_host(&addr, name.c_str()) != 0)
            return Fail(ShutdownReason::ConnectionRefused);
        host_ = enet_host_create(nullptr, 1, kChannels, 0, 0);
        if (!host_) return Fail(ShutdownReason::ConnectionRefused);
        peer_ = enet_host_connect(host_, &addr, kChannels, 0);
        if (!peer_) return Fail(ShutdownReason::ConnectionRefused);
        // A limit of 0 selects ENet's default resend limit; Handle replaces this whole rule on the
        // connect event.
        enet_peer_timeout(peer_, 0, kTimeoutMinimumMs, kTimeoutMaximumMs);
        state_ = TransportState::Connecting;
        enet_host_flush(host_);
    }

    void Send(Channel channel, std::span<const std::uint8_t> bytes) override {
        if (state_ != TransportState::Connected) return;
        const enet_uint32 flags = channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
        // ENet owns the packet only once enet_peer_send succeeds; after a failure it must be freed
        // here or it leaks.
        if (packet && enet_peer_send(peer_, static_cast<enet_uint8>(channel), packet) != 0)
            enet_packet_destroy(packet);
    }

    void Service() override {
        if (!host_ || state_ == TransportState::Disconnected) return;
        // Runs before enet_host_service, which is where ENet checks for overdue messages. A 200 ms
        // round trip with variance 25 gives a cap of 2 * (200 + 100) = 600 ms; results below 500
        // are raised to the floor.
        if (peer_) BoundResendWait(peer_);
        ENetEvent ev;
        while (host_ && enet_host_service(host_, &ev, 0) > 0) Handle(ev);
        if (host_) enet_host_flush(host_);
    }

    // Looks at the queue alone, not the state, so packets that arrived before the link ended can
    // still be read.
    bool Receive(ReceivedPacket& out) override {
        if (inbox_.empty()) return false;
        out = std::move(inbox_.front());
        inbox_.pop_front();
        return true;
    }

    TransportState State() const override { return state_; }
    ShutdownReason DisconnectReason() const override { return reason_; }

    // enet_peer_disconnect_now raises no local event, so the state is set here. peer_ stays set,
    // but the Disconnected state keeps Service, Send and the destructor from using it.
    void Disconnect() override {
        if (state_ == TransportState::Connected || state_ == TransportState::Connecting) {
            enet_peer_disconnect_now(peer_, 0);
            enet_host_flush(host_);
        }
        state_ = TransportState::Disconnected;
        reason_ = ShutdownReason::Ok;
    }

    // ENet bundles messages, so the packet counts are datagrams and need not match the number of
    // Send calls.
    TransportStats Stats() const override {
        if (!host_) return {};
        return {host_->totalSentData, host_->totalReceivedData, host_->totalSentPackets,
                host_->totalReceivedPackets};
    }

private:
    void Handle(const ENetEvent& ev) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                state_ = TransportState::Connected;
                ConfigureGameLink(peer_);
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                ReceivedPacket p;
                p.channel = ev.channelID == 0 ? Channel::Reliable : Channel::Unreliable;
                // A received packet belongs to the receiver: its bytes are copied out before it is
                // freed.
                p.bytes.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
                inbox_.push_back(std::move(p));
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT:
                // Tests the old state, so state_ may change only afterwards. While connecting,
                // data other than kRefusedData, such as the 0 of ENet's own timeout, counts as a
                // timeout.
                if (state_ == TransportState::Connecting)
                    reason_ = ev.data == kRefusedData ? ShutdownReason::ConnectionRefused
                                                      : ShutdownReason::ConnectionTimeout;
                else
                    reason_ = ShutdownReason::ConnectionLost;
                state_ = TransportState::Disconnected;
                peer_ = nullptr;
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }

    void Fail(ShutdownReason reason) {
        state_ = TransportState::Disconnected;
        reason_ = reason;
    }

    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    TransportState state_ = TransportState::Idle;
    ShutdownReason reason_ = ShutdownReason::Ok;
    std::deque<ReceivedPacket> inbox_;
};

}  // namespace

std::unique_ptr<ITransport> CreateEnetTransport() {
    return std::make_unique<EnetTransport>();
}

}  // namespace hw
