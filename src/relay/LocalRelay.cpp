/*
 * Decides whether a host name means this computer, and runs a session relay on a background thread
 * of the calling process. Start builds the relay, opens the port and only then launches the
 * thread, which services the host until the destructor raises the stop flag and joins it. Once
 * launched, that thread alone drives the host; other threads follow it through the atomic peer
 * count.
 */
#include "relay/LocalRelay.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cctype>
#include <cstring>
#include <random>

namespace hw {

namespace {

// Compares ignoring case. The casts matter because std::tolower is undefined for negative char
// values.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The textual addresses of this host's interfaces.
bool IsInterfaceAddress(std::string_view host) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr) continue;
        char text[INET6_ADDRSTRLEN] = {};
        // inet_ntop writes no scope, so a host given as "fe80::1%eth0" does not match the text
        // "fe80::1".
        const int family = i->ifa_addr->sa_family;
        if (family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        else if (family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr, text, sizeof text);
        else
            continue;
        found = SameText(host, text);
    }
    freeifaddrs(list);
    return found;
}

}  // namespace

bool IsThisMachine(std::string_view host) {
    if (host.empty()) return false;
    if (SameText(host, "localhost") || host == "::1" || host.starts_with("127.")) return true;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) == 0 && SameText(host, name)) return true;
    return IsInterfaceAddress(host);
}

LocalRelay::LocalRelay(std::shared_ptr<const NetSchema> schema, bool localNetwork)
    : server_(std::move(schema),
              [] {
                  SessionServerConfig cfg;
                  // A fresh seed keeps the six-digit session names the server makes up from
                  // repeating the same sequence in each run.
                  cfg.seed = static_cast<std::uint32_t>(std::random_device{}());
                  return cfg;
              }()),
      localNetwork_(localNetwork) {}

std::unique_ptr<LocalRelay> LocalRelay::Start(std::shared_ptr<const NetSchema> schema, std::uint16_t port,
                                              bool localNetwork, std::string* error) {
    std::unique_ptr<LocalRelay> relay(new LocalRelay(std::move(schema), localNetwork));
    // The game's log carries what matters; the relay's own chatter stays quiet.
    relay->server_.GetLog().SetEchoLevel(LogLevel::Warning);
    const auto start = std::chrono::steady_clock::now();
    // Relay time is seconds since this start on a monotonic clock, so changes to the wall clock
    // cannot upset ticks and timeouts.
    auto clock = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    EnetHostOptions options;
    options.bind = localNetwork ? "0.0.0.0" : "127.0.0.1";
    options.port = port;
    relay->host_ = std::make_unique<EnetHost>(relay->server_, options, clock);
    // On failure no thread has started yet, so destroying the relay here has nothing to join.
    if (!relay->host_->Ok()) {
        if (error) *error = relay->host_->Error();
        return nullptr;
    }
    relay->port_ = relay->host_->Port();
    // The raw pointer stays valid when the unique_ptr moves, and the destructor joins before any
    // member goes away.
    relay->thread_ = std::thread([r = relay.get()] { r->Serve(); });
    return relay;
}

LocalRelay::~LocalRelay() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void LocalRelay::Serve() {
    while (!stop_) {
        host_->Service(5);  // wakes at once on traffic; 5 ms keeps ticks and pings on time
        peers_ = host_->ConnectedPeers();
    }
}

}  // namespace hw
