#pragma once
// The session logic served over ENet: channel 0 reliable and ordered, channel 1 unreliable and
// sequenced. Connections, packets and the time go in; the outbox goes out.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "relay/SessionServer.h"

namespace hw {

struct EnetHostOptions {
    std::string bind = "127.0.0.1";  // "0.0.0.0" listens on every interface
    std::uint16_t port = 7777;       // 0: the system picks one (see Port())
    std::size_t maxPeers = 4095;
    std::size_t maxPeersPerAddress = 64;
    // Connections whose handshake has not finished (the requester never answered, or its
    // address was forged): dropped after this long, and at most so many at once, overall and
    // from one address. A request beyond the overall cap takes the place of the oldest one, so a
    // flood cannot shut the door on an honest client; one beyond its address's cap is ignored.
    // The time is long enough for a handshake over a poor link (long round trips, a resend or two).
    double handshakeTimeout = 8.0;
    std::size_t maxHalfOpen = 1024;
    std::size_t maxHalfOpenPerAddress = 4;
};

// Datagrams as ENet counts them (UDP payload); add 28 bytes a datagram for UDP/IP headers.
struct WireStats {
    std::uint64_t bytesSent = 0, bytesReceived = 0;
    std::uint64_t datagramsSent = 0, datagramsReceived = 0;
};

class EnetHost {
public:
    static constexpr std::uint32_t kRefusedData = 1;  // passed with a refused connection

    // `clock` gives seconds on a steady clock; it is read once per event batch.
    EnetHost(SessionServer& server, EnetHostOptions options, std::function<double()> clock);
    ~EnetHost();
    EnetHost(const EnetHost&) = delete;
    EnetHost& operator=(const EnetHost&) = delete;

    bool Ok() const;
    const std::string& Error() const;
    std::uint16_t Port() const;

    // Waits up to timeoutMs for traffic, hands every event to the session logic, runs its update
    // and sends what it produced.
    void Service(int timeoutMs);
    WireStats Stats() const;
    std::size_t ConnectedPeers() const;
    // Peer slots held by handshakes that have not finished.
    std::size_t HalfOpenPeers() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace hw
