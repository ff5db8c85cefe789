#pragma once
// A UDP proxy on the loopback that makes a path as bad as a poor mobile link: delay with jitter,
// loss, duplication, reordering and outages, each drawn from a seeded generator per path. One path
// per client process: the client sends to the path's port, and the relay sees the client at the
// path's own loopback address, so per-address limits treat every client as the person it stands for.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hw::soak {

// Niceness of the proxy's thread and of the relay (taken when allowed): the soak measures the
// game over a bad network, not the network's own share of a loaded machine.
constexpr int kNetworkNice = -10;

struct Impairment {
    double delayMs = 0;     // added to each packet, each way
    double jitterMs = 0;    // +- around the delay, uniform
    double loss = 0;        // share of packets dropped, each way
    double duplicate = 0;   // share of packets sent twice (the copy with a delay of its own)
    double reorder = 0;     // share of packets held back a further delay, so later ones pass them
    double outageEvery = 0; // mean seconds between outages of a path (0: none)
    double outageSeconds = 0;
};

// Where a textual value would leave the path meaningless; empty when the values are usable.
std::string CheckImpairment(const Impairment& i);

class ImpairProxy {
public:
    struct Counts {
        std::uint64_t forwarded = 0, lost = 0, duplicated = 0, reordered = 0, outageLost = 0;
    };

    // Paths lead to the relay at 127.0.0.1:relayPort.
    ImpairProxy(const Impairment& impairment, std::uint64_t seed, std::uint16_t relayPort);
    ImpairProxy(const ImpairProxy&) = delete;
    ImpairProxy& operator=(const ImpairProxy&) = delete;
    ~ImpairProxy();

    // A new path whose relay side sends from `source` (a loopback address such as 127.1.0.5).
    // Returns the port on 127.0.0.1 the client sends to; 0 (and `error`) when a socket failed.
    std::uint16_t AddPath(const std::string& source, std::string* error);
    // Closes a path once its client is gone; packets still in flight on it are dropped.
    void ClosePath(std::uint16_t port);

    Counts counts() const;

private:
    struct Path;
    struct Flight;
    void Run();

    Impairment impairment_;
    std::uint64_t seed_;
    std::uint16_t relayPort_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Path>> paths_;
    std::uint64_t pathsMade_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> forwarded_{0}, lost_{0}, duplicated_{0}, reordered_{0}, outageLost_{0};
    std::thread thread_;
};

}  // namespace hw::soak
