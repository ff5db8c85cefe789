/*
 * Carries UDP datagrams between local clients and the relay and harms them on the way. AddPath
 * opens two sockets per path, one the client sends to and one connected to the relay, and lists
 * the path under the mutex. A single thread in Run copies that list each round, polls the sockets,
 * decides for each datagram whether it is lost or when it is due, and sends what has come due from
 * a queue ordered by time. Paths are shared, so a closed one keeps its descriptors until the
 * thread and the queue let go of it.
 */
#include "ImpairProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <queue>
#include <random>

namespace hw::soak {

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool Share(double v) {
    return std::isfinite(v) && v >= 0 && v <= 1;
}

// The port stays 0, so the kernel picks a free one and getsockname reads it back into bound. The
// caller owns the returned descriptor. Non-blocking mode is what lets Run read until nothing is
// left.
int UdpSocket(const std::string& address, sockaddr_in& bound, std::string* error) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
        if (error) *error = address + " is not an IPv4 address";
        close(fd);
        return -1;
    }
    // Room for a burst while the loop is busy elsewhere.
    const int buffer = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (error) *error = "bind " + address + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    socklen_t len = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    return fd;
}

}  // namespace

std::string CheckImpairment(const Impairment& i) {
    if (!std::isfinite(i.delayMs) || i.delayMs < 0 || i.delayMs > 10000) return "the delay must be 0 to 10000 ms";
    // A jitter no larger than the delay keeps their sum from going below zero: 80 ms with 20 gives
    // 60 to 100.
    if (!std::isfinite(i.jitterMs) || i.jitterMs < 0 || i.jitterMs > i.delayMs)
        return "the jitter must be 0 to the delay";
    if (!Share(i.loss) || i.loss >= 1) return "the loss must be a share from 0 to below 1";
    if (!Share(i.duplicate)) return "the duplication must be a share from 0 to 1";
    if (!Share(i.reorder)) return "the reordering must be a share from 0 to 1";
    if (!std::isfinite(i.outageEvery) || i.outageEvery < 0) return "the time between outages must be 0 or more";
    if (!std::isfinite(i.outageSeconds) || i.outageSeconds < 0 || (i.outageEvery > 0 && i.outageSeconds <= 0))
        return "an outage needs a length above 0 s";
    return {};
}

// Once AddPath has listed a path, only the proxy's thread touches its generator, outage times and
// client address, so they need no lock; closed is atomic because ClosePath sets it from another
// thread.
struct ImpairProxy::Path {
    int clientFd = -1, relayFd = -1;
    std::uint16_t port = 0;
    sockaddr_in client{};
    bool hasClient = false;
    std::mt19937_64 random;
    double outageFrom = 0, outageUntil = 0;
    std::atomic<bool> closed{false};
    ~Path() {
        if (clientFd >= 0) close(clientFd);
        if (relayFd >= 0) close(relayFd);
    }
};

// With std::greater the queue has the earliest due time on top; packets due at the same instant
// leave in the order they were queued.
struct ImpairProxy::Flight {
    double due;
    std::uint64_t order;
    std::shared_ptr<Path> path;
    bool toRelay;
    std::vector<std::uint8_t> bytes;
    bool operator>(const Flight& o) const { return due != o.due ? due > o.due : order > o.order; }
};

ImpairProxy::ImpairProxy(const Impairment& impairment, std::uint64_t seed, std::uint16_t relayPort)
    : impairment_(impairment), seed_(seed), relayPort_(relayPort) {
    thread_ = std::thread([this] { Run(); });
}

// Run looks at the flag once a round and waits about 5 ms at most, so the join is short; packets
// still queued are discarded.
ImpairProxy::~ImpairProxy() {
    stop_ = true;
    thread_.join();
}

std::uint16_t ImpairProxy::AddPath(const std::string& source, std::string* error) {
    auto p = std::make_shared<Path>();
    sockaddr_in bound{};
    p->clientFd = UdpSocket("127.0.0.1", bound, error);
    if (p->clientFd < 0) return 0;
    p->port = ntohs(bound.sin_port);
    p->relayFd = UdpSocket(source, bound, error);
    if (p->relayFd < 0) return 0;
    sockaddr_in relay{};
    relay.sin_family = AF_INET;
    relay.sin_port = htons(relayPort_);
    relay.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Connecting a UDP socket sends nothing: it fixes where send goes and makes the kernel pass on
    // only datagrams from the relay's address.
    if (connect(p->relayFd, reinterpret_cast<sockaddr*>(&relay), sizeof relay) != 0) {
        if (error) *error = std::string("connect to the relay: ") + std::strerror(errno);
        return 0;
    }
    std::lock_guard lock(mutex_);
    // The multiplication keeps runs with neighbouring seeds apart: with a plain sum, seed 1 path 2
    // and seed 2 path 1 would both start from 3. Unsigned overflow merely wraps.
    p->random.seed(seed_ * 0x9E3779B97F4A7C15ull + ++pathsMade_);
    if (impairment_.outageEvery > 0) {
        std::exponential_distribution<double> gap(1.0 / impairment_.outageEvery);
        p->outageFrom = Now() + gap(p->random);
        p->outageUntil = p->outageFrom + impairment_.outageSeconds;
    }
    paths_.push_back(p);
    return p->port;
}

void ImpairProxy::ClosePath(std::uint16_t port) {
    std::lock_guard lock(mutex_);
    for (auto it = paths_.begin(); it != paths_.end(); ++it)
        if ((*it)->port == port) {
            (*it)->closed = true;
            paths_.erase(it);
            return;
        }
}

ImpairProxy::Counts ImpairProxy::counts() const {
    return {forwarded_.load(), lost_.load(), duplicated_.load(), reordered_.load(), outageLost_.load()};
}

void ImpairProxy::Run() {
    // The network must not be what a busy machine starves: ahead of the clients when it can be.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNetworkNice);
    std::priority_queue<Flight, std::vector<Flight>, std::greater<>> flights;
    std::uint64_t order = 0;
    std::vector<std::shared_ptr<Path>> paths;
    std::vector<pollfd> fds;
    std::array<std::uint8_t, 65536> buffer{};
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const Impairment& im = impairment_;

    // Decides what becomes of one packet: lost, or in flight once (or twice).
    auto take = [&](const std::shared_ptr<Path>& p, bool toRelay, const std::uint8_t* data, std::size_t size,
                    double now) {
        Path& path = *p;
        if (im.outageEvery > 0) {
            // Outages are rolled forward only when a packet arrives, so several may have passed
            // unseen. After one from 100 to 105 s, a packet at 200 s draws new gaps until an
            // outage ends after 200.
            while (now >= path.outageUntil) {
                std::exponential_distribution<double> gap(1.0 / im.outageEvery);
                path.outageFrom = path.outageUntil + gap(path.random);
                path.outageUntil = path.outageFrom + im.outageSeconds;
            }
            if (now >= path.outageFrom) {
                ++outageLost_;
                return;
            }
        }
        if (unit(path.random) < im.loss) {
            ++lost_;
            return;
        }
        const int copies = unit(path.random) < im.duplicate ? 2 : 1;
        if (copies == 2) ++duplicated_;
        for (int i = 0; i < copies; ++i) {
            // A draw of 0.25 with 80 ms and 20 ms of jitter gives 80 - 0.5 * 20 = 70 ms.
            double delay = im.delayMs + (unit(path.random) * 2 - 1) * im.jitterMs;
            if (unit(path.random) < im.reorder) {
                delay += std::max(1.0, im.delayMs) * unit(path.random);  // behind packets sent after it
                ++reordered_;
            }
            // The bytes are copied because the buffer is reused for the next datagram.
            flights.push(Flight{now + std::max(0.0, delay) / 1000.0, order++, p, toRelay,
                                std::vector<std::uint8_t>(data, data + size)});
        }
    };

    while (!stop_) {
        {
            // Working on a copy leaves the mutex free during the poll, and the copied pointers
            // keep the polled descriptors open even if ClosePath runs meanwhile.
            std::lock_guard lock(mutex_);
            paths = paths_;
        }
        fds.clear();
        for (const auto& p : paths) {
            fds.push_back(pollfd{p->clientFd, POLLIN, 0});
            fds.push_back(pollfd{p->relayFd, POLLIN, 0});
        }
        double now = Now();
        int waitMs = 5;
        // Rounded up so the thread does not wake just before a packet is due: 1.2 ms left becomes
        // 2. The cap of 5 lets new paths and the stop flag be noticed.
        if (!flights.empty())
            waitMs = std::clamp(static_cast<int>(std::ceil((flights.top().due - now) * 1000.0)), 0, 5);
        if (fds.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(waitMs, 1)));
        } else if (poll(fds.data(), fds.size(), waitMs) > 0) {
            now = Now();
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN)) continue;
                const auto& p = paths[i / 2];
                const bool fromClient = i % 2 == 0;
                for (;;) {
                    sockaddr_in from{};
                    socklen_t len = sizeof from;
                    const ssize_t n = recvfrom(fds[i].fd, buffer.data(), buffer.size(), 0,
                                               reinterpret_cast<sockaddr*>(&from), &len);
                    // Usually the socket is just drained. A datagram without content gives 0, not
                    // an error, and is carried like the others.
                    if (n < 0) break;
                    if (fromClient) {
                        p->client = from;  // the client's socket, learned from what it sends
                        p->hasClient = true;
                    }
                    take(p, fromClient, buffer.data(), static_cast<std::size_t>(n), now);
                }
            }
        }
        now = Now();
        while (!flights.empty() && flights.top().due <= now) {
            const Flight& f = flights.top();
            Path& p = *f.path;
            if (!p.closed) {
                if (f.toRelay)
                    send(p.relayFd, f.bytes.data(), f.bytes.size(), 0);
                else if (p.hasClient)
                    sendto(p.clientFd, f.bytes.data(), f.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&p.client),
                           sizeof p.client);
                ++forwarded_;
            }
            // Popped last, because f refers to the top element and p to the path it holds, which
            // may be freed with it.
            flights.pop();
        }
    }
}

}  // namespace hw::soak
