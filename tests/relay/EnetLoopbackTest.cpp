// The main paths over real ENet on loopback (127.0.0.1, a port the system picks), and the relay
// program's command line and signals. These run on the wall clock, in loops bounded by deadlines;
// each waits for a condition, never for a fixed time.
#include <gtest/gtest.h>

#include "support/Program.h"

#include <enet/enet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include <fmt/format.h>

#include "hoopwire/Version.h"
#include "platform/net/Protocol.h"
#include "relay/EnetHost.h"
#include "support/TestBehaviours.h"

// Runs a SessionServer behind an EnetHost in the same process as several client worlds, with real
// sockets between them. Nothing is served and no world advances unless RunUntil is looping, so
// each test makes a change and then waits in RunUntil for its effect on the other side. A RawPeer
// is not part of that loop and has to be serviced from inside the awaited condition. The
// RelayProgram tests instead start the relay as a child process and judge it by its exit status
// and output.
extern char** environ;

namespace hw::test {
namespace {

using Clock = std::chrono::steady_clock;

class EnetLoopbackTest : public ::testing::Test {
protected:
    struct Client {
        // The world owns the runner through AddSystem, so the plain pointer below is valid only as
        // long as the world lives.
        std::unique_ptr<World> world;
        NetworkRunner* runner = nullptr;
    };

    // Port 0 lets the system choose a free port; clients read the real one from host_.Port().
    EnetLoopbackTest()
        : start_(Clock::now()),
          server_(TestSchema()),
          host_(server_, {"127.0.0.1", 0}, [this] { return Now(); }) {
        server_.GetLog().SetEchoLevel(LogLevel::Off);
    }

    double Now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

    Client& AddClient(const std::string& name) {
        auto c = std::make_unique<Client>();
        WorldConfig wc;
        wc.name = name;
        wc.echoLevel = LogLevel::Off;
        c->world = std::make_unique<World>(wc);
        c->runner = &c->world->AddSystem(std::make_unique<NetworkRunner>(*c->world, TestSchema()));
        const std::string address = fmt::format("127.0.0.1:{}", host_.Port());
        // The resolver ignores its argument and returns the relay's address. It captures the
        // string by value because it outlives this function.
        c->runner->SetTransport(CreateEnetTransport, [address](std::string_view) { return address; });
        c->world->SetSceneBuilder(BuildTestScene);
        c->world->LoadScene();
        // Each client sits in its own allocation, so the returned reference stays valid when later
        // clients make the vector grow.
        clients_.push_back(std::move(c));
        return *clients_.back();
    }

    // Serves the relay and runs every world on the wall clock until `done` or the deadline.
    bool RunUntil(const std::function<bool()>& done, double seconds = 5.0) {
        const double deadline = Now() + seconds;
        while (Now() < deadline) {
            // The condition is tested before each pass and once more after the deadline, so one
            // met during the last pass still counts.
            if (done()) return true;
            host_.Service(1);
            const double t = Now();
            // Every world gets the same real time since the previous pass: from 1.20 to 1.25 it is
            // 0.05 s. As lastFrame_ outlives the call, the first pass of a later RunUntil also
            // covers the time spent between the two.
            for (auto& c : clients_) c->world->Frame(static_cast<float>(t - lastFrame_));
            lastFrame_ = t;
        }
        return done();
    }

    bool Start(Client& c, const std::string& session) {
        StartGameArgs args;
        args.sessionName = session;
        args.appVersion = "loopback";
        auto task = c.runner->StartGame(args);
        // The result is read only if the task finished; on a timeout the && stops before value()
        // is reached.
        return RunUntil([&] { return task.done(); }) && task.value().ok;
    }

    // The order of these members matters. The host's clock reads start_ and the host refers to
    // server_, so both come before it. The clients come after the host and are therefore destroyed
    // while the relay still exists.
    Clock::time_point start_;
    SessionServer server_;
    EnetHost host_;
    std::vector<std::unique_ptr<Client>> clients_;
    double lastFrame_ = 0;
};

TEST_F(EnetLoopbackTest, ASessionPlaysOverRealEnet) {
    ASSERT_TRUE(host_.Ok()) << host_.Error();
    ASSERT_NE(host_.Port(), 0);
    Client& a = AddClient("a");
    Client& b = AddClient("b");
    ASSERT_TRUE(Start(a, "loop"));
    ASSERT_TRUE(Start(b, "loop"));
    EXPECT_TRUE(a.runner->IsSharedModeMasterClient());
    EXPECT_EQ(b.runner->ActivePlayers().size(), 2u);

    TestMatch* ma = MatchOf(*a.world);
    TestMatch* mb = MatchOf(*b.world);
    ma->ScoreBlue = 5;
    ASSERT_TRUE(RunUntil([&] { return mb->ScoreBlue == 5; }));
    mb->RPC_SelectTeam(true);
    ma->RPC_KickOff(4);
    // Both RPCs must arrive at a but only one at b, so the counts also check who each call is
    // addressed to.
    ASSERT_TRUE(RunUntil([&] { return ma->calls.size() == 2 && mb->calls.size() == 1; }));

    NetworkObject* ball = BallOf(*b.world)->Object();
    // Waits until b has the authority and a has lost it before moving the ball, so that the new
    // position comes from its only holder.
    ball->RequestStateAuthority();
    ASSERT_TRUE(
        RunUntil([&] { return ball->HasStateAuthority() && !BallOf(*a.world)->HasStateAuthority(); }));
    ball->transform().SetPosition({3, 2, 1});
    ASSERT_TRUE(
        RunUntil([&] { return std::abs(BallOf(*a.world)->transform().position().x - 3.0f) < 0.01f; }));

    Client& late = AddClient("late");
    ASSERT_TRUE(Start(late, "loop"));
    // The late client must already have the score of 5 when the match spawns there, not receive it
    // as a later update.
    EXPECT_EQ(MatchOf(*late.world)->scoreAtSpawn, 5);
    EXPECT_GT(host_.Stats().datagramsReceived, 0u);
    ASSERT_TRUE(RunUntil([&] { return a.runner->GetPlayerRtt(b.runner->LocalPlayer()) > 0; }));

    // The master client leaves, and of the two that remain the role must pass to b, which joined
    // before the late one.
    a.runner->Shutdown();
    ASSERT_TRUE(RunUntil([&] { return b.runner->IsSharedModeMasterClient(); }));
}

// A raw ENet peer that sends whatever it likes.
class RawPeer {
public:
    // This only starts the connection; connected turns true once Service has handled the event.
    // The peer belongs to the host, so destroying the host is enough to free it.
    explicit RawPeer(std::uint16_t port) {
        host_ = enet_host_create(nullptr, 1, 2, 0, 0);
        ENetAddress a{};
        enet_address_set_host(&a, "127.0.0.1");
        a.port = port;
        peer_ = enet_host_connect(host_, &a, 2, 0);
    }
    ~RawPeer() { enet_host_destroy(host_); }
    void Service() {
        ENetEvent ev;
        while (enet_host_service(host_, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
            // ENet hands a received packet over to the caller, who has to destroy it even when its
            // content is ignored.
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
    }
    void Send(std::span<const std::uint8_t> bytes, bool reliable) {
        ENetPacket* p =
            enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        // Reliable packets use channel 0 and unreliable ones channel 1. The flush sends them now
        // instead of at the next Service call.
        enet_peer_send(peer_, reliable ? 0 : 1, p);
        enet_host_flush(host_);
    }
    bool connected = false, disconnected = false;

private:
    ENetHost* host_;
    ENetPeer* peer_;
};

TEST_F(EnetLoopbackTest, AHostileClientIsDroppedAndTheSessionPlaysOn) {
    Client& a = AddClient("a");
    Client& b = AddClient("b");
    ASSERT_TRUE(Start(a, "loop"));
    ASSERT_TRUE(Start(b, "loop"));

    RawPeer hostile(host_.Port());
    ASSERT_TRUE(RunUntil([&] {
        hostile.Service();
        return hostile.connected;
    }));
    const auto join = EncodeMessage(JoinRequest{.sessionName = "loop", .appVersion = "loopback"});
    // A proper join goes first on the reliable channel, ahead of the reliable junk, which ENet
    // delivers in order on that channel.
    hostile.Send(join, true);
    // The fixed seed gives the same junk in every run, in sizes from 1 to 3000 bytes.
    std::mt19937 rng(3);
    for (int i = 0; i < 50; ++i) {  // garbage of every size on both channels
        std::vector<std::uint8_t> junk(rng() % 3000 + 1);
        for (auto& byte : junk) byte = static_cast<std::uint8_t>(rng());
        hostile.Send(junk, i % 2 == 0);
    }
    // This message is well formed, unlike the junk: it names player 3 in an authority change for
    // the match object. The check further down expects a to keep that authority.
    hostile.Send(EncodeMessage(AuthorityChanged{kMatchId, PlayerRef{3}, 99}), true);
    ASSERT_TRUE(RunUntil([&] {
        hostile.Service();
        return hostile.disconnected;
    }));
    // Shows that the server itself counted a kick, so the disconnect was not merely a lost
    // connection.
    EXPECT_GE(server_.TamperKicks(), 1u);

    TestMatch* ma = MatchOf(*a.world);
    TestMatch* mb = MatchOf(*b.world);
    EXPECT_TRUE(ma->HasStateAuthority());
    ma->ScoreRed = 9;
    ASSERT_TRUE(RunUntil([&] { return mb->ScoreRed == 9; }));
    EXPECT_TRUE(a.runner->IsRunning() && b.runner->IsRunning());
}

// ------------------------------------------------------------------------------- the program

// The relay program, run with a deadline (see support/Program.h).
test::ProgramRun RunRelay(std::vector<std::string> args,
                          const std::function<bool(pid_t, const std::string&)>& whileRunning = {}) {
    return test::RunProgram(test::ProgramPath("hoopwire-relay"), std::move(args), 10.0, whileRunning);
}

TEST(RelayProgram, HelpVersionAndBadFlags) {
    auto help = RunRelay({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* flag : {"--bind", "--port", "--max-sessions", "--log-level"})
        EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
    auto version = RunRelay({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find(std::string("hoopwire-relay ") + kVersion), std::string::npos);
    // Each bad command line must end with status 2 and exactly one line on the error output.
    // 70000, for example, is above the highest port, 65535.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--port", "70000"},
                                         {"--log-level", "loud"},
                                         {"--max-sessions", "0"},
                                         {"--frobnicate"}}) {
        auto r = RunRelay(bad);
        EXPECT_EQ(r.status, 2) << bad[0];
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(RelayProgram, ServesUntilSigtermOrSigintAndExitsCleanly) {
    for (int sig : {SIGTERM, SIGINT}) {
        auto r = RunRelay({"--port", "0", "--log-level", "off"}, [sig](pid_t pid, const std::string& out) {
            // Returning false keeps waiting for more output. The signal goes out only once the
            // relay reports that it is listening, since one sent earlier could end the process
            // before its handlers are in place.
            if (out.find("listening on 127.0.0.1:") == std::string::npos) return false;
            kill(pid, sig);
            return true;
        });
        EXPECT_EQ(r.status, 0) << r.err;
        // Both lines are expected even with the log level off, so they must not depend on it.
        EXPECT_NE(r.out.find("stopping on signal"), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace hw::test
