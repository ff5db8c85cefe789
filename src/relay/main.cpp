// hoopwire-relay: serves sessions over ENet until SIGINT or SIGTERM, with a status line a minute.
#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>

#include <fmt/format.h>

#include "hoopwire/Version.h"
#include "relay/EnetHost.h"
#include "relay/SessionServer.h"
#include "relay/fleet/RedisDirectory.h"
#include "netdecl/GameDecl.h"

namespace {

// The one piece of process state a signal handler may touch.
volatile std::sig_atomic_t gStopSignal = 0;

// Just stores the number, since printing or tearing down here would not be async-signal-safe.
// Signal numbers are not zero, so the store ends the loop in main.
void OnSignal(int sig) {
    gStopSignal = sig;
}

struct Flags {
    // Loopback, so clients on other machines can reach the relay only when --bind names another
    // address.
    std::string bind = "127.0.0.1";
    int port = 7777;
    std::size_t maxSessions = 1024;
    std::string logLevel = "info";
    std::string directory;
    std::string publicAddress;
    std::vector<std::string> fleetRelays;
    double expiry = 3.0;
};

// Empty: exit with `code` (help, version or a bad flag).
std::optional<Flags> Parse(int argc, char** argv, int& code) {
    // The options keep references to these members, so f has to exist before them and stay put
    // until parse returns.
    Flags f;
    CLI::App cli{"hoopwire-relay: sessions, matchmaking and forwarding for Hoopwire.", "hoopwire-relay"};
    cli.set_version_flag("--version", std::string("hoopwire-relay ") + hw::kVersion);
    cli.add_option("--bind", f.bind, "address to listen on (0.0.0.0: every interface)")
        ->capture_default_str();
    cli.add_option("--port", f.port, "UDP port (0: the system picks one)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    cli.add_option("--max-sessions", f.maxSessions, "sessions served at once")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1000000}))
        ->capture_default_str();
    cli.add_option("--log-level", f.logLevel, "lowest level written to standard error")
        ->check(CLI::IsMember({"debug", "info", "warning", "error", "off"}))
        ->capture_default_str();
    cli.add_option("--directory", f.directory,
                   "redis://HOST:PORT of the session directory shared by a fleet of relays (none: standalone)");
    cli.add_option("--public-address", f.publicAddress,
                   "HOST:PORT where clients reach this relay; other relays of the fleet send clients here "
                   "(needed with --directory)");
    cli.add_option("--fleet-relays", f.fleetRelays,
                   "the public addresses of every relay of the fleet; when given, clients are only ever sent to one "
                   "of them (comma separated)")
        ->delimiter(',');
    cli.add_option("--directory-expiry", f.expiry,
                   "seconds a session of a relay that stopped heartbeating stays in the directory")
        ->check(CLI::Range(1.5, 60.0))
        ->capture_default_str();
    code = 0;
    try {
        // The checks across flags need the values parse fills in. They throw CLI11's own error
        // type, so they end in the same handler as a bad flag.
        cli.parse(argc, argv);
        // Checking the URL here lets main dereference ParseRedisUrl's result without a test.
        if (!f.directory.empty() && !hw::ParseRedisUrl(f.directory))
            throw CLI::ValidationError("--directory", "'" + f.directory + "' is not redis://HOST:PORT");
        if (!f.directory.empty() && !hw::IsRelayAddress(f.publicAddress))
            throw CLI::ValidationError("--public-address", f.publicAddress.empty()
                                                               ? "needed with --directory"
                                                               : "'" + f.publicAddress + "' is not HOST:PORT");
        if (f.directory.empty() && (!f.publicAddress.empty() || !f.fleetRelays.empty()))
            throw CLI::ValidationError("--public-address/--fleet-relays", "only with --directory");
        for (const auto& r : f.fleetRelays)
            if (!hw::IsRelayAddress(r)) throw CLI::ValidationError("--fleet-relays", "'" + r + "' is not HOST:PORT");
    } catch (const CLI::CallForHelp&) {
        // Help and version requests are kinds of ParseError, so their handlers must stay ahead of
        // the general one, which would report them as errors with code 2.
        std::fputs(cli.help().c_str(), stdout);
        return std::nullopt;
    } catch (const CLI::CallForVersion&) {
        std::printf("hoopwire-relay %s\n", hw::kVersion);
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "hoopwire-relay: %s (see --help)\n", e.what());
        code = 2;
        return std::nullopt;
    }
    return f;
}

// --log-level accepts five names, so the last return is reached with off. A name added there needs
// a line here, or it silences the log.
hw::LogLevel LevelOf(const std::string& name) {
    if (name == "debug") return hw::LogLevel::Debug;
    if (name == "info") return hw::LogLevel::Info;
    if (name == "warning") return hw::LogLevel::Warning;
    if (name == "error") return hw::LogLevel::Error;
    return hw::LogLevel::Off;
}

// Traffic of the last minute, sessions and clients now.
void PrintStatus(const hw::SessionServer& server, const hw::EnetHost& host, hw::WireStats& last) {
    // The host's counters keep growing, so the minute is a difference: 5000 datagrams now against
    // 4200 last time prints 800. TamperKicks is printed as it stands.
    const hw::WireStats now = host.Stats();
    std::printf(
        "hoopwire-relay: %zu sessions, %zu clients, last minute in %llu datagrams %llu bytes, out %llu "
        "datagrams %llu bytes, %llu kicked for tampering in all\n",
        server.SessionCount(), server.ClientCount(),
        static_cast<unsigned long long>(now.datagramsReceived - last.datagramsReceived),
        static_cast<unsigned long long>(now.bytesReceived - last.bytesReceived),
        static_cast<unsigned long long>(now.datagramsSent - last.datagramsSent),
        static_cast<unsigned long long>(now.bytesSent - last.bytesSent),
        static_cast<unsigned long long>(server.TamperKicks()));
    // Output to a pipe or file is normally fully buffered, so without the flush the line could
    // wait there for a long time.
    std::fflush(stdout);
    last = now;
}

}  // namespace

int main(int argc, char** argv) {
    int code = 0;
    const auto flags = Parse(argc, argv, code);
    if (!flags) return code;

    hw::SessionServerConfig cfg;
    cfg.maxSessions = flags->maxSessions;
    cfg.seed = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    if (!flags->directory.empty()) {
        hw::RedisDirectoryOptions d;
        d.server = *hw::ParseRedisUrl(flags->directory);
        d.entryExpiry = flags->expiry;
        cfg.directory = std::make_shared<hw::RedisDirectory>(d);
        cfg.publicAddress = flags->publicAddress;
        cfg.fleetRelays = flags->fleetRelays;
        // Three heartbeats fit in one expiry: with 3.0 one is due each second, so an entry can
        // outlast a late or lost one.
        cfg.heartbeatInterval = flags->expiry / 3;
    }
    hw::SessionServer server(hw::GameSchema(), cfg);  // the declarations the game itself uses
    server.GetLog().SetEchoLevel(LevelOf(flags->logLevel));

    // Seconds since startup on a monotonic clock, which changes to the system time do not disturb.
    // The host and the status line share this zero.
    const auto start = std::chrono::steady_clock::now();
    auto clock = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The cast cannot cut the port, which --port holds to 0 to 65535. host is declared after the
    // server it is given, so it is destroyed first.
    hw::EnetHost host(server, {flags->bind, static_cast<std::uint16_t>(flags->port)}, clock);
    if (!host.Ok()) {
        std::fprintf(stderr, "hoopwire-relay: %s\n", host.Error().c_str());
        return 1;
    }

    // Until here a signal has its default effect and ends the process at once; from here it ends
    // the loop.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Prints host.Port() rather than the flag, because with --port 0 the system picks the number.
    std::printf("hoopwire-relay %s listening on %s:%u\n", hw::kVersion, flags->bind.c_str(), host.Port());
    if (cfg.directory)
        std::printf("hoopwire-relay: in the fleet of %s as %s\n", flags->directory.c_str(), cfg.publicAddress.c_str());
    std::fflush(stdout);

    hw::WireStats last;
    double nextStatus = 60.0;
    while (gStopSignal == 0) {
        host.Service(5);  // wakes at once on traffic; 5 ms keeps ticks and pings on time
        if (clock() >= nextStatus) {
            PrintStatus(server, host, last);
            // Adding to the old deadline keeps the lines from drifting: one printed at 60.004 is
            // followed by one due at 120, not 120.004.
            nextStatus += 60.0;
        }
    }
    // Reported here, outside the handler, where printf is allowed. Returning then destroys host
    // and server in that order.
    std::printf("hoopwire-relay: stopping on signal %d\n", static_cast<int>(gStopSignal));
    return 0;
}
