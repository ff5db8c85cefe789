#pragma once
// The session logic hosted in this process, with simulated links: per-link latency, jitter and
// loss drawn from a seed, on a clock the caller advances. The reliable channel never loses or
// reorders; the unreliable one may drop, and drops packets older than one already delivered
// (sequenced, as ENet's channel 1). Used by tests and by single-machine play.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/ITransport.h"
#include "relay/SessionServer.h"

namespace hw {

struct LinkConditions {
    double latency = 0.0;  // one way, seconds
    double jitter = 0.0;   // extra delay drawn uniformly from [0, jitter], seconds
    double loss = 0.0;     // chance that an unreliable packet is lost, 0..1
};

struct LinkSettings {
    LinkConditions up;     // client to relay
    LinkConditions down;   // relay to client
    bool severed = false;  // nothing gets through either way (a pulled cable)
    static LinkSettings Symmetric(LinkConditions c) { return {c, c, false}; }
};

// Traffic of one link, as ENet and UDP/IP would put it on the wire.
struct LinkTraffic {
    std::uint64_t payloadUp = 0, payloadDown = 0;
    std::uint64_t wireUp = 0, wireDown = 0;  // with modelled ENet and UDP/IP headers
    std::uint64_t packetsUp = 0, packetsDown = 0;
    std::uint64_t lostUp = 0, lostDown = 0;
};

class InProcessHost {
public:
    // Header bytes per datagram: UDP/IP (28), ENet's protocol header (4) and command (reliable 6,
    // unreliable 8); ENet's acknowledgements and pings are not modelled.
    static constexpr int kUdpIpOverhead = 28;
    static constexpr int kEnetReliableOverhead = 4 + 6;
    static constexpr int kEnetUnreliableOverhead = 4 + 8;

    InProcessHost(std::shared_ptr<const NetSchema> schema, SessionServerConfig config = {},
                  std::uint64_t seed = 1);
    ~InProcessHost();
    InProcessHost(const InProcessHost&) = delete;
    InProcessHost& operator=(const InProcessHost&) = delete;

    // A transport whose Connect reaches this relay through a link with these conditions; `id`
    // receives the link's number. An empty address gets one of its own (10.0.x.y).
    std::unique_ptr<ITransport> CreateTransport(LinkSettings link = {}, std::string address = "",
                                                ClientId* id = nullptr);
    // Delivers what is due by `now`, runs the session logic and routes its outbox.
    void Update(double now);
    double Now() const;

    // Links are numbered by creation from 1; the relay's client id of a connected link is the same.
    void SetLink(ClientId link, LinkSettings settings);
    LinkTraffic Traffic(ClientId link) const;
    // No new connection is answered while offline (connects time out on the client).
    void SetOffline(bool offline);

    SessionServer& Server();

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace hw
