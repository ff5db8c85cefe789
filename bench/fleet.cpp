// Joins across a fleet of relays on a Redis directory, beside the same load on one standalone
// relay. Relays run on threads of this process over real ENet on loopback; the directory is a
// redis-server this bench starts on a free port. Clients are headless protocol clients, each with
// its own ENet link: every room's players type its code at relays picked in turn, so most of them
// meet the room on another relay and follow the redirect; then as many clients use fill-room.
//
//   bench_fleet [--rooms 60] [--players 4] [--relays 3]
//
// Prints per run: joins per second (first connect to last seat), the share of joins answered with
// a redirect, directory round trips per seated join (heartbeats included), and rooms made.
// Every client comes from 127.0.0.1, so the per-address limits are lifted for both runs.
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "netdecl/GameDecl.h"
#include "platform/net/ITransport.h"
#include "platform/net/Protocol.h"
#include "relay/EnetHost.h"
#include "relay/SessionServer.h"
#include "relay/fleet/RedisDirectory.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Binds to port 0 so that the system picks a free port, reads the choice back and closes the
// socket, leaving the port for the caller to bind. `type` must match the later use: stream for
// Redis, datagram for ENet, which runs over UDP. Returns 0 when binding or reading back fails.
int FreePort(int type) {
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// Owns the redis-server child process from Start to destruction. main declares it ahead of the
// relays, so it outlives them.
struct Redis {
    int port = FreePort(SOCK_STREAM);
    pid_t pid = -1;
    bool Start() {
        std::vector<std::string> args{"redis-server", "--port", std::to_string(port), "--bind", "127.0.0.1",
                                      "--save",       "",       "--appendonly",       "no"};
        std::vector<char*> argv;
        // These pointers lead into the strings of `args`, which must stay unchanged until the
        // spawn; the null pointer added afterwards ends the list.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Keeps the server's log out of the results on stdout.
        posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const bool ok = posix_spawnp(&pid, "redis-server", &fa, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&fa);
        if (!ok) return false;
        // Ready once a directory call gets through.
        hw::RedisDirectoryOptions o;
        o.server = {"127.0.0.1", port};
        o.retryInterval = 0;
        hw::RedisDirectory probe(o);
        // Up to 500 tries with 10 ms between them, so a server that never answers costs at least 5
        // seconds. The destructor still stops the child after a failure.
        for (int i = 0; i < 500; ++i) {
            if (probe.Heartbeat("127.0.0.1:1", {})) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    ~Redis() {
        // pid stays -1 when Start was never called, and kill with -1 would signal every process
        // this user may signal.
        if (pid > 0) {
            kill(pid, SIGTERM);
            // Waits for the exit, so no zombie process is left behind.
            waitpid(pid, nullptr, 0);
        }
    }
};

hw::SessionServerConfig Unlimited() {
    hw::SessionServerConfig c;
    c.joinBurst = c.joinsPerSecond = 1e9;
    c.missBurst = c.missesPerSecond = c.sharedMissBurst = c.sharedMissesPerSecond = 1e9;
    c.sessionCreateBurst = c.sessionCreatesPerSecond = 1e9;
    // Has to cover all clients of a run on a single relay; the defaults make 60 * 4 = 240.
    c.maxConnectionsPerAddress = c.maxPendingPerAddress = c.maxPending = c.maxSessionsPerAddress = 4096;
    c.joinTimeout = 30;
    return c;
}

// A relay on a thread of its own.
struct Relay {
    // Declared before `host`, which is built on it, so that the host is destroyed first.
    std::unique_ptr<hw::SessionServer> server;
    std::unique_ptr<hw::EnetHost> host;
    std::thread thread;
    std::atomic<bool> stop{false};
    int port = 0;

    // An empty `redisUrl` makes a standalone relay, with neither directory nor public address. The
    // thread doesn't start here, which lets main check the host for errors first.
    Relay(int p, const std::string& redisUrl) : port(p) {
        hw::SessionServerConfig cfg = Unlimited();
        if (!redisUrl.empty()) {
            hw::RedisDirectoryOptions d;
            d.server = *hw::ParseRedisUrl(redisUrl);
            cfg.directory = std::make_shared<hw::RedisDirectory>(d);
            cfg.publicAddress = "127.0.0.1:" + std::to_string(port);
        }
        server = std::make_unique<hw::SessionServer>(hw::GameSchema(), cfg);
        server->GetLog().SetEchoLevel(hw::LogLevel::Warning);
        const auto start = Clock::now();
        hw::EnetHostOptions o;
        o.port = static_cast<std::uint16_t>(port);
        o.maxPeersPerAddress = 4095;
        o.maxHalfOpenPerAddress = 1024;
        // The host's clock counts seconds from this relay's construction, on a steady clock that
        // system time changes don't move.
        host = std::make_unique<hw::EnetHost>(*server, o, [start] {
            return std::chrono::duration<double>(Clock::now() - start).count();
        });
    }
    void Run() {
        thread = std::thread([this] {
            while (!stop) host->Service(1);
        });
    }
    ~Relay() {
        // The flag has to be set before the join, or the loop in Run would never end. A relay that
        // was never run has no thread to join.
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

// `sent` belongs to the current link and is reset when a redirect replaces it. `seated` or
// `failed` ends the client's part in the run; `redirected` limits it to following one redirect.
struct Client {
    std::unique_ptr<hw::ITransport> link;
    hw::JoinRequest join;
    bool sent = false, seated = false, failed = false, redirected = false;
    std::string room;
};

struct Result {
    double seconds = 0;
    std::size_t seated = 0, failed = 0;
    std::uint64_t redirects = 0, roundTrips = 0, rooms = 0;
};

// Every client joins; relays are picked in turn for each client, so a room's players are spread.
Result RunJoins(std::vector<std::unique_ptr<Relay>>& relays, std::vector<hw::JoinRequest> joins) {
    // The relays' counters keep growing over their lifetime, and both loads run on the same
    // relays, so the values from before are taken here and subtracted at the end.
    const auto before = [&] {
        std::uint64_t rt = 0, redirects = 0;
        for (auto& r : relays) {
            rt += r->server->Fleet().roundTrips;
            redirects += r->server->Fleet().redirects;
        }
        return std::pair(rt, redirects);
    }();
    std::vector<Client> clients(joins.size());
    const auto start = Clock::now();
    for (std::size_t i = 0; i < joins.size(); ++i) {
        clients[i].link = hw::CreateEnetTransport();
        // With 3 relays and 4 players, the first room's clients connect to relays 0, 1, 2 and 0.
        clients[i].link->Connect("127.0.0.1:" + std::to_string(relays[i % relays.size()]->port));
        clients[i].join = joins[i];
    }
    std::size_t done = 0;
    hw::ReceivedPacket p;
    std::vector<hw::Message> messages;
    // One thread polls every client in turn. After 60 seconds the loop gives up, so a client that
    // never gets an answer can't hang the run.
    while (done < clients.size() && Clock::now() - start < std::chrono::seconds(60)) {
        for (Client& c : clients) {
            if (c.seated || c.failed) continue;
            c.link->Service();
            if (c.link->State() == hw::TransportState::Disconnected) {
                c.failed = true;
                ++done;
                continue;
            }
            if (c.link->State() == hw::TransportState::Connected && !c.sent) {
                c.link->Send(hw::Channel::Reliable, hw::EncodeMessage(c.join));
                // Servicing again right away lets the queued join leave in this pass rather than
                // the next.
                c.link->Service();
                c.sent = true;
            }
            while (c.link->Receive(p)) {
                if (!hw::DecodePacket(p.bytes, messages)) continue;
                for (auto& m : messages) {
                    if (auto* r = std::get_if<hw::JoinResult>(&m)) {
                        (r->result == hw::ShutdownReason::Ok ? c.seated : c.failed) = true;
                        c.room = r->sessionName;
                        ++done;
                    } else if (auto* to = std::get_if<hw::JoinRedirect>(&m); to && !c.redirected) {
                        // Set before reconnecting, so a second redirect is ignored; such a client
                        // then waits for a result, a disconnect or the time limit.
                        c.redirected = true;
                        c.link->Disconnect();
                        c.link = hw::CreateEnetTransport();
                        c.link->Connect(to->address);
                        c.join.redirected = true;  // as the game's runner does
                        // A join by code now asks for the room the redirect names, and only to
                        // join it. A fill-room request keeps its mode and leaves the choice of
                        // room to the new relay.
                        if (c.join.mode != hw::MatchmakingMode::FillRoom) {
                            c.join.sessionName = to->sessionName;
                            c.join.mode = hw::MatchmakingMode::JoinOnly;
                        }
                        // The new link hasn't carried the request yet, so the join goes out again
                        // once it is connected.
                        c.sent = false;
                    }
                }
                if (c.seated || c.failed) break;
            }
        }
    }
    Result r;
    // Taken before the disconnects below, so closing the links isn't part of the measured time.
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<std::string> rooms;
    for (const Client& c : clients) {
        r.seated += c.seated ? 1 : 0;
        // Counts clients still waiting at the time limit as failed too, so seated and failed add
        // up to all clients.
        r.failed += c.seated ? 0 : 1;
        if (c.seated) rooms.push_back(c.room);
    }
    std::sort(rooms.begin(), rooms.end());
    // unique drops only neighbouring duplicates, hence the sort. Seats in "a", "b", "a" become
    // "a", "a", "b" and count as 2 rooms.
    r.rooms = static_cast<std::uint64_t>(std::unique(rooms.begin(), rooms.end()) - rooms.begin());
    for (auto& relay : relays) {
        r.roundTrips += relay->server->Fleet().roundTrips;
        r.redirects += relay->server->Fleet().redirects;
    }
    r.roundTrips -= before.first;
    r.redirects -= before.second;
    for (Client& c : clients) c.link->Disconnect();
    return r;
}

// Redirects are measured against all joins, round trips against seated ones: 160 redirects in 240
// joins print as 66.7 %. Either share prints 0 when its divisor is 0.
void Print(const char* setup, const char* load, const Result& r, std::size_t joins) {
    std::printf("%-22s %-10s %7.1f joins/s  %5.1f%% redirected  %5.2f directory round trips/join  %3llu rooms  "
                "%zu seated, %zu failed of %zu\n",
                setup, load, static_cast<double>(r.seated) / r.seconds,
                joins ? 100.0 * static_cast<double>(r.redirects) / static_cast<double>(joins) : 0.0,
                r.seated ? static_cast<double>(r.roundTrips) / static_cast<double>(r.seated) : 0.0,
                static_cast<unsigned long long>(r.rooms), r.seated, r.failed, joins);
}

}  // namespace

int main(int argc, char** argv) {
    int rooms = 60, players = 4, relayCount = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const int value = std::atoi(argv[i + 1]);
        // atoi returns 0 for text that isn't a number, so this refuses that as well as zero and
        // negatives.
        if (value < 1) {
            std::fprintf(stderr, "bench_fleet: %s wants a positive number\n", argv[i]);
            return 2;
        }
        if (flag == "--rooms") rooms = value;
        else if (flag == "--players") players = value;
        else if (flag == "--relays") relayCount = value;
        else {
            std::fprintf(stderr, "bench_fleet: unknown flag %s\n", argv[i]);
            return 2;
        }
    }
    Redis redis;
    if (!redis.Start()) {
        std::fprintf(stderr, "bench_fleet: redis-server did not start (is it installed?)\n");
        return 1;
    }
    const std::string url = "redis://127.0.0.1:" + std::to_string(redis.port);

    std::vector<hw::JoinRequest> byCode, fill;
    // A room's players stand next to each other in the list, which is what lets RunJoins spread
    // them over the relays by index.
    for (int room = 0; room < rooms; ++room)
        for (int p = 0; p < players; ++p) {
            hw::JoinRequest j;
            j.sessionName = "room" + std::to_string(room);
            j.maxPlayers = static_cast<std::uint8_t>(players);
            byCode.push_back(j);
            hw::JoinRequest f;
            f.mode = hw::MatchmakingMode::FillRoom;
            f.maxPlayers = static_cast<std::uint8_t>(players);
            f.appVersion = "fill";
            fill.push_back(f);
        }
    std::printf("%d rooms of %d players: %zu joins by code, then %zu by fill-room\n", rooms, players, byCode.size(),
                fill.size());
    // Each setup gets new relays, stopped at the end of its pass, so the standalone run starts
    // with no rooms or counts from the fleet.
    for (const bool fleet : {true, false}) {
        std::vector<std::unique_ptr<Relay>> relays;
        const int n = fleet ? relayCount : 1;
        for (int i = 0; i < n; ++i) relays.push_back(std::make_unique<Relay>(FreePort(SOCK_DGRAM), fleet ? url : ""));
        for (auto& r : relays) {
            // Checked before the thread starts; returning here still stops the relays already
            // running, and then Redis.
            if (!r->host->Ok()) {
                std::fprintf(stderr, "bench_fleet: %s\n", r->host->Error().c_str());
                return 1;
            }
            r->Run();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // first heartbeats
        const std::string setup = fleet ? std::to_string(n) + " relays + directory" : "1 standalone relay";
        Print(setup.c_str(), "by code", RunJoins(relays, byCode), byCode.size());
        Print(setup.c_str(), "fill-room", RunJoins(relays, fill), fill.size());
    }
    return 0;
}
