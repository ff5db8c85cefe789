// The netcode kit end to end: several worlds and the in-process relay on one clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "platform/net/Protocol.h"
#include "support/Harness.h"
#include "support/TestBehaviours.h"

namespace hw::test {
namespace {

// The first value is the one-way delay in seconds: used in both directions it gives a 40 ms round
// trip, between two and three frames at 60 per second.
constexpr LinkConditions kLan{0.020, 0.0, 0.0};

// JoinOrCreate lets the first client make the room and later ones enter it by the same name, so
// tests needn't treat the first client specially.
StartGameArgs Shared(std::string session, int players = 8) {
    StartGameArgs a;
    a.sessionName = std::move(session);
    a.matchmakingMode = MatchmakingMode::JoinOrCreate;
    a.playerCount = players;
    a.appVersion = "test";
    return a;
}

class SessionTest : public ::testing::Test {
protected:
    explicit SessionTest(HarnessOptions options = {}) : h(TestSchema(), options) {}

    // Starts a client and runs ten more frames so the traffic of joining can settle before the
    // test acts. A failed start is reported with EXPECT_TRUE because the ASSERT macros return
    // without a value, which a function returning a reference can't do.
    Harness::Client& Join(std::string name, LinkSettings link = LinkSettings::Symmetric(kLan),
                          StartGameArgs args = Shared("room")) {
        auto& c = h.AddClient(std::move(name), BuildTestScene, link);
        EXPECT_TRUE(h.StartAndWait(c, std::move(args))) << c.name << " did not start";
        h.Step(10);
        return c;
    }
    // The client passed in spawns the character and so holds its state authority; input names the
    // player who may steer it and is left empty by default.
    NetworkObject* SpawnCharacter(Harness::Client& c, PlayerRef input = {}, Vec3 at = {0, 0, 0}) {
        return c.runner->Spawn("Character", at, Quat(1, 0, 0, 0), input);
    }
    // Empties the recorded calls on each client, so that a later size check counts only what came
    // after. The match and the ball are looked up directly, while characters are searched for,
    // since a client may hold none or several.
    void ClearCalls() {
        for (auto& c : h.Clients()) {
            MatchOf(*c->world)->calls.clear();
            BallOf(*c->world)->calls.clear();
            for (auto* ch : c->world->FindObjectsOfType<TestCharacter>(true)) ch->calls.clear();
        }
    }

    Harness h;
};

// --------------------------------------------------------------------------------- properties

TEST_F(SessionTest, TheAuthoritysWritesReachEveryoneAndOtherWritesAreOverwritten) {
    // The order matters: a comes first and so holds the match, while b and c watch as proxies.
    auto& a = Join("a");
    auto& b = Join("b");
    auto& c = Join("c");
    TestMatch* ma = MatchOf(*a.world);
    TestMatch* mb = MatchOf(*b.world);
    TestMatch* mc = MatchOf(*c.world);
    ASSERT_TRUE(ma->HasStateAuthority());
    ASSERT_FALSE(mb->HasStateAuthority());
    EXPECT_EQ(mb->Clock.Get(), 1.5f);  // initial values hold until a state says otherwise

    ma->ScoreBlue = 3;
    ma->Banner = "Blue leads";
    ma->Priority = ma->Object()->Id();
    ASSERT_TRUE(h.StepUntil([&] { return mb->ScoreBlue == 3 && mc->ScoreBlue == 3; }, 60));
    EXPECT_EQ(mb->Banner.Get(), "Blue leads");
    EXPECT_EQ(mc->Priority.Get(), kMatchId);

    mb->ScoreBlue = 99;  // b has no authority: only its own copy changes
    h.Step(30);
    EXPECT_EQ(ma->ScoreBlue, 3);
    EXPECT_EQ(mc->ScoreBlue, 3);
    ma->ScoreRed = 1;  // the next state b receives replaces its copy
    ASSERT_TRUE(h.StepUntil([&] { return mb->ScoreRed == 1; }, 60));
    // a did not write ScoreBlue again, yet b's 99 is back to 3: receiving a state also restores
    // values that the authority left alone.
    EXPECT_EQ(mb->ScoreBlue, 3);
}

TEST_F(SessionTest, AnUnspawnedObjectsPropertiesReportAnErrorAndReadAsDefaults) {
    h.ExpectLoggedError("networked property read before the object is spawned");
    h.ExpectLoggedError("networked property written before the object is spawned");
    // Added but not started, so the scene's objects exist while their networked properties have
    // nothing behind them yet.
    auto& a = h.AddClient("a", BuildTestScene);
    TestMatch* m = MatchOf(*a.world);
    EXPECT_EQ(m->ScoreBlue.Get(), 0);
    m->ScoreBlue = 5;
    EXPECT_EQ(m->ScoreBlue.Get(), 0);
    // Three accesses were made, a read, a write and a read, and each is expected to log.
    EXPECT_GE(a.world->log().Count("before the object is spawned"), 3u);
}

// ----------------------------------------------------------------------------------------- rpcs

TEST_F(SessionTest, EveryRpcRunsOnItsTargetsFromItsAllowedSourcesOnly) {
    // A braced list is evaluated from left to right, so a joins first and becomes the master. The
    // indices 0, 1 and 2 stand for a, b and c in the table below.
    Harness::Client* cl[] = {&Join("a"), &Join("b"), &Join("c")};
    const PlayerRef p[] = {cl[0]->runner->LocalPlayer(), cl[1]->runner->LocalPlayer(),
                           cl[2]->runner->LocalPlayer()};
    // The three clients get three roles on this object: b has state authority, c has input
    // authority and a has neither, so each source rule can be tried by a caller it allows and one
    // it refuses.
    NetworkObject* spawned = SpawnCharacter(*cl[1], p[2]);  // b owns it, c steers it
    ASSERT_NE(spawned, nullptr);
    const NetworkId character = spawned->Id();
    // The lookups below are dereferenced without a check, so both other clients must have their
    // copy first.
    ASSERT_TRUE(h.StepUntil(
        [&] { return CharacterOf(*cl[0]->world, character) && CharacterOf(*cl[2]->world, character); }));

    auto match = [&](int i) { return MatchOf(*cl[i]->world); };
    auto ch = [&](int i) { return CharacterOf(*cl[i]->world, character); };
    // One call and its expected effect: runsOn lists the clients where the handler must run
    // exactly once, and an empty list means the call is refused at its caller. The calls function
    // finds the right record on a given client, as some RPCs live on the match and others on the
    // character.
    struct Case {
        const char* what;
        std::function<void()> call;
        std::function<std::vector<RpcCall>&(int)> calls;
        std::vector<int> runsOn;
        int source;  // the caller, seen by every run
    } cases[] = {{"a proxy asks the authority",
                  [&] { match(1)->RPC_SelectTeam(true); }, [&](int i) -> auto& {return match(i)->calls;
}
, {0}, 1
}  // namespace
, {"the authority asks itself",
   [&] { match(0)->RPC_SelectTeam(false); }, [&](int i) -> auto& {return match(i)->calls;
}  // namespace hw::test
, {0}, 0
}
, {"the authority to all", [&] { match(0)->RPC_KickOff(4); }, [&](int i) -> auto& {return match(i)->calls;
}
, {0, 1, 2}, 0
}
, {"a proxy may not kick off", [&] { match(1)->RPC_KickOff(4); }, [&](int i) -> auto& {return match(i)->calls;
}
, {}, 1
}
, {"anyone to all", [&] { match(2)->RPC_GoalScored(true, 3); }, [&](int i) -> auto& {return match(i)->calls;
}
, {0, 1, 2}, 2
}
, {"the authority to proxies",
   [&] { match(0)->RPC_ToProxies(); }, [&](int i) -> auto& {return match(i)->calls;
}
, {1, 2}, 0
}
, {"run at the sender once the relay returns it", [&] { match(2)->RPC_Quiet(); }, [&](int i) -> auto& {return match(i)->calls;
}
, {0, 1, 2}, 2
}
, {"the owner speaks", [&] { ch(1)->RPC_Comm("hi"); }, [&](int i) -> auto& {return ch(i)->calls;
}
, {0, 1, 2}, 1
}
, {"a proxy may not speak", [&] { ch(0)->RPC_Comm("hi"); }, [&](int i) -> auto& {return ch(i)->calls;
}
, {}, 0
}
, {"input authority to the owner",
   [&] {
       // c steers the character and b holds it, so the call leaves c and runs on b alone.
       ch(2)->RPC_FromInput({1, 2, 3});
   },
   [&](int i) -> auto& {return ch(i)->calls;
}
, {1}, 2
}
, {"not the input authority",
   [&] {
       // a neither steers nor holds the character, so the handler runs nowhere.
       ch(0)->RPC_FromInput({1, 2, 3});
   },
   [&](int i) -> auto& {return ch(i)->calls;
}
, {}, 0
}
, {"anyone asks the owner", [&] { ch(0)->RPC_SetTeam(2); }, [&](int i) -> auto& {return ch(i)->calls;
}
, {1}, 0
}
,
}
;
for (auto& c : cases) {
    ClearCalls();
    c.call();
    // A call needs 20 ms to the relay and 20 ms on to its target; twenty frames, a third of a
    // second, leave ample room and would also show up a second delivery.
    h.Step(20);
    for (int i = 0; i < 3; ++i) {
        const auto& got = c.calls(i);
        const bool expected = std::count(c.runsOn.begin(), c.runsOn.end(), i) > 0;
        // This must stop the test on a mismatch, because got[0] is read just below.
        ASSERT_EQ(got.size(), expected ? 1u : 0u) << c.what << " on client " << i;
        if (!expected) continue;
        EXPECT_EQ(got[0].source, p[c.source]) << c.what << " on client " << i;
        // Local means that the caller is this client, not that the call skipped the relay:
        // RPC_Quiet returns to c through the relay and is still local there.
        EXPECT_EQ(got[0].local, i == c.source) << c.what << " on client " << i;
    }
    if (c.runsOn.empty()) {
        EXPECT_TRUE(cl[c.source]->world->log().Contains("not sent: this client may not call it")) << c.what;
    }
}
// A call that does not run at its sender waits there for the relay to accept it.
ClearCalls();
match(2)->RPC_Quiet();
EXPECT_TRUE(match(2)->calls.empty()) << "run before the relay took it";
h.Step(20);
EXPECT_EQ(match(2)->calls.size(), 1u);
// The owner applied the team it was asked for; everyone sees it.
ASSERT_TRUE(h.StepUntil([&] { return ch(0)->Team == 2 && ch(2)->Team == 2; }, 60));
// A network object argument arrives as the same object on every client.
ClearCalls();
// c passes its own copy of the character. What crosses is its identity, and each client's handler
// gets that client's copy, which is why the recorded id is the same on the three of them.
BallOf(*cl[2]->world)->Rpc_ChangePossessor(ch(2)->Object());
h.Step(20);
for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(BallOf(*cl[i]->world)->calls.size(), 1u);
    EXPECT_EQ(BallOf(*cl[i]->world)->calls[0].args, std::to_string(character.raw));
}
// Possessor is a replicated property, so b learns it from a later state rather than from the RPC
// itself; hence the wait.
ASSERT_TRUE(h.StepUntil([&] { return BallOf(*cl[1]->world)->Possessor == character; }, 60));
}

TEST_F(SessionTest, APayloadOver512BytesIsNotSentAndAStringJustUnderItIs) {
    auto& a = Join("a");
    auto& b = Join("b");
    NetworkObject* mine = SpawnCharacter(b);
    ASSERT_TRUE(h.StepUntil([&] { return CharacterOf(*a.world, mine->Id()); }));
    TestCharacter* there = CharacterOf(*a.world, mine->Id());
    TestCharacter* here = CharacterOf(*b.world, mine->Id());

    const std::string fits(512 - 4, 'x');  // a 4-byte length and 508 bytes: exactly 512
    here->RPC_Comm(fits);
    h.ExpectLoggedError("payload of 513 bytes exceeds 512");
    // 509 bytes of text and the 4-byte length make 513, one over the limit.
    here->RPC_Comm(fits + "y");
    h.Step(20);
    ASSERT_EQ(there->calls.size(), 1u);
    EXPECT_EQ(there->calls[0].args, fits);
    EXPECT_EQ(here->calls.size(), 1u);  // the refused call did not run at the sender either
    EXPECT_TRUE(b.world->log().Contains("payload of 513 bytes exceeds 512"));

    // These are 256 characters in 258 bytes, so a length counted in characters would lose the last
    // two bytes, and one kept in a single byte would overflow.
    const std::string twoByteChars = std::string(254, 'a') + "\xC3\xA9\xC3\xA9";  // 258 bytes of UTF-8
    here->RPC_Comm(twoByteChars);
    h.Step(20);
    ASSERT_EQ(there->calls.size(), 2u);
    EXPECT_EQ(there->calls[1].args, twoByteChars);
}

// A relay that lets a client burst, so one frame can carry more than one packet may hold.
class BusySessionTest : public SessionTest {
protected:
    // Static because it supplies the base class's constructor argument, at a time when no fixture
    // object exists yet.
    static HarnessOptions Busy() {
        HarnessOptions o;
        o.relay.rpcBurst = 1000;
        return o;
    }
    BusySessionTest() : SessionTest(Busy()) {}
};

// More messages or bytes than one packet may carry are split over several, both ways, in order.
TEST_F(BusySessionTest, AFrameOfManyRpcsIsSplitIntoPacketsThatTheRelayAndClientsRead) {
    auto& a = Join("a");
    auto& b = Join("b");
    NetworkObject* mine = SpawnCharacter(a);
    ASSERT_TRUE(h.StepUntil([&] { return CharacterOf(*b.world, mine->Id()); }));
    ClearCalls();

    // With 44 messages over the cap, one packet can't hold the frame's calls, whatever the cap is.
    const int many = static_cast<int>(kMaxMessagesPerPacket) + 44;  // tiny RPCs, over the message cap
    for (int i = 0; i < many; ++i) MatchOf(*a.world)->RPC_GoalScored(true, i);
    const std::string big(500, 'z');  // over the client packet's bytes in a handful of RPCs
    // Each call carries 500 bytes and a 4-byte length, so the twelve add 6048 payload bytes to the
    // same frame.
    for (int i = 0; i < 12; ++i) CharacterOf(*a.world, mine->Id())->RPC_Comm(big);
    h.Step(20);

    const auto& goals = MatchOf(*b.world)->calls;
    ASSERT_EQ(goals.size(), static_cast<std::size_t>(many));
    // The arguments carry the loop index, so comparing them in sequence proves the order across
    // packet boundaries as well as the count.
    for (int i = 0; i < many; ++i) EXPECT_EQ(goals[i].args, fmt::format("true {}", i));
    EXPECT_EQ(CharacterOf(*b.world, mine->Id())->calls.size(), 12u);
    // Zero kicks and a running client show that the relay accepted the packets as well formed,
    // rather than merely that the calls got through.
    EXPECT_EQ(h.Relay().Server().TamperKicks(), 0u);
    EXPECT_TRUE(a.runner->IsRunning());
}

TEST_F(SessionTest, EachArgumentKindCrossesTheRelayAsTheHandlerDeclaresIt) {
    auto& a = Join("a");
    auto& b = Join("b");
    NetworkObject* mine = SpawnCharacter(b);
    ASSERT_TRUE(h.StepUntil([&] { return CharacterOf(*a.world, mine->Id()); }));
    TestCharacter* there = CharacterOf(*a.world, mine->Id());
    TestCharacter* here = CharacterOf(*b.world, mine->Id());

    // The values are picked to show a loss: a fraction with no exact binary form, negative
    // numbers, a very small float and a two-byte character. The space after the hex escape ends
    // it; a following hex digit would be read as part of it.
    here->RPC_Mixed(-0.1f, -7, Vec3(1.5f, -2.25f, 1e-7f), "caf\xC3\xA9 ok");
    h.Step(20);
    ASSERT_EQ(there->calls.size(), 1u);
    ASSERT_EQ(here->calls.size(), 1u);  // every client is a target and it runs at the sender
    // The handler records its arguments as text, so one comparison covers the four kinds and their
    // order.
    EXPECT_EQ(there->calls[0].args, "-0.1 -7 1.5 -2.25 1e-07 caf\xC3\xA9 ok");
    EXPECT_EQ(there->calls[0].args, here->calls[0].args);
    EXPECT_EQ(there->calls[0].source, b.runner->LocalPlayer());
    EXPECT_FALSE(there->calls[0].local);
    EXPECT_TRUE(here->calls[0].local);
}

TEST_F(SessionTest, NothingIsSentWhileReSimulating) {
    auto& a = Join("a");
    auto& b = Join("b");
    // The function runs before RunAsResimulation returns, so the flag is already down again at the
    // next check.
    a.runner->RunAsResimulation([&] {
        EXPECT_TRUE(a.runner->IsResimulation());
        // a may make this call, as the same one shows further down, so re-simulation alone is what
        // stops it. It doesn't run at the sender either.
        MatchOf(*a.world)->RPC_KickOff(1);
    });
    EXPECT_FALSE(a.runner->IsResimulation());
    h.Step(20);
    EXPECT_TRUE(MatchOf(*a.world)->calls.empty());
    EXPECT_TRUE(MatchOf(*b.world)->calls.empty());
    MatchOf(*a.world)->RPC_KickOff(1);
    h.Step(20);
    EXPECT_EQ(MatchOf(*b.world)->calls.size(), 1u);
}

// ------------------------------------------------------------------------------------ authority

TEST_F(SessionTest, OfTwoRequestsFromTheSameEpochOneWinsAndTheOtherIsTold) {
    auto& a = Join("a");
    auto& b = Join("b");
    auto& c = Join("c");
    int refusedB = 0, refusedC = 0;
    b.runner->AuthorityRefused.Add([&](NetworkObject&) { ++refusedB; });
    c.runner->AuthorityRefused.Add([&](NetworkObject&) { ++refusedC; });
    NetworkObject* ballB = BallOf(*b.world)->Object();
    NetworkObject* ballC = BallOf(*c.world)->Object();
    // Both requests are made against this epoch with no frame in between, so neither client can
    // know of the other's when it asks.
    const std::uint32_t epoch = ballB->AuthorityEpoch();
    ASSERT_EQ(epoch, ballC->AuthorityEpoch());
    ballB->RequestStateAuthority();
    ballC->RequestStateAuthority();
    h.Step(30);
    // Comparing the two flags for inequality means exactly one of them holds the ball.
    EXPECT_NE(ballB->HasStateAuthority(), ballC->HasStateAuthority());
    EXPECT_EQ(refusedB + refusedC, 1);
    // The refusal is raised on the losing client and not on the winner.
    EXPECT_EQ(ballB->HasStateAuthority() ? refusedC : refusedB, 1);
    const PlayerRef winner = ballB->StateAuthority();
    for (auto* cl : {&a, &b, &c}) {
        NetworkObject* ball = BallOf(*cl->world)->Object();
        EXPECT_EQ(ball->StateAuthority(), winner);
        // The refused request leaves the epoch alone: two requests raise it by one, on each of the
        // three clients.
        EXPECT_EQ(ball->AuthorityEpoch(), epoch + 1);
        EXPECT_EQ(BallOf(*cl->world)->authorityChanges, 1);
    }
    // The loser asks again from the new epoch and gets it.
    NetworkObject* loser = ballB->HasStateAuthority() ? ballC : ballB;
    // Asking again works because the loser has by now received the grant to the other and with it
    // the new epoch.
    loser->RequestStateAuthority();
    ASSERT_TRUE(h.StepUntil([&] { return loser->HasStateAuthority(); }, 60));
}

TEST_F(SessionTest, ARequestAnsweredAfterLongLatencyIsGrantedWhenTheAnswerArrives) {
    auto& a = Join("a");
    auto& slow = Join("slow");
    // The link is slowed only after joining, so the start itself isn't held up by the long delay.
    h.SetLink(slow, LinkSettings::Symmetric({1.5, 0.0, 0.0}));
    NetworkObject* ball = BallOf(*slow.world)->Object();
    const double askedAt = h.Now();
    ball->RequestStateAuthority();
    ball->RequestStateAuthority();  // one request per epoch is enough
    h.Step(120);                    // two seconds: the grant is still on its way back
    EXPECT_FALSE(ball->HasStateAuthority());
    // The request reaches the relay after 1.5 s, so at two seconds a already names the new holder,
    // while slow won't know until about three. In that gap neither client may write the ball.
    EXPECT_EQ(BallOf(*a.world)->Object()->StateAuthority(), slow.runner->LocalPlayer());
    ASSERT_TRUE(h.StepUntil([&] { return ball->HasStateAuthority(); }, 120));
    EXPECT_GE(h.Now() - askedAt, 3.0);  // 1.5 s there and 1.5 s back
    EXPECT_FALSE(BallOf(*a.world)->Object()->HasStateAuthority());
}

// A link to the real relay that can hold back the unreliable packets it receives and hand them
// over later, as a network may when bundles and reliable messages take different paths.
class HoldingTransport : public ITransport {
public:
    explicit HoldingTransport(std::unique_ptr<ITransport> inner, bool& hold) : inner_(std::move(inner)), hold_(hold) {}
    void Connect(std::string_view address) override { inner_->Connect(address); }
    void Send(Channel ch, std::span<const std::uint8_t> bytes) override { inner_->Send(ch, bytes); }
    void Service() override { inner_->Service(); }
    // While holding, reliable packets overtake unreliable ones, which are set aside. Once
    // released, the held packets come out first, oldest first and one per call, ahead of anything
    // newer.
    bool Receive(ReceivedPacket& out) override {
        if (!hold_ && !held_.empty()) {
            out = std::move(held_.front());
            held_.erase(held_.begin());
            return true;
        }
        // The loop goes on past a packet it sets aside; returning false there would tell the
        // caller that nothing is waiting while a reliable packet may stand behind it.
        while (inner_->Receive(out)) {
            if (!hold_ || out.channel == Channel::Reliable) return true;
            held_.push_back(std::move(out));
        }
        return false;
    }
    TransportState State() const override { return inner_->State(); }
    ShutdownReason DisconnectReason() const override { return inner_->DisconnectReason(); }
    void Disconnect() override { inner_->Disconnect(); }
    TransportStats Stats() const override { return inner_->Stats(); }

private:
    std::unique_ptr<ITransport> inner_;
    // A reference to the test's own flag, so a change there takes effect at the next Receive.
    bool& hold_;
    std::vector<ReceivedPacket> held_;
};

// Bundles still carrying the old authority's state, delivered after the grant, must not overwrite
// what the new authority wrote.
TEST_F(SessionTest, ABundleArrivingAfterAGrantNeverOverwritesTheNewAuthoritysWords) {
    auto& a = Join("a");
    bool hold = false;
    // Join isn't used here, because the transport must be replaced between adding the client and
    // starting it.
    auto& b = h.AddClient("b", BuildTestScene);
    b.runner->SetTransport([&] {
        return std::make_unique<HoldingTransport>(h.Relay().CreateTransport(b.link, "", &b.linkId), hold);
    });
    ASSERT_TRUE(h.StartAndWait(b, Shared("room")));
    TestBall* ballA = BallOf(*a.world);
    TestBall* ballB = BallOf(*b.world);
    ballA->Object()->RequestStateAuthority();
    ASSERT_TRUE(h.StepUntil([&] { return ballA->HasStateAuthority(); }, 60));
    ballA->Possessor = kMatchId;
    // Flipping IsPass changes the ball each frame, so that the bundles keep carrying a's view of
    // it, Possessor included.
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            ballA->IsPass = !ballA->IsPass;  // a record of the ball in every bundle
            h.Step();
        }
    };
    step(30);
    ASSERT_EQ(ballB->Possessor.Get(), kMatchId);

    hold = true;
    step(10);  // bundles with a's ball wait on b's side
    ballB->Object()->RequestStateAuthority();
    // b gets the grant while its unreliable packets are still held, so the grant is sure to arrive
    // before the old bundles.
    ASSERT_TRUE(h.StepUntil([&] { return ballB->HasStateAuthority(); }, 60));
    ballB->Possessor = kBallId;
    // The held bundles now arrive with kMatchId in Possessor, after b has written kBallId. b must
    // discard them, or its own value would be undone.
    hold = false;
    step(30);
    EXPECT_EQ(ballB->Possessor.Get(), kBallId);
    ASSERT_TRUE(h.StepUntil([&] { return ballA->Possessor.Get() == kBallId; }, 60)) << "and b's word reaches a";
}

// An RPC for the state authority that reaches the old one after authority moved on is dropped
// there: it never runs on a client that no longer holds the object.
TEST_F(SessionTest, AnRpcForTheStateAuthorityArrivingAfterAuthorityMovedIsDropped) {
    bool hold = false;
    auto& a = h.AddClient("a", BuildTestScene);
    a.runner->SetTransport([&] {
        return std::make_unique<HoldingTransport>(h.Relay().CreateTransport(a.link, "", &a.linkId), hold);
    });
    ASSERT_TRUE(h.StartAndWait(a, Shared("room")));
    auto& b = Join("b");
    auto& c = Join("c");
    TestBall* ballA = BallOf(*a.world);
    ballA->Object()->RequestStateAuthority();
    // The wait watches c's copy, since c is the client about to call the ball's authority.
    ASSERT_TRUE(h.StepUntil([&] { return BallOf(*c.world)->Object()->StateAuthority() == a.runner->LocalPlayer(); }));
    BallOf(*c.world)->Rpc_Nudge(1);
    h.Step(10);
    ASSERT_EQ(ballA->calls.size(), 1u) << "it reaches the authority";

    // Only unreliable packets are kept back, so a still hears that authority has moved while the
    // nudge waits at its side.
    hold = true;
    BallOf(*c.world)->Rpc_Nudge(2);  // on its way to a, held on a's side
    h.Step(10);
    BallOf(*b.world)->Object()->RequestStateAuthority();
    // a must know it has lost the ball before the nudge is released; otherwise it would rightly
    // run the call.
    ASSERT_TRUE(h.StepUntil([&] { return !ballA->HasStateAuthority(); }, 60));
    hold = false;
    h.Step(10);
    EXPECT_EQ(ballA->calls.size(), 1u) << "the old authority dropped the late call";
    EXPECT_TRUE(BallOf(*b.world)->calls.empty()) << "the relay sent it to the authority of its time only";
    // A fresh call goes to b, which shows that the late one was dropped for being late and not
    // because nudges had stopped working.
    BallOf(*c.world)->Rpc_Nudge(3);
    h.Step(10);
    ASSERT_EQ(BallOf(*b.world)->calls.size(), 1u);
    EXPECT_EQ(BallOf(*b.world)->calls[0].args, "3");
}

// --------------------------------------------------------------------------------- leaving

TEST_F(SessionTest, WhenTheMasterLeavesTheNextTakesTheMasterObjectsAndTheBallWaits) {
    auto& a = Join("a");
    auto& b = Join("b");
    auto& c = Join("c");
    std::vector<PlayerRef> masters;
    // Recorded on c, which neither leaves nor takes over, so the list shows what a bystander is
    // told: one change, naming b.
    c.runner->MasterChanged.Add([&](PlayerRef p) { masters.push_back(p); });
    ASSERT_TRUE(a.runner->IsSharedModeMasterClient());
    a.runner->Shutdown();
    ASSERT_TRUE(h.StepUntil([&] { return b.runner->IsSharedModeMasterClient(); }, 60));
    EXPECT_EQ(masters, std::vector<PlayerRef>{b.runner->LocalPlayer()});
    EXPECT_FALSE(c.runner->IsSharedModeMasterClient());
    h.Step(10);
    EXPECT_TRUE(MatchOf(*b.world)->HasStateAuthority());
    EXPECT_EQ(MatchOf(*c.world)->Object()->StateAuthority(), b.runner->LocalPlayer());
    // The two scene objects part ways here: the match passes to the new master by itself, while
    // the ball is left with no authority until someone asks for it.
    for (auto* cl : {&b, &c}) EXPECT_TRUE(BallOf(*cl->world)->Object()->StateAuthority().IsNone());
    EXPECT_EQ(c.runner->ActivePlayers().size(), 2u);
    EXPECT_EQ(a.runner->LastShutdownReason(), ShutdownReason::Ok);
    // Shutting down despawns the match in the leaver's own world too, once.
    EXPECT_EQ(MatchOf(*a.world)->despawned, 1);

    // A request for an object that nobody holds is granted like any other, and c needn't be the
    // master to make it.
    BallOf(*c.world)->Object()->RequestStateAuthority();
    ASSERT_TRUE(h.StepUntil([&] { return BallOf(*c.world)->HasStateAuthority(); }, 60));
}

TEST_F(SessionTest, AClientThatVanishesIsDroppedByTheRelayAndNoticesItself) {
    auto& a = Join("a");
    auto& b = Join("b");
    int left = 0;
    b.runner->PlayerLeft.Add([&](PlayerRef) { ++left; });
    h.SetLink(a, LinkSettings{kLan, kLan, true});  // the cable is pulled
    const double pulled = h.Now();
    // The master's duties move on at once; dropping the silent player waits for the long timeout.
    ASSERT_TRUE(h.StepUntil([&] { return b.runner->IsSharedModeMasterClient(); }, 20 * 60));
    // The relay acts on silence in two stages: the master role moves within 2.5 s, while the
    // silent player still counts as present, as the next check shows.
    EXPECT_LT(h.Now() - pulled, 2.5);
    EXPECT_EQ(left, 0);
    // With the link cut, a can't be told that it was dropped. It has to conclude so from the
    // silence, and reports ConnectionLost instead of the Ok of a chosen shutdown.
    ASSERT_TRUE(h.StepUntil([&] { return !a.runner->IsRunning(); }, 20 * 60));
    EXPECT_EQ(a.runner->LastShutdownReason(), ShutdownReason::ConnectionLost);
    ASSERT_TRUE(h.StepUntil([&] { return left == 1; }, 20 * 60));
}

TEST_F(SessionTest, ALeavingPlayersObjectsGoAndItsPlayerObjectIsForgotten) {
    auto& a = Join("a");
    auto& b = Join("b");
    NetworkObject* mine = SpawnCharacter(b);
    b.runner->SetPlayerObject(b.runner->LocalPlayer(), mine);
    const NetworkId id = mine->Id();
    NetworkObject* seen = nullptr;
    ASSERT_TRUE(h.StepUntil([&] { return a.runner->TryGetPlayerObject(b.runner->LocalPlayer(), seen); }));
    EXPECT_EQ(seen->Id(), id);
    TestCharacter* proxy = CharacterOf(*a.world, id);
    ASSERT_NE(proxy, nullptr);
    // The object is about to be destroyed, so its end is watched through a Ref, which then tests
    // false; the bare proxy pointer must not be used after that.
    Ref<TestCharacter> watch(proxy);
    // Read before the shutdown, since the player is still needed for the lookup after b has left
    // its session.
    const PlayerRef bp = b.runner->LocalPlayer();
    b.runner->Shutdown();
    ASSERT_TRUE(h.StepUntil([&] { return !watch; }, 60));
    EXPECT_FALSE(a.runner->TryGetPlayerObject(bp, seen));
    EXPECT_EQ(a.runner->FindObject(id), nullptr);
}

TEST_F(SessionTest, DespawningIsTheAuthoritysAndReachesEveryone) {
    auto& a = Join("a");
    auto& b = Join("b");
    NetworkObject* smoke = b.runner->Spawn("Smoke");
    ASSERT_NE(smoke, nullptr);
    const NetworkId id = smoke->Id();
    ASSERT_TRUE(h.StepUntil([&] { return a.runner->FindObject(id) != nullptr; }));
    h.ExpectLoggedError("only its state authority may");
    // A refused despawn is logged and leaves the object in place, on the caller's side as well.
    a.runner->Despawn(a.runner->FindObject(id));  // not a's to despawn
    h.Step(10);
    EXPECT_NE(a.runner->FindObject(id), nullptr);
    EXPECT_TRUE(a.world->log().Contains("only its state authority may"));
    b.runner->Despawn(smoke);
    ASSERT_TRUE(h.StepUntil([&] { return a.runner->FindObject(id) == nullptr; }));
    EXPECT_EQ(b.runner->FindObject(id), nullptr);
}

// -------------------------------------------------------------------------------- late joiners

TEST_F(SessionTest, ALateJoinerStartsFromTheCurrentState) {
    auto& a = Join("a");
    TestMatch* ma = MatchOf(*a.world);
    ma->ScoreBlue = 7;
    ma->Banner = "Second half";
    // Spawned at one place and then moved to another, so that a late joiner who was given the
    // spawn position would be found out.
    NetworkObject* mine = SpawnCharacter(a, {}, {5, 0, 3});
    auto* ch = mine->GetComponent<TestCharacter>();
    ch->Nickname = "AVeryLongNicknameIndeed";
    ch->Hair = Color(0.25f, 0.5f, 0.75f, 1.0f);
    mine->transform().SetPosition({6, 0, -2});
    h.Step(30);

    auto& late = Join("late");
    TestMatch* ml = MatchOf(*late.world);
    // Read from what the Spawned hook saw, not from the present value, which a later state could
    // have put right in the meantime.
    EXPECT_EQ(ml->scoreAtSpawn, 7);  // Spawned already sees the current state
    EXPECT_EQ(ml->bannerAtSpawn, "Second half");
    ASSERT_TRUE(h.StepUntil([&] { return CharacterOf(*late.world, mine->Id()) != nullptr; }));
    TestCharacter* proxy = CharacterOf(*late.world, mine->Id());
    EXPECT_EQ(proxy->nicknameAtSpawn, "AVeryLongNicknam");  // cut to 16 characters
    EXPECT_EQ(proxy->Hair.Get(), Color(0.25f, 0.5f, 0.75f, 1.0f));
    // The transform is interpolated, so the proxy gets half a second to settle on its final
    // position.
    h.Step(30);
    EXPECT_NEAR(proxy->transform().position().x, 6.0f, 0.01f);
    EXPECT_NEAR(proxy->transform().position().z, -2.0f, 0.01f);
}

// ---------------------------------------------------------------------------- single player

TEST_F(SessionTest, SinglePlayerRunsTheSameApiWithoutARelay) {
    auto& solo = h.AddClient("solo", BuildTestScene);
    StartGameArgs args;
    args.gameMode = GameMode::Single;
    args.sessionName = "practice";
    ASSERT_TRUE(h.StartAndWait(solo, args));
    EXPECT_TRUE(solo.runner->IsSinglePlayer());
    EXPECT_TRUE(solo.runner->IsSharedModeMasterClient());
    EXPECT_EQ(solo.runner->ActivePlayers(), std::vector<PlayerRef>{solo.runner->LocalPlayer()});
    EXPECT_EQ(solo.runner->GetSessionInfo().name, "practice");
    TestMatch* m = MatchOf(*solo.world);
    EXPECT_TRUE(m->HasStateAuthority());
    EXPECT_EQ(m->spawned, 1);
    m->RPC_KickOff(4);
    m->RPC_SelectTeam(true);
    // No frame has run since the two calls: without a relay to wait for, the handlers have already
    // run.
    EXPECT_EQ(m->calls.size(), 2u);
    NetworkObject* bot = solo.runner->Spawn("Character");
    ASSERT_NE(bot, nullptr);
    EXPECT_TRUE(bot->HasStateAuthority());
    bot->GetComponent<TestCharacter>()->RPC_Comm("gg");
    EXPECT_EQ(bot->GetComponent<TestCharacter>()->calls.size(), 1u);
    const int ticks = m->ticks;
    h.Step(60);
    // Single player ticks from the same frame time, one tick for each of the sixty frames.
    EXPECT_EQ(m->ticks - ticks, 60);
    // The harness still has a relay, but this client never connected to it.
    EXPECT_EQ(h.Relay().Server().ClientCount(), 0u);
    solo.runner->Shutdown();
    EXPECT_EQ(m->despawned, 1);
}

// A hook that spawns and despawns during a tick: the newcomer's first tick is the next one, and
// an object despawned before its turn is not ticked again.
TEST_F(SessionTest, ObjectsSpawnedOrDespawnedDuringATickJoinOrLeaveThePassAtOnce) {
    auto& solo = h.AddClient("solo", BuildTestScene);
    StartGameArgs args;
    args.gameMode = GameMode::Single;
    ASSERT_TRUE(h.StartAndWait(solo, args));
    NetworkRunner& r = *solo.runner;
    auto character = [&](NetworkObject* o) { return o ? o->GetComponent<TestCharacter>() : nullptr; };
    TestCharacter* first = character(r.Spawn("Character"));
    TestCharacter* second = character(r.Spawn("Character"));
    NetworkObject* lastObject = r.Spawn("Character");
    TestCharacter* last = character(lastObject);
    ASSERT_TRUE(first && second && last);
    ASSERT_LT(first->Object()->Id(), lastObject->Id());  // the pass reaches `first` before `last`
    TestCharacter* newcomer = nullptr;
    // The hook runs on each tick of this character; the check on newcomer limits the spawn and the
    // despawn to the first one.
    first->onTick = [&](TestCharacter&) {
        if (newcomer) return;
        newcomer = character(r.Spawn("Character"));
        r.Despawn(lastObject);
    };
    h.Step(1);
    ASSERT_NE(newcomer, nullptr);
    EXPECT_EQ(first->ticks, 1);
    EXPECT_EQ(second->ticks, 1);
    // The tick pass was already under way when this object was despawned, so the pass must notice
    // the removal instead of working through an older list.
    EXPECT_EQ(last->ticks, 0);
    EXPECT_EQ(last->despawned, 1);
    // The newcomer is registered at once, as the two checks below show, but doesn't tick in the
    // pass that created it.
    EXPECT_EQ(newcomer->ticks, 0);
    EXPECT_EQ(r.Objects().size(), 5u);  // the match, the ball and three characters
    EXPECT_EQ(r.FindObject(newcomer->Object()->Id()), newcomer->Object());
    h.Step(1);
    EXPECT_EQ(newcomer->ticks, 1);
    EXPECT_EQ(first->ticks, 2);
}

// ------------------------------------------------------------------------ hooks that throw

// A network hook or RPC handler that throws is logged naming it and its object; the session and
// the frame go on.
TEST(NetworkHookFailure, IsLoggedNamingHookAndObjectAndTheSessionGoesOn) {
    for (std::string hook :
         {"Spawned", "FixedUpdateNetwork", "Render", "RPC_KickOff", "StateAuthorityChanged", "Despawned"}) {
        SCOPED_TRACE(hook);
        // Each hook gets its own relay and clients, so an earlier failure can't supply the log
        // line or the state that this one is checked for.
        Harness h(TestSchema());
        const std::string line = hook + " of Match (test::TestMatch) threw: boom in " + hook + "; the frame goes on";
        h.ExpectLoggedError(line);
        auto& a = h.AddClient("a", BuildTestScene, LinkSettings::Symmetric(kLan));
        ASSERT_TRUE(h.StartAndWait(a, Shared("room")));
        auto& b = h.AddClient("b", BuildTestScene, LinkSettings::Symmetric(kLan));
        TestMatch* mb = MatchOf(*b.world);
        // Set before the start, because Spawned already runs while b is joining.
        mb->throwIn = hook;
        ASSERT_TRUE(h.StartAndWait(b, Shared("room")));
        h.Step(10);
        MatchOf(*a.world)->RPC_KickOff(2);
        h.Step(10);
        // The handler records the call before it throws, so a count of one holds for each hook in
        // the list, RPC_KickOff included.
        EXPECT_EQ(mb->calls.size(), 1u) << "the handler ran up to its throw";
        a.runner->Shutdown();  // b takes the match object
        // Taking over the match is what calls StateAuthorityChanged on b.
        ASSERT_TRUE(h.StepUntil([&] { return mb->HasStateAuthority(); }, 120));
        const int ticks = mb->ticks;
        h.Step(10);
        // The count rises by ten even when FixedUpdateNetwork itself throws each time, so a
        // failing hook is called again on the next tick.
        EXPECT_EQ(mb->ticks, ticks + 10) << "the network ticks went on";
        EXPECT_TRUE(b.runner->IsRunning());
        b.runner->Shutdown();
        EXPECT_EQ(mb->despawned, 1);
        // The log is checked only at the end, because Despawned doesn't run until the shutdown
        // just above.
        EXPECT_TRUE(b.world->log().Contains(line));
    }
}

// ----------------------------------------------------------------------------- failed starts

TEST_F(SessionTest, FailedStartsNameTheirReason) {
    // The room is made for one player, so a alone fills it. The next client asks for eight, but
    // the limit of the existing room counts.
    Join("a", LinkSettings::Symmetric(kLan), Shared("duo", 1));
    auto& full = h.AddClient("full", BuildTestScene, LinkSettings::Symmetric(kLan));
    auto task = h.Start(full, Shared("duo"));
    ASSERT_TRUE(h.StepUntil([&] { return task.done(); }));
    EXPECT_EQ(task.value().reason, ShutdownReason::GameIsFull);
    EXPECT_FALSE(full.runner->IsRunning());

    h.Relay().SetOffline(true);
    auto& lost = h.AddClient("lost", BuildTestScene, LinkSettings::Symmetric(kLan));
    auto timeout = h.Start(lost, Shared("any"));
    // Nine seconds without an answer must not end the start, and the next wait allows two more, so
    // the timeout has to fall between nine and eleven seconds.
    h.Step(9 * 60);
    EXPECT_FALSE(timeout.done());
    ASSERT_TRUE(h.StepUntil([&] { return timeout.done(); }, 2 * 60));
    EXPECT_EQ(timeout.value().reason, ShutdownReason::ConnectionTimeout);
    h.Relay().SetOffline(false);

    // The runner that was turned away from the full room is used again, so a failed start must
    // leave it ready for another.
    auto again = full.runner->StartGame(Shared("duo"));
    h.ExpectLoggedError("the runner is already running");
    // No frame runs between the two starts: the first is still pending, and that already counts as
    // running.
    auto twice = full.runner->StartGame(Shared("duo"));
    EXPECT_EQ(twice.value().reason, ShutdownReason::AlreadyRunning);
    full.runner->Shutdown();
    EXPECT_EQ(again.value().reason, ShutdownReason::Ok);
    // A shutdown during a pending start completes it with the reason Ok and ok false, so a caller
    // must test ok and not the reason.
    EXPECT_FALSE(again.value().ok);
}

// A start whose fields the relay could not accept is refused here, naming the limit; the relay
// never sees a malformed join, so no honest client is kicked for one.
TEST_F(SessionTest, AStartBeyondAFieldLimitIsRefusedBeforeAnythingIsSent) {
    auto named = [](std::string name) { return Shared(std::move(name)); };
    // Edits one field of an otherwise valid start, so the refusal can have no other cause.
    auto with = [](auto edit) {
        StartGameArgs a = Shared("room");
        edit(a);
        return a;
    };
    struct Case {
        const char* what;
        StartGameArgs args;
        const char* says;
    } cases[] = {
        {"a 70-byte session name", named(std::string(70, 's')),
         "the session name is 70 bytes, over its limit of 64"},
        {"a control character", named("tab\there"), "the session name holds a control character"},
        {"a 17-byte region", with([](StartGameArgs& a) { a.fixedRegion = std::string(17, 'r'); }),
         "the region is 17 bytes, over its limit of 16"},
        {"a 65-byte version", with([](StartGameArgs& a) { a.appVersion = std::string(65, 'v'); }),
         "the app version is 65 bytes, over its limit of 64"},
        {"a generated name of 70 bytes", with([](StartGameArgs& a) {
             // With no name given, the generator supplies one. Its 70 bytes aren't known until it
             // is called, so the limit has to be checked on generated names as well.
             a.sessionName.clear();
             a.matchmakingMode = MatchmakingMode::FillRoom;
             a.sessionNameGenerator = [] { return std::string(70, 'g'); };
         }),
         "a generated session name is 70 bytes, over its limit of 64"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        h.ExpectLoggedError(c.says);
        auto& client = h.AddClient(c.what, BuildTestScene, LinkSettings::Symmetric(kLan));
        auto task = h.Start(client, c.args);
        ASSERT_TRUE(h.StepUntil([&] { return task.done(); }, 60));
        EXPECT_FALSE(task.value().ok);
        EXPECT_EQ(task.value().reason, ShutdownReason::InvalidArguments);
        EXPECT_FALSE(client.runner->IsRunning());
        EXPECT_TRUE(client.world->log().Contains(c.says)) << "the refusal names the limit";
    }
    // Half a second for anything that was sent after all to reach the relay, before the counts
    // below are taken.
    h.Step(30);
    EXPECT_EQ(h.Relay().Server().TamperKicks(), 0u);
    EXPECT_EQ(h.Relay().Server().SessionCount(), 0u);
    Join("a", LinkSettings::Symmetric(kLan), Shared(std::string(64, 's')));  // exactly the limit plays
}

// ------------------------------------------------------------------------- motion and timing

TEST_F(SessionTest, ProxiesFollowSmoothlyBehindTheAuthorityDespiteJitterAndLoss) {
    // Delay, jitter and loss are all present, on both clients' links, so packets can arrive late,
    // unevenly or not at all.
    auto& a = Join("a", LinkSettings::Symmetric({0.040, 0.030, 0.1}));
    auto& b = Join("b", LinkSettings::Symmetric({0.040, 0.030, 0.1}));
    NetworkObject* runner = SpawnCharacter(a);
    ASSERT_TRUE(h.StepUntil([&] { return CharacterOf(*b.world, runner->Id()) != nullptr; }));
    Transform& proxy = CharacterOf(*b.world, runner->Id())->transform();
    float lastX = -1;
    int backwards = 0;
    float maxLag = 0, maxStep = 0;
    for (int frame = 0; frame < 240; ++frame) {
        runner->transform().SetPosition({frame * 7.0f / 60, 0, 0});  // 7 m/s along x
        h.Step();
        const float x = proxy.position().x;
        // The first second is left out while the proxy's playback gets going; from then on each
        // frame is measured.
        if (frame > 60) {
            backwards += x < lastX - 1e-4f ? 1 : 0;
            maxStep = std::max(maxStep, x - lastX);
            maxLag = std::max(maxLag, frame * 7.0f / 60 - x);
        }
        lastX = x;
    }
    EXPECT_EQ(backwards, 0);
    // One tick's motion is 7/60 m, about 0.117 m, so no single frame may move the proxy by 0.35 m
    // or more.
    EXPECT_LT(maxStep, 7.0f / 60 * 3);  // no jumps of several ticks' motion
    EXPECT_LT(maxLag, 7.0f * 0.35f);    // about latency plus the interpolation delay
    // The lag must lie between 0.35 m and 2.45 m, that is 0.05 s and 0.35 s of motion. The lower
    // bound shows that the proxy really trails the authority instead of guessing ahead.
    EXPECT_GT(maxLag, 7.0f * 0.05f);
}

TEST_F(SessionTest, RoundTripTimesAreMeasuredByTheRelayAndShared) {
    auto& a = Join("a", LinkSettings::Symmetric({0.030, 0.0, 0.0}));
    auto& b = Join("b", LinkSettings::Symmetric({0.100, 0.0, 0.0}));
    h.Step(5 * 60);
    // Each client is asked about both players, so the other one's time must have been passed on to
    // it.
    for (auto* c : {&a, &b}) {
        // Packets are handled on frame boundaries: up to two frames over the link's round trip.
        EXPECT_NEAR(c->runner->GetPlayerRtt(a.runner->LocalPlayer()), 0.060 + 1 / 60.0, 1 / 60.0);
        EXPECT_NEAR(c->runner->GetPlayerRtt(b.runner->LocalPlayer()), 0.200 + 1 / 60.0, 1 / 60.0);
    }
}

TEST_F(SessionTest, TicksRunFromTheFrameTimeInWholeSteps) {
    auto& a = Join("a");
    TestMatch* m = MatchOf(*a.world);
    const int before = m->ticks;
    const auto tick = a.runner->Tick();
    // The world is driven directly and not through the harness, so the test decides the length of
    // each frame. Half a step is too little for a tick and is kept for later.
    a.world->Frame(0.5f / 60);
    EXPECT_EQ(m->ticks, before);
    // The kept 0.5 and these 2.6 make 3.1 steps, hence three ticks. Had the half been thrown away,
    // there would be two.
    a.world->Frame(2.6f / 60);
    EXPECT_EQ(m->ticks, before + 3);
    EXPECT_EQ(a.runner->Tick(), tick + 3);
    // The time is derived from the tick number, so it can't drift as a sum of frame times would.
    EXPECT_DOUBLE_EQ(a.runner->SimulationTime(), static_cast<double>(a.runner->Tick()) / 60.0);
}

}  // namespace
}  // namespace hw::test
