#pragma once
// A relay served from a thread of the game's own process, for a player whose configured relay is
// this machine and holds no relay: the same session logic and ENet host as hoopwire-relay. It
// serves until it is destroyed (the game keeps it for the life of the process).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/net/NetSchema.h"
#include "relay/EnetHost.h"
#include "relay/SessionServer.h"

namespace hw {

// Whether `host` names this machine: "localhost", a loopback address, this host's name, or an
// address of one of its interfaces. Names are compared as written, not resolved.
bool IsThisMachine(std::string_view host);

class LocalRelay {
public:
    // Listens on `port` of the loopback, or of every interface when `localNetwork`. Null with the
    // reason when the port cannot be had (a relay or something else already holds it).
    static std::unique_ptr<LocalRelay> Start(std::shared_ptr<const NetSchema> schema, std::uint16_t port,
                                             bool localNetwork, std::string* error);
    ~LocalRelay();
    LocalRelay(const LocalRelay&) = delete;
    LocalRelay& operator=(const LocalRelay&) = delete;

    std::uint16_t Port() const { return port_; }
    bool localNetwork() const { return localNetwork_; }
    // The address a client of this process connects to.
    std::string ClientAddress() const { return "127.0.0.1:" + std::to_string(port_); }
    std::size_t ConnectedPeers() const { return peers_.load(); }

private:
    LocalRelay(std::shared_ptr<const NetSchema> schema, bool localNetwork);
    void Serve();

    SessionServer server_;
    std::unique_ptr<EnetHost> host_;
    std::uint16_t port_ = 0;
    bool localNetwork_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> peers_{0};
    std::thread thread_;
};

}  // namespace hw
