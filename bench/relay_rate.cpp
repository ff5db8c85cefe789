// Relay forwarding rate on one core: the relay (session logic over ENet) runs on one thread while
// busy load threads play rooms of 8 clients at 60 Hz (join, spawn a character, upload its moving state
// every tick delta-coded against what the relay acknowledged, answer pings, acknowledge bundles).
// Beside it, in the same run: a bare UDP fan-out loop (one datagram in, 7 copies out) on one
// thread with senders and busy receivers on others. Both are reported as datagrams in and out
// per second of wall time and per second of the forwarding thread's own CPU time, with the
// kernel's share of that time. Each round measures the bare loop just before and just after the
// relay and compares the relay with their mean, so a machine that gets busier or quieter during
// the round weighs on both alike; the summary is the median of the rounds' ratios.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BenchScene.h"
#include "platform/net/DeltaChannel.h"
#include "platform/net/Protocol.h"
#include "relay/EnetHost.h"

using namespace hw;
using Clock = std::chrono::steady_clock;

namespace {

// The calling thread's CPU time: in all, and in the kernel.
struct CpuTime {
    double total = 0, kernel = 0;
    static CpuTime Now() {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        const auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
        return {secs(u.ru_utime) + secs(u.ru_stime), secs(u.ru_stime)};
    }
    CpuTime operator-(const CpuTime& o) const { return {total - o.total, kernel - o.kernel}; }
};

double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Rate {
    double in = 0, out = 0, wall = 0;
    CpuTime cpu;
    double PerCpuSecond() const { return (in + out) / cpu.total; }
    void Print(const char* what) const {
        std::printf(
            "  %-24s in %7.0f/s  out %7.0f/s  total %7.0f/s wall | %7.0f/s per CPU second (%3.0f%% busy, "
            "%2.0f%% of it in the kernel)\n",
            what, in / wall, out / wall, (in + out) / wall, PerCpuSecond(), 100.0 * cpu.total / wall,
            100.0 * cpu.kernel / cpu.total);
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// ----------------------------------------------------------------------------- load clients
class LoadPeer {
public:
    LoadPeer(ENetPeer* peer, int room) : peer_(peer), room_(room) {}

    void OnConnect() {
        JoinRequest j;
        j.sessionName = "room" + std::to_string(room_);
        j.appVersion = "bench";
        Send(Channel::Reliable, j);
    }

    void OnPacket(std::span<const std::uint8_t> bytes) {
        if (!DecodePacket(bytes, messages_)) return;
        for (auto& m : messages_) {
            if (auto* r = std::get_if<JoinResult>(&m); r && r->result == ShutdownReason::Ok)
                Joined(r->player);
            if (auto* p = std::get_if<Ping>(&m)) Send(Channel::Unreliable, Pong{p->token});
            if (auto* b = std::get_if<StateBundle>(&m)) {
                if (b->hasAck) uploads_.OnAck(b->ack);
                if (!b->records.empty()) {
                    ackPending_ = true;
                    ack_ = b->seq;
                }
            }
        }
    }

    // One tick: the character runs on; its state goes up against the acknowledged baseline.
    void Tick() {
        if (!spawned_) return;
        phase_ += 7.0f / 8.0f / 60.0f;
        state_.SetPosition(Vec3(std::cos(phase_), 0, std::sin(phase_)) * 8.0f);
        state_.SetYaw(-glm::degrees(phase_));
        if (++ticks_ % 30 == 0) state_.words[33] = static_cast<std::uint32_t>(ticks_ / 30 % 80);
        std::vector<std::uint8_t> records;
        uploads_.Begin(++seq_);
        {
            RecordWriter w(records);
            uploads_.Write(w, id_.raw, state_, kMaxStateBytes);
            w.Finish();
        }
        const bool has = uploads_.End();
        Send(Channel::Unreliable, StateUpload{static_cast<std::uint16_t>(seq_), ackPending_, ack_,
                                              has ? records : std::vector<std::uint8_t>{}});
        ackPending_ = false;
    }

private:
    void Joined(PlayerRef player) {
        id_ = NetworkId::Spawned(player, 1);
        state_.layout = {true, RotationSync::Yaw, false};
        state_.words.assign(35, 0);
        state_.words[0] = player.raw % 2 + 1;
        phase_ = static_cast<float>(player.raw);
        Send(Channel::Reliable, SpawnRequest{id_, 0, player, state_});
        spawned_ = true;
    }
    void Send(Channel ch, const Message& m) {
        const auto bytes = EncodeMessage(m);
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(),
                                           ch == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (enet_peer_send(peer_, static_cast<enet_uint8>(ch), p) != 0) enet_packet_destroy(p);
    }

    ENetPeer* peer_;
    int room_;
    std::vector<Message> messages_;
    bool spawned_ = false;
    NetworkId id_;
    ObjectSnapshot state_;
    DeltaSender uploads_;
    std::uint32_t seq_ = 0;
    bool ackPending_ = false;
    std::uint16_t ack_ = 0;
    float phase_ = 0;
    std::uint64_t ticks_ = 0;
};

void RunLoad(std::uint16_t port, int firstRoom, int rooms, const std::atomic<bool>& stop) {
    const int peers = rooms * 8;
    ENetHost* host = enet_host_create(nullptr, static_cast<std::size_t>(peers), 2, 0, 0);
    ENetAddress a{};
    enet_address_set_host(&a, "127.0.0.1");
    a.port = port;
    std::vector<std::unique_ptr<LoadPeer>> load;
    const auto t0 = Clock::now();
    double nextTick = 0;
    while (!stop.load()) {
        // Connect in waves (a room every 20 ms), as players arrive, not all in one burst.
        while (static_cast<int>(load.size()) < peers &&
               Since(t0) * 50.0 * 8 >= static_cast<double>(load.size())) {
            ENetPeer* p = enet_host_connect(host, &a, 2, 0);
            if (!p) break;
            load.push_back(std::make_unique<LoadPeer>(p, firstRoom + static_cast<int>(load.size()) / 8));
            p->data = load.back().get();
        }
        ENetEvent ev;
        int r = enet_host_service(host, &ev, 0);  // busy, as the bare loop's receivers: no wake-ups
        while (r > 0) {
            auto* lp = static_cast<LoadPeer*>(ev.peer->data);
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                enet_peer_throttle_configure(ev.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, 0, 0);
                lp->OnConnect();
            }
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                lp->OnPacket({ev.packet->data, ev.packet->dataLength});
                enet_packet_destroy(ev.packet);
            }
            r = enet_host_check_events(host, &ev);
        }
        if (Since(t0) >= nextTick) {
            nextTick += 1.0 / 60.0;
            for (auto& lp : load) lp->Tick();
            enet_host_flush(host);
        }
    }
    enet_host_destroy(host);
}

Rate MeasureRelay(int rooms, int loadThreads, std::size_t peerSlots, double warmUp, double measure) {
    SessionServerConfig cfg;
    // Every client of the benchmark comes from 127.0.0.1: lift the per-address limits, or all but a
    // handful are refused and the figure measures an empty relay.
    cfg.maxConnectionsPerAddress = 8192;
    cfg.maxPendingPerAddress = 8192;
    cfg.maxPending = 8192;
    cfg.maxSessionsPerAddress = 8192;
    cfg.joinBurst = 1e9;
    cfg.sessionCreateBurst = 1e9;
    cfg.missBurst = 1e9;
    SessionServer server(bench::BenchSchema(), cfg);
    server.GetLog().SetEchoLevel(std::getenv("RELAY_LOG") ? LogLevel::Info : LogLevel::Off);
    const auto t0 = Clock::now();
    EnetHost host(server, {"127.0.0.1", 0, peerSlots, peerSlots}, [t0] { return Since(t0); });
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    const int perThread = rooms / loadThreads;
    for (int i = 0; i < loadThreads; ++i)
        load.emplace_back(RunLoad, host.Port(), i * perThread, perThread, std::cref(stop));

    Rate rate;
    WireStats before{};
    CpuTime cpu0;
    bool measuring = false;
    while (Since(t0) < warmUp + measure) {
        host.Service(1);
        if (!measuring && Since(t0) >= warmUp) {
            measuring = true;
            before = host.Stats();
            cpu0 = CpuTime::Now();
        }
    }
    const WireStats after = host.Stats();
    rate.cpu = CpuTime::Now() - cpu0;
    rate.wall = measure;
    rate.in = static_cast<double>(after.datagramsReceived - before.datagramsReceived);
    rate.out = static_cast<double>(after.datagramsSent - before.datagramsSent);
    std::size_t joined = 0;
    for (const auto& session : server.Sessions()) joined += session.players.size();
    // The load threads share the machine with everything else on it: say when they fell behind.
    std::printf(
        "  %zu sessions, %zu of %d clients in them, %.0f datagrams in a second per client (uploads alone "
        "are 60 when the load keeps up); %.0f bytes a datagram in, %.0f out\n",
        server.SessionCount(), joined, perThread * loadThreads * 8,
        joined ? rate.in / measure / static_cast<double>(joined) : 0.0,
        static_cast<double>(after.bytesReceived - before.bytesReceived) / std::max(1.0, rate.in),
        static_cast<double>(after.bytesSent - before.bytesSent) / std::max(1.0, rate.out));
    const std::size_t expected = static_cast<std::size_t>(perThread * loadThreads * 8);
    if (joined * 10 < expected * 9)
        std::printf("  only %zu of %zu clients joined: the relay was not under the full load\n", joined,
                    expected);
    stop = true;
    for (auto& t : load) t.join();
    return rate;
}

// -------------------------------------------------------------------------- bare UDP fan-out
int UdpSocket(sockaddr_in& bound) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int big = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    timeval tv{0, 50000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    bound = {};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound);
    socklen_t len = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    return fd;
}

Rate MeasureBareLoop(double warmUp, double measure) {
    sockaddr_in loopAddr{};
    const int loopFd = UdpSocket(loopAddr);
    std::vector<sockaddr_in> sinkAddr(7);
    std::vector<int> sinks;
    for (auto& s : sinkAddr) sinks.push_back(UdpSocket(s));
    std::atomic<bool> stop{false};
    std::vector<std::thread> helpers;
    for (int i = 0; i < 2; ++i)
        helpers.emplace_back([&] {  // senders: 100-byte datagrams, as fast as they go
            sockaddr_in self{};
            const int fd = UdpSocket(self);
            char buf[100] = {};
            while (!stop.load())
                sendto(fd, buf, sizeof buf, 0, reinterpret_cast<const sockaddr*>(&loopAddr), sizeof loopAddr);
            close(fd);
        });
    helpers.emplace_back([&] {  // busy receivers drain the seven sinks
        char buf[256];
        while (!stop.load())
            for (int fd : sinks) recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    });
    Rate rate;
    const auto t0 = Clock::now();
    CpuTime cpu0;
    bool measuring = false;
    char buf[256];
    while (Since(t0) < warmUp + measure) {
        const ssize_t n = recv(loopFd, buf, sizeof buf, 0);
        if (n <= 0) continue;
        if (!measuring && Since(t0) >= warmUp) {
            measuring = true;
            cpu0 = CpuTime::Now();
        }
        for (auto& to : sinkAddr) {
            sendto(loopFd, buf, static_cast<std::size_t>(n), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to);
            if (measuring) rate.out += 1;
        }
        if (measuring) rate.in += 1;
    }
    rate.cpu = CpuTime::Now() - cpu0;
    rate.wall = measure;
    stop = true;
    for (auto& t : helpers) t.join();
    close(loopFd);
    for (int fd : sinks) close(fd);
    return rate;
}

}  // namespace

// bench_relay_rate [ROOMS] [relay|bare|both] [ROUNDS] [PEER_SLOTS]
// PEER_SLOTS is the relay's ENet peer limit: by default just above the clients; the relay
// program's own default is 4095.
int main(int argc, char** argv) {
    const int rooms = argc > 1 ? std::atoi(argv[1]) : 120;
    const std::string which = argc > 2 ? argv[2] : "both";
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
    const long slots = argc > 4 ? std::atol(argv[4]) : rooms * 8L + 64;
    if (rooms < 8 || rounds < 1 || (which != "relay" && which != "bare" && which != "both") ||
        slots < rooms * 8L || slots > 4095) {
        std::fprintf(stderr,
                     "usage: bench_relay_rate [ROOMS >= 8] [relay|bare|both] [ROUNDS >= 1] "
                     "[PEER_SLOTS from 8 x ROOMS to 4095]\n");
        return 2;
    }
    const auto peerSlots = static_cast<std::size_t>(slots);
    enet_initialize();
    std::vector<double> ratios, relayRates, bareRates, relayKernel;
    const auto measureBare = [&] {
        std::printf(" bare UDP fan-out loop (1 in, 7 out, 100-byte datagrams), 2 senders, busy receivers:\n");
        const Rate bare = MeasureBareLoop(1.0, 3.0);
        bare.Print("bare loop");
        bareRates.push_back(bare.PerCpuSecond());
        return bare.PerCpuSecond();
    };
    for (int round = 1; round <= rounds; ++round) {
        std::printf("Round %d of %d\n", round, rounds);
        Rate relay;
        const double bareBefore = which == "both" ? measureBare() : 0.0;
        if (which != "bare") {
            std::printf(" relay with %d rooms of 8 clients at 60 Hz, 8 load threads, %zu peer slots:\n",
                        rooms, peerSlots);
            relay = MeasureRelay(rooms, 8, peerSlots, 6.0, 4.0);
            relay.Print("relay (ENet datagrams)");
            relayRates.push_back(relay.PerCpuSecond());
            relayKernel.push_back(100.0 * relay.cpu.kernel / relay.cpu.total);
        }
        const double bareAfter = which != "relay" ? measureBare() : 0.0;
        if (which == "both") {
            ratios.push_back(relay.PerCpuSecond() / ((bareBefore + bareAfter) / 2));
            std::printf(" ratio %.2f\n", ratios.back());
        }
        std::fflush(stdout);
    }
    std::printf("Medians of %d rounds, datagrams per CPU second of the forwarding thread:", rounds);
    if (!relayRates.empty())
        std::printf(" relay %.0f (%.0f%% in the kernel)", Median(relayRates), Median(relayKernel));
    if (!bareRates.empty()) std::printf(" bare loop %.0f", Median(bareRates));
    std::printf("\n");
    if (ratios.empty()) return 0;
    const double median = Median(ratios);
    std::printf("Relay / bare loop: median %.2f, rounds from %.2f to %.2f (target at least 0.50: %s)\n",
                median, *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), median >= 0.5 ? "met" : "NOT met");
    return 0;
}
