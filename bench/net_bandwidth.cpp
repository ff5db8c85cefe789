// Bytes per client per second, both ways, in a room of 8 clients at 60 Hz: each owns a character
// that moves every tick, and the ball changes authority every two seconds. Measured at the relay
// with UDP/IP headers (28 bytes a datagram) counted:
//   1. over real ENet on loopback, in real time (ENet's own headers, acknowledgements and pings
//      included), and
//   2. through the in-process relay with internet-like links (50 ms each way, 10 ms jitter, 1% loss),
//      whose wire figure models ENet's headers but not its acknowledgements.
// Beside them: the naive figure of every client sending, and receiving, every object's full state
// every tick.
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "BenchScene.h"
#include "platform/net/Protocol.h"
#include "relay/EnetHost.h"
#include "relay/InProcessHost.h"

using namespace hw;
using namespace hw::bench;

namespace {

// Runs the same eight-client room twice, against a simulated relay and then a real one, and prints
// the traffic per client beside two limits. Both runs build a Room, give its runners their
// transports, start them and then step Room::Frame in a loop. The relay's running totals are read
// once after warm-up and again at the end, and the difference is averaged. The simulated run also
// hands back one character's and the ball's state, which the naive estimate encodes, so it has to
// come before that estimate.
constexpr int kClients = 8;
constexpr double kTargetDownKbit = 48.0;
constexpr double kTargetUpKbit = 32.0;
constexpr double kUdpIp = 28.0;

// Index i means the same client in all three vectors. Each world owns its runner, so the raw
// pointers stay valid as long as the worlds do, even when the vector of unique_ptr reallocates.
struct Room {
    std::vector<std::unique_ptr<World>> worlds;
    std::vector<NetworkRunner*> runners;
    std::vector<bool> spawned;

    explicit Room(const std::shared_ptr<const NetSchema>& schema) {
        for (int i = 0; i < kClients; ++i) {
            WorldConfig wc;
            wc.name = "client" + std::to_string(i);
            wc.echoLevel = LogLevel::Error;
            auto w = std::make_unique<World>(wc);
            runners.push_back(&w->AddSystem(std::make_unique<NetworkRunner>(*w, schema)));
            w->SetSceneBuilder(BuildBenchScene);
            w->LoadScene();
            worlds.push_back(std::move(w));
        }
        spawned.assign(kClients, false);
    }
    void StartAll() {
        for (auto* r : runners) {
            StartGameArgs a;
            a.sessionName = "bench";
            a.appVersion = "bench";
            r->StartGame(a);
        }
    }
    // One frame of every client: spawn once started, hand the ball on, run the world.
    void Frame(float dt, double seconds) {
        for (int i = 0; i < kClients; ++i) {
            // Sessions may start on different frames, so each client has its own flag; it spawns
            // on its first running frame and not again.
            if (runners[i]->IsRunning() && !spawned[i]) {
                SpawnCharacter(*runners[i]);
                spawned[i] = true;
            }
            if (runners[i]->IsRunning()) HandOverBall(*runners[i], i, kClients, seconds);
            worlds[i]->Frame(dt);
        }
    }
    bool AllRunning() const {
        for (auto* r : runners)
            if (!r->IsRunning()) return false;
        return true;
    }
};

// Takes totals summed over the whole room and gives the average for one client, with 1000 bits to
// the kilobit. For example 1,440,000 bytes in 30 s is 384 kbit/s for the room, or 48 for each of 8
// clients.
double Kbit(double bytes, double seconds) {
    return bytes * 8.0 / 1000.0 / seconds / kClients;
}

// Both directions must be within their limits, which are inclusive: 48.0 down with 32.0 up passes,
// 40 down with 33 up does not. The test uses the unrounded values, so 48.04 prints as 48.0 and
// still counts as over.
void Report(const char* what, double downKbit, double upKbit) {
    std::printf(
        "  %-44s down %6.1f kbit/s  up %6.1f kbit/s  (%s)\n", what, downKbit, upKbit,
        downKbit <= kTargetDownKbit && upKbit <= kTargetUpKbit ? "within the target" : "OVER the target");
}

// ------------------------------------------------------------------------------ real ENet
void OverEnet(const std::shared_ptr<const NetSchema>& schema) {
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    // Seconds since t0, shared by the host and the frame loop so that both run on one timeline.
    auto now = [t0] { return std::chrono::duration<double>(Clock::now() - t0).count(); };
    SessionServer server(schema);
    server.GetLog().SetEchoLevel(LogLevel::Off);
    // Port 0 lets the system pick a free port, so the clients' address can only be built from
    // host.Port() once the host is up.
    EnetHost host(server, {"127.0.0.1", 0}, now);
    if (!host.Ok()) {
        std::printf("  ENet: %s\n", host.Error().c_str());
        return;
    }
    Room room(schema);
    const std::string address = "127.0.0.1:" + std::to_string(host.Port());
    for (auto* r : room.runners)
        r->SetTransport(CreateEnetTransport, [address](std::string_view) { return address; });
    room.StartAll();

    constexpr double kWarmUp = 3.0, kMeasure = 10.0;
    WireStats atStart{};
    bool measuring = false;
    double next = now(), last = now();
    while (now() < kWarmUp + kMeasure) {
        const double t = now();
        // The baseline is taken once, when warm-up is over and every client is running, which
        // keeps joining traffic out of the difference.
        if (!measuring && t >= kWarmUp && room.AllRunning()) {
            atStart = host.Stats();
            measuring = true;
        }
        room.Frame(static_cast<float>(t - last), t);
        last = t;
        // Deadlines advance from the previous deadline, not from the current time, so small delays
        // don't add up to a lower frame rate. The wait is spent servicing the relay on this same
        // thread. The timeout is cut to whole milliseconds: 16.67 ms left waits at most 16, and
        // the last fraction is polled with 0. The max guards against the deadline passing between
        // the two clock reads.
        next += 1.0 / 60.0;
        while (now() < next) host.Service(static_cast<int>(std::max(0.0, (next - now()) * 1000.0)));
    }
    const WireStats end = host.Stats();
    const double seconds = kMeasure - (atStart.datagramsSent ? 0.0 : kMeasure);
    // Down is what the relay sent and up is what it received. Each datagram adds 28 bytes, so 10
    // datagrams holding 1000 bytes count as 1280.
    const double down =
        (end.bytesSent - atStart.bytesSent) + kUdpIp * (end.datagramsSent - atStart.datagramsSent);
    const double up = (end.bytesReceived - atStart.bytesReceived) +
                      kUdpIp * (end.datagramsReceived - atStart.datagramsReceived);
    std::printf("ENet on loopback, real time, %.0f s measured, %d clients:\n", seconds, kClients);
    Report("measured at the relay (UDP/IP counted)", Kbit(down, seconds), Kbit(up, seconds));
    std::printf("  datagrams per client per second: down %.1f, up %.1f\n",
                (end.datagramsSent - atStart.datagramsSent) / seconds / kClients,
                (end.datagramsReceived - atStart.datagramsReceived) / seconds / kClients);
}

// ----------------------------------------------------------------- in-process, internet-like
void InProcess(const std::shared_ptr<const NetSchema>& schema, ObjectSnapshot* character,
               ObjectSnapshot* ball) {
    // Declared before the room, so the worlds and their runners are destroyed while the host still
    // exists.
    InProcessHost host(schema, {}, 7);
    host.Server().GetLog().SetEchoLevel(LogLevel::Off);
    Room room(schema);
    std::vector<ClientId> ids(kClients);
    const LinkSettings link = LinkSettings::Symmetric({0.050, 0.010, 0.01});
    for (int i = 0; i < kClients; ++i)
        room.runners[i]->SetTransport(
            [&host, &ids, i, link] { return host.CreateTransport(link, "", &ids[i]); });
    room.StartAll();
    // These are simulated seconds: the loop never sleeps, and t moves only by dt.
    constexpr double kWarmUp = 5.0, kMeasure = 30.0;
    const float dt = 1.0f / 60.0f;
    double t = 0;
    std::vector<LinkTraffic> atStart(kClients);
    bool measuring = false;
    while (t < kWarmUp + kMeasure) {
        if (!measuring && t >= kWarmUp && room.AllRunning()) {
            for (int i = 0; i < kClients; ++i) atStart[i] = host.Traffic(ids[i]);
            measuring = true;
        }
        // Clients run at time t, then the relay is advanced to the end of that step; what it
        // delivers is there for the next frame.
        room.Frame(dt, t);
        t += dt;
        host.Update(t);
    }
    double down = 0, up = 0, payloadDown = 0, payloadUp = 0;
    for (int i = 0; i < kClients; ++i) {
        const LinkTraffic e = host.Traffic(ids[i]);
        down += e.wireDown - atStart[i].wireDown;
        up += e.wireUp - atStart[i].wireUp;
        payloadDown += e.payloadDown - atStart[i].payloadDown;
        payloadUp += e.payloadUp - atStart[i].payloadUp;
    }
    std::printf("In-process relay, 50 ms each way, 10 ms jitter, 1%% loss, %.0f simulated s, %d clients:\n",
                kMeasure, kClients);
    Report("modelled wire at the relay (UDP/IP counted)", Kbit(down, kMeasure), Kbit(up, kMeasure));
    Report("payload only", Kbit(payloadDown, kMeasure), Kbit(payloadUp, kMeasure));
    // Keep one character's and the ball's state for the naive figure.
    NetworkRunner& r0 = *room.runners[0];
    // Stays null if client 0 has no player object; the loop then skips it and the caller's
    // snapshot keeps its default state.
    NetworkObject* mine = nullptr;
    r0.TryGetPlayerObject(r0.LocalPlayer(), mine);
    for (NetworkObject* o : {mine, r0.FindObject(kBall)}) {
        if (!o) continue;
        ObjectSnapshot s;
        s.words.assign(o->Words().begin(), o->Words().end());
        s.layout = o->TransformSync()->Layout();
        // Position, yaw and velocity are set apart from the copied words. Yaw and velocity get
        // fixed nonzero values, so the encoded size doesn't depend on how the object happened to
        // be moving at the end.
        s.SetPosition(o->transform().position());
        s.SetYaw(37.0f);
        s.SetVelocity({4.0f, -2.0f, 1.0f});
        *(o == mine ? character : ball) = s;
    }
}

// ------------------------------------------------------------------------------ naive figure
std::size_t FullRecords(const ObjectSnapshot& character, int characters, const ObjectSnapshot* ball) {
    // The same character snapshot is written once per character under a new key, so the size grows
    // with the count. Finish has to come before the records are put into the bundle, and the
    // result includes the bundle's own encoding.
    std::vector<std::uint8_t> records;
    RecordWriter w(records);
    std::uint32_t key = 1;
    for (int i = 0; i < characters; ++i) w.Add(key++, 0, character, nullptr, 1 << 20);
    if (ball) w.Add(key++, 0, *ball, nullptr, 1 << 20);
    w.Finish();
    return EncodeMessage(StateBundle{1, true, 1, records}).size();
}

void Naive(const ObjectSnapshot& character, const ObjectSnapshot& ball) {
    const double perDatagram = kUdpIp + InProcessHost::kEnetUnreliableOverhead;
    // One datagram per tick carries the other seven characters and the ball. Upwards, the ball's
    // extra bytes are found by subtracting two message sizes, which cancels the shared framing: if
    // the ball adds 30 bytes, that is 30 * 60 / 8 = 225 bytes a second averaged over the clients.
    const double down = (FullRecords(character, kClients - 1, &ball) + perDatagram) * 60.0;
    // The ball's holder also sends the ball: one client in eight at any time.
    const double up =
        (FullRecords(character, 1, nullptr) + perDatagram) * 60.0 +
        (FullRecords(character, 1, &ball) - FullRecords(character, 1, nullptr)) * 60.0 / kClients;
    std::printf("Naive full state every tick (same encoding, no deltas, no skipping):\n");
    // These are already bytes per second for one client, so they are only turned into kilobits and
    // don't go through Kbit, which would divide by the client count again.
    Report("every object in full, 60 times a second", down * 8 / 1000, up * 8 / 1000);
}

}  // namespace

int main() {
    const auto schema = BenchSchema();
    std::printf("Targets: at most %.0f kbit/s down and %.0f kbit/s up per client.\n\n", kTargetDownKbit,
                kTargetUpKbit);
    ObjectSnapshot character, ball;
    InProcess(schema, &character, &ball);
    Naive(character, ball);
    OverEnet(schema);
    return 0;
}
