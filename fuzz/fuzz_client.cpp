// The client's handling of relay messages: a client of the real game (the match scene, its
// behaviours and templates) joins a session, then everything the input holds arrives from "the
// relay" on either channel while frames run.
#include <deque>
#include <memory>

#include "FuzzInput.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "platform/input/Controls.h"
#include "platform/net/ITransport.h"
#include "platform/net/NetworkRunner.h"
#include "platform/net/Protocol.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/sdk/Sdk.h"
#include "scene/Game.h"

using namespace hw;

namespace {

// The relay's side of the link: connects at once and delivers what the fuzzer queues.
class FuzzTransport final : public ITransport {
public:
    explicit FuzzTransport(std::deque<ReceivedPacket>& inbox) : inbox_(inbox) {}
    void Connect(std::string_view) override { state_ = TransportState::Connected; }
    void Send(Channel, std::span<const std::uint8_t>) override {}
    void Service() override {}
    bool Receive(ReceivedPacket& out) override {
        if (inbox_.empty()) return false;
        out = std::move(inbox_.front());
        inbox_.pop_front();
        return true;
    }
    TransportState State() const override { return state_; }
    ShutdownReason DisconnectReason() const override { return ShutdownReason::ConnectionLost; }
    void Disconnect() override { state_ = TransportState::Disconnected; }
    TransportStats Stats() const override { return {}; }

private:
    std::deque<ReceivedPacket>& inbox_;
    TransportState state_ = TransportState::Idle;
};

ReceivedPacket Reliable(const Message& m) {
    return ReceivedPacket{Channel::Reliable, EncodeMessage(m)};
}

}  // namespace

namespace {
// One client for the whole run (building the scene costs far more than an input); each input is
// a new session of it.
struct Client {
    std::deque<ReceivedPacket> inbox;
    std::unique_ptr<World> world;
    NetworkRunner* runner = nullptr;
    Client() {
        WorldConfig wc;
        wc.echoLevel = LogLevel::Off;
        world = std::make_unique<World>(wc);
        Services::Install(*world);
        Sdks::Install(*world);
        Controls::Install(*world);
        PhysicsSystem::Of(*world);
        runner = &world->AddSystem(std::make_unique<NetworkRunner>(*world, GameSchema()));
        runner->SetTransport([this] { return std::make_unique<FuzzTransport>(inbox); });
        InstallGame(*world);
        world->LoadScene();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Client client;
    constexpr float kFrame = 1.0f / 60.0f;
    World& world = *client.world;
    NetworkRunner& runner = *client.runner;
    auto& inbox = client.inbox;
    inbox.clear();
    world.log().Clear();

    StartGameArgs args;
    args.sessionName = "4711";
    args.matchmakingMode = MatchmakingMode::JoinOrCreate;
    args.fixedRegion = "eu";
    auto task = runner.StartGame(args);  // completes when the join is answered
    world.Frame(kFrame);
    // Joined as the second player of a session whose master is the first.
    JoinResult joined;
    joined.player = PlayerRef{2};
    joined.master = PlayerRef{1};
    joined.sessionName = "4711";
    joined.maxPlayers = 8;
    joined.region = "eu";
    joined.players = {PlayerRef{1}, PlayerRef{2}};
    inbox.push_back(Reliable(joined));
    world.Frame(kFrame);

    fuzz::FuzzInput in(data, size);
    while (!in.Empty() && runner.IsRunning()) {
        const std::uint8_t control = in.Byte();
        const auto chunk = in.Chunk();
        inbox.push_back({(control & 1) ? Channel::Unreliable : Channel::Reliable,
                         std::vector<std::uint8_t>(chunk.begin(), chunk.end())});
        for (int i = 0; i <= (control >> 5); ++i) world.Frame(kFrame);
    }
    runner.Shutdown();
    world.Frame(kFrame);
    return 0;
}
