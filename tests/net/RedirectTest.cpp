// A client sent on by a relay of a fleet: it joins the named session at the relay it was sent to,
// once per start, and never follows a second redirect or a malformed one.
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "platform/engine/World.h"
#include "platform/net/ITransport.h"
#include "platform/net/NetworkRunner.h"
#include "platform/net/Protocol.h"
#include "support/TestSchema.h"

namespace hw::test {
namespace {

// Every link the runner opens: where it went, what it sent, and what "the relay" answers.
struct Links {
    // One link's record, shared between the test and its ScriptedLink, so the test can still read
    // it once the runner has dropped the transport.
    struct Link {
        std::string address;
        std::vector<JoinRequest> joins;
        std::deque<ReceivedPacket> inbox;
    };
    std::vector<std::shared_ptr<Link>> opened;
};

// A link with no network behind it: Connect reports Connected at once, Send keeps a record, and
// Receive hands out whatever Answer has queued.
class ScriptedLink final : public ITransport {
public:
    explicit ScriptedLink(std::shared_ptr<Links::Link> link) : link_(std::move(link)) {}
    void Connect(std::string_view address) override {
        link_->address = std::string(address);
        state_ = TransportState::Connected;
    }
    void Send(Channel, std::span<const std::uint8_t> bytes) override {
        std::vector<Message> messages;
        // Bytes that don't decode and messages of other kinds leave no trace, so the size of joins
        // counts join requests alone.
        if (DecodePacket(bytes, messages))
            for (auto& m : messages)
                if (auto* j = std::get_if<JoinRequest>(&m)) link_->joins.push_back(*j);
    }
    void Service() override {}
    bool Receive(ReceivedPacket& out) override {
        if (link_->inbox.empty()) return false;
        out = std::move(link_->inbox.front());
        link_->inbox.pop_front();
        return true;
    }
    TransportState State() const override { return state_; }
    ShutdownReason DisconnectReason() const override { return ShutdownReason::Ok; }
    void Disconnect() override { state_ = TransportState::Disconnected; }
    TransportStats Stats() const override { return {}; }

private:
    std::shared_ptr<Links::Link> link_;
    TransportState state_ = TransportState::Idle;
};

// Runs a real NetworkRunner in a real World, with only the transport scripted. The runner asks the
// first lambda below for a transport, which adds one entry to opened, so the size of opened tells
// how many links were made.
struct RedirectTest : ::testing::Test {
    RedirectTest() {
        WorldConfig wc;
        wc.echoLevel = LogLevel::Off;
        world = std::make_unique<World>(wc);
        runner = &world->AddSystem(std::make_unique<NetworkRunner>(*world, TestSchema()));
        runner->SetTransport(
            [this] {
                links.opened.push_back(std::make_shared<Links::Link>());
                return std::make_unique<ScriptedLink>(links.opened.back());
            },
            [](std::string_view) { return std::string("relay-1:7777"); });
    }
    // The answer goes to the newest link, so after a followed redirect the next answer comes from
    // the second relay. Start must have run first, since back() needs an opened link.
    void Answer(const Message& m) {
        links.opened.back()->inbox.push_back({Channel::Reliable, EncodeMessage(m)});
        for (int i = 0; i < 3; ++i) world->Frame(1.0f / 60);
    }
    // The three frames let the runner open its link and send its join before the test answers; the
    // task handed back may still be pending.
    Task<StartGameResult> Start() {
        StartGameArgs a;
        a.sessionName = "4711";
        a.matchmakingMode = MatchmakingMode::JoinOrCreate;
        a.fixedRegion = "eu";
        a.gameMode = GameMode::Shared;
        auto task = runner->StartGame(a);
        for (int i = 0; i < 3; ++i) world->Frame(1.0f / 60);
        return task;
    }
    static JoinResult Joined() {
        JoinResult r;
        r.player = r.master = PlayerRef{1};
        r.sessionName = "4711";
        r.maxPlayers = 8;
        r.players = {PlayerRef{1}};
        return r;
    }

    std::unique_ptr<World> world;
    NetworkRunner* runner = nullptr;
    Links links;
};

TEST_F(RedirectTest, ARedirectIsFollowedOnceToJoinTheNamedSessionThere) {
    auto task = Start();
    Answer(JoinRedirect{"relay-2:7777", "4711"});
    ASSERT_EQ(links.opened.size(), 2u);
    EXPECT_EQ(links.opened[0]->address, "relay-1:7777");
    EXPECT_EQ(links.opened[1]->address, "relay-2:7777");
    ASSERT_EQ(links.opened[1]->joins.size(), 1u);
    EXPECT_EQ(links.opened[1]->joins[0].sessionName, "4711");
    // Start asked for JoinOrCreate, so JoinOnly here shows that following the redirect changed the
    // mode.
    EXPECT_EQ(links.opened[1]->joins[0].mode, MatchmakingMode::JoinOnly) << "never a new room at the other relay";
    EXPECT_FALSE(links.opened[0]->joins[0].redirected);
    EXPECT_TRUE(links.opened[1]->joins[0].redirected) << "so that relay never sends it on";
    EXPECT_FALSE(task.done()) << "the start goes on; the player sees no step";
    Answer(Joined());
    ASSERT_TRUE(task.done());
    EXPECT_TRUE(task.value().ok);
    EXPECT_EQ(runner->GetSessionInfo().name, "4711");
}

TEST_F(RedirectTest, ASecondOrMalformedRedirectEndsTheStart) {
    const std::vector<std::vector<JoinRedirect>> cases = {
        {{"relay-2:7777", "4711"}, {"relay-3:7777", "4711"}},
        {{"", "4711"}},
        {{"relay 2:7777", "4711"}},
        {{"relay-2:7777", ""}},
    };
    for (const auto& redirects : cases) {
        // The runner is shared by the cases, so the list is emptied to count the links of one
        // start. A transport still in use keeps its own share of its record.
        links.opened.clear();
        auto task = Start();
        for (const auto& r : redirects) Answer(r);
        ASSERT_TRUE(task.done()) << redirects.back().address;
        EXPECT_FALSE(task.value().ok);
        EXPECT_EQ(task.value().reason, ShutdownReason::GameNotFound);
        // The two-redirect case expects two links: relay-1 and relay-2, but not relay-3. The
        // malformed cases hold one redirect each and expect one link, the first.
        EXPECT_EQ(links.opened.size(), redirects.size()) << "no link to where a refused redirect pointed";
    }
}

}  // namespace
}  // namespace hw::test
