#pragma once
// The client side of a link to the relay: ENet to a hoopwire-relay process, or the in-process relay
// of tests and single-machine play. Channel 0 is reliable and ordered, channel 1 unreliable and
// sequenced. Nothing here blocks; the runner services it once per network phase.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/NetTypes.h"

namespace hw {

enum class TransportState : std::uint8_t { Idle, Connecting, Connected, Disconnected };

struct ReceivedPacket {
    Channel channel = Channel::Reliable;
    std::vector<std::uint8_t> bytes;
};

struct TransportStats {
    std::uint64_t bytesSent = 0;  // datagram bytes where the transport knows them, else payload bytes
    std::uint64_t bytesReceived = 0;
    std::uint64_t packetsSent = 0;
    std::uint64_t packetsReceived = 0;
};

class ITransport {
public:
    virtual ~ITransport() = default;
    // "host:port" for ENet; the in-process transport ignores it.
    virtual void Connect(std::string_view address) = 0;
    virtual void Send(Channel channel, std::span<const std::uint8_t> bytes) = 0;
    // Moves packets in and out; call before reading and after sending.
    virtual void Service() = 0;
    virtual bool Receive(ReceivedPacket& out) = 0;
    virtual TransportState State() const = 0;
    // Why the link went down: ConnectionRefused, ConnectionTimeout or ConnectionLost; Ok if it
    // was closed from this side.
    virtual ShutdownReason DisconnectReason() const = 0;
    virtual void Disconnect() = 0;
    virtual TransportStats Stats() const = 0;
};

// ENet to a relay process (see EnetTransport.cpp).
std::unique_ptr<ITransport> CreateEnetTransport();

}  // namespace hw
