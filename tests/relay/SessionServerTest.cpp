// The relay's session rules, driven with raw messages: joining and matchmaking, master migration,
// authority arbitration, RPC routing, late joiners, round trips, and hostile clients.
#include <gtest/gtest.h>

#include "support/RelayProbe.h"
#include "support/TestSchema.h"

namespace hw::test {
namespace {

class SessionServerTest : public ::testing::Test {
protected:
    // Derived fixtures pass their own limits here, because the relay takes its configuration when
    // it is constructed.
    explicit SessionServerTest(SessionServerConfig cfg = {}) : relay(TestSchema(), cfg) {}

    // Translates a connection into the player number the relay gave it, so the client must have
    // joined first.
    PlayerRef P(ClientId id) { return relay.player.at(id); }
    // An object id is built from its owner and a counter, so a test can name an object without
    // asking the relay. Objects of one player need different counters.
    NetworkId CharacterOf(ClientId id, std::uint32_t counter = 1) {
        return NetworkId::Spawned(P(id), counter);
    }
    // Spawns from template 0 and makes the spawner the input authority as well.
    void SpawnCharacter(ClientId id, glm::vec3 pos = {0, 0, 0}, std::uint32_t counter = 1) {
        relay.Send(id, SpawnRequest{CharacterOf(id, counter), 0, P(id), MoverState(pos)});
    }
    // Reads the relay's own current epoch, the value an authority request has to quote to succeed.
    std::uint32_t Epoch(NetworkId id) { return relay.Object("room", id).epoch; }

    RelayProbe relay;
};

// ------------------------------------------------------------------------------------ sessions

TEST_F(SessionServerTest, JoinByNameCreatesThenJoinsAndEveryoneLearnsWhoIsThere) {
    const ClientId a = relay.Join("room");
    ASSERT_NE(a, 0u);
    const ClientId b = relay.Connect();
    // This join is sent by hand so that the JoinResult can be read below. The list of players in
    // it includes the joiner itself.
    relay.Send(b, JoinRequest{.sessionName = "room"});
    auto result = relay.Take<JoinResult>(b);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].result, ShutdownReason::Ok);
    EXPECT_EQ(result[0].player, PlayerRef{2});
    EXPECT_EQ(result[0].master, PlayerRef{1});
    EXPECT_EQ(result[0].players, (std::vector<PlayerRef>{PlayerRef{1}, PlayerRef{2}}));
    EXPECT_EQ(result[0].region, "eu");  // the best region is the relay's own
    auto joined = relay.Take<PlayerJoined>(a);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].player, PlayerRef{2});
    // Both scene objects are announced; the creator holds them.
    auto objects = relay.Take<ObjectSpawned>(b);
    ASSERT_EQ(objects.size(), 2u);
    for (auto& o : objects) {
        EXPECT_EQ(o.templateIndex, NetSchema::kNoTemplate);
        EXPECT_EQ(o.stateAuthority, PlayerRef{1});
    }
    EXPECT_EQ(relay.server.SessionCount(), 1u);
}

TEST_F(SessionServerTest, FailedJoinsNameTheirReason) {
    SessionServerConfig tight;
    tight.maxSessions = 2;
    RelayProbe r(TestSchema(), tight);
    // The host takes one of the two places and the next join takes the other, so the session is
    // full before the cases run.
    const ClientId host = r.Join("duo", JoinRequest{.maxPlayers = 2});
    ASSERT_NE(r.Join("duo"), 0u);
    const ClientId closedHost = r.Join("closed");
    // The session is closed after it was created, by its creator, because only the master may
    // change these properties.
    r.Send(closedHost, SessionPropsRequest{true, false});
    ASSERT_NE(host, 0u);

    // The cases share one relay whose two session slots are taken by "duo" and "closed". The last
    // case depends on that: "third" is a valid new name and fails only for want of a slot.
    struct Case {
        const char* what;
        JoinRequest request;
        ShutdownReason expected;
    } cases[] = {
        {"full", {.sessionName = "duo"}, ShutdownReason::GameIsFull},
        {"closed", {.sessionName = "closed"}, ShutdownReason::GameClosed},
        {"missing, join only",
         {.mode = MatchmakingMode::JoinOnly, .sessionName = "nope"},
         ShutdownReason::GameNotFound},
        {"other protocol",
         {.protocol = kProtocolVersion + 1, .sessionName = "duo"},
         ShutdownReason::IncompatibleVersion},
        {"no players", {.sessionName = "x", .maxPlayers = 0}, ShutdownReason::InvalidArguments},
        {"control character", {.sessionName = "a\tb"}, ShutdownReason::InvalidArguments},
        {"no name by name", {.mode = MatchmakingMode::JoinOrCreate}, ShutdownReason::InvalidArguments},
        {"no room for a session", {.sessionName = "third"}, ShutdownReason::ServerFull},
    };
    for (auto& c : cases) {
        // A new connection for each case keeps one refusal from influencing the next.
        const ClientId id = r.Connect();
        r.Send(id, c.request);
        auto result = r.Take<JoinResult>(id);
        ASSERT_EQ(result.size(), 1u) << c.what;
        EXPECT_EQ(result[0].result, c.expected) << c.what << ": " << ToString(result[0].result);
    }
}

TEST_F(SessionServerTest, FillRoomPicksTheFullestOpenVisibleSessionOfItsRegionAndVersion) {
    // The session to find, "big", has two players. The hidden one has three, the closed one four
    // and the old version three, so a choice by size alone would land in the wrong place. "small"
    // has one and must lose to "big".
    relay.Join("small");
    relay.Join("big");
    relay.Join("big");
    for (int i = 0; i < 3; ++i) relay.Join("hidden", JoinRequest{.visible = false});
    const ClientId closer = relay.Join("closed");
    for (int i = 0; i < 3; ++i) relay.Join("closed");
    // Closing has to wait until all four players are in, since a closed session refuses further
    // joins.
    relay.Send(closer, SessionPropsRequest{true, false});
    relay.Join("us-room", JoinRequest{.region = "us"});
    for (int i = 0; i < 3; ++i) relay.Join("old-version", JoinRequest{.appVersion = "0.9"});

    const ClientId seeker = relay.Join("", JoinRequest{.mode = MatchmakingMode::FillRoom});
    ASSERT_NE(seeker, 0u);
    // Two players plus the seeker make three.
    EXPECT_EQ(relay.server.FindSession("eu", "", "big")->players.size(), 3u);

    // A full room is skipped; with nothing open the join creates a session under the first free name.
    RelayProbe r(TestSchema());
    // The creator fills "pair" by itself, while "1234" still has one of its two places free.
    r.Join("pair", JoinRequest{.maxPlayers = 1});
    r.Join("1234", JoinRequest{.maxPlayers = 2});
    const ClientId id = r.Connect();
    r.Send(id, JoinRequest{
                   .mode = MatchmakingMode::FillRoom, .nameCandidates = {"1234", "5678"}, .maxPlayers = 1});
    auto result = r.Take<JoinResult>(id);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].sessionName, "1234");  // open and visible with room: joined

    // "pair" is at 1 of 1 and "1234" at 2 of 2, so nothing can be joined. The relay has to create,
    // and passes over the first candidate because that name is in use.
    const ClientId other = r.Connect();
    r.Send(other, JoinRequest{.mode = MatchmakingMode::FillRoom, .nameCandidates = {"1234", "5678"}});
    result = r.Take<JoinResult>(other);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].sessionName, "5678");  // 1234 is full now, and its name taken
}

TEST_F(SessionServerTest, ACreatingJoinNeverEntersAnExistingSession) {
    const ClientId a = relay.Join("4711");
    JoinRequest create;
    // In this mode the names come from the candidate list, tried in order. "4711" exists already,
    // so the session becomes "5000" and the existing one keeps its single player.
    create.mode = MatchmakingMode::CreateNew;
    create.visible = false;
    create.nameCandidates = {"4711", "5000"};
    const ClientId b = relay.Join("", create);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(relay.server.FindSession("eu", "", "4711")->players.size(), 1u);
    EXPECT_EQ(relay.server.FindSession("eu", "", "5000")->players.size(), 1u) << "the first free candidate";
    EXPECT_EQ(relay.server.FindSession("eu", "", "4711")->players[0].client, a);
    // A creating join names no session itself.
    create.sessionName = "6000";
    // A fresh connection is used because b is already in a session. The candidates are still set,
    // so the refusal comes from the added session name.
    const ClientId c = relay.Connect();
    relay.Send(c, create);
    ASSERT_EQ(relay.Take<JoinResult>(c).at(0).result, ShutdownReason::InvalidArguments);
}

TEST_F(SessionServerTest, AnInvisibleSessionIsFoundOnlyByItsExactName) {
    relay.Join("secret", JoinRequest{.visible = false});
    const ClientId seeker = relay.Join("", JoinRequest{.mode = MatchmakingMode::FillRoom});
    ASSERT_NE(seeker, 0u);
    EXPECT_EQ(relay.server.FindSession("eu", "", "secret")->players.size(), 1u);
    const ClientId friendOfHost = relay.Join("secret");
    ASSERT_NE(friendOfHost, 0u);
    EXPECT_EQ(relay.server.FindSession("eu", "", "secret")->players.size(), 2u);
    // One is the secret session and the other is the one the seeker had to create, because filling
    // a room did not show it the secret one.
    EXPECT_EQ(relay.server.SessionCount(), 2u);
}

TEST_F(SessionServerTest, JoinAttemptsPerAddressAreRateLimitedSoCodesCannotBeEnumerated) {
    SessionServerConfig cfg;
    // Five attempts are available at once and another is earned every two seconds. The clock
    // stands still during the loop, so of 100 attempts 5 are answered and 95 refused.
    cfg.joinBurst = 5;
    cfg.joinsPerSecond = 0.5;
    RelayProbe r(TestSchema(), cfg);
    r.Join("4711", JoinRequest{.visible = false});
    int refused = 0, answered = 0;
    // The range 1000 to 1099 leaves out 4711, so these guesses all miss. A miss still costs an
    // attempt.
    for (int code = 1000; code < 1100; ++code) {
        const ClientId id = r.Connect("203.0.113.9");  // one address, a new connection every time
        r.Send(id, JoinRequest{.mode = MatchmakingMode::JoinOnly, .sessionName = std::to_string(code)});
        auto result = r.Take<JoinResult>(id);
        ASSERT_EQ(result.size(), 1u);
        (result[0].result == ShutdownReason::RateLimited ? refused : answered) += 1;
        // Dropping the connection must not restore the allowance, which belongs to the address.
        r.Disconnect(id);
    }
    EXPECT_EQ(answered, 5);
    EXPECT_EQ(refused, 95);
    // Two seconds at 0.5 attempts a second earn exactly one, and the right code then gets in
    // although the session is invisible.
    r.Advance(2.0);  // one more attempt earned
    const ClientId later = r.Connect("203.0.113.9");
    r.Send(later, JoinRequest{.mode = MatchmakingMode::JoinOnly, .sessionName = "4711"});
    EXPECT_EQ(r.Take<JoinResult>(later).at(0).result, ShutdownReason::Ok);
}

// -------------------------------------------------------------------------- master and leaving

TEST_F(SessionServerTest, TheNextMasterIsTheLowestRemainingPlayerAndTakesTheMasterObjects) {
    // Declarators run left to right, so a joins first and becomes player 1 and master, then b and
    // c follow as 2 and 3.
    const ClientId a = relay.Join("room"), b = relay.Join("room"), c = relay.Join("room");
    relay.Disconnect(b);
    // Drops what b's departure caused, so the counts below belong to the master's departure alone.
    relay.ClearInboxes();
    relay.Disconnect(a);
    auto changed = relay.Take<MasterChanged>(c);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].player, P(c));
    auto authority = relay.Take<AuthorityChanged>(c);
    // The match follows the master; the ball, which the old master held, waits for a request.
    ASSERT_EQ(authority.size(), 2u);
    EXPECT_EQ(relay.Object("room", kMatchId).stateAuthority, P(c));
    EXPECT_EQ(relay.Object("room", kBallId).stateAuthority, PlayerRef::None());
    // Read after the master has left, because a request quoting an older epoch would be refused.
    const std::uint32_t epoch = Epoch(kBallId);
    relay.Send(c, AuthorityRequest{kBallId, epoch});
    EXPECT_EQ(relay.Object("room", kBallId).stateAuthority, P(c));
    EXPECT_EQ(Epoch(kBallId), epoch + 1);
}

TEST_F(SessionServerTest, ASilentMasterHandsItsDutiesOnWithinTwoSecondsAndStaysAPlayer) {
    const ClientId a = relay.Join("room"), b = relay.Join("room"), c = relay.Join("room");
    ASSERT_EQ(relay.Object("room", kBallId).stateAuthority, P(a));
    relay.ClearInboxes();
    // a has crashed: only b and c are heard from, every half second.
    auto hearOthers = [&](double seconds) {
        // Each round sends first and then moves the clock half a second. Sending nothing for a is
        // what makes it silent. The Pongs of b and c serve only as signs of life.
        for (double t = 0; t < seconds - 1e-9; t += 0.5) {
            relay.Send(b, Pong{0}, Channel::Unreliable);
            relay.Send(c, Pong{0}, Channel::Unreliable);
            relay.Advance(0.5);
        }
    };
    hearOthers(1.5);
    EXPECT_TRUE(relay.Take<MasterChanged>(c).empty()) << "a short silence is not a crash";
    // This brings a's silence from 1.5 to 2.5 seconds, past the limit. Player 2 is the lowest one
    // still heard from, so b takes over.
    hearOthers(1.0);
    auto changed = relay.Take<MasterChanged>(c);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].player, P(b));
    EXPECT_EQ(relay.server.FindSession("eu", "", "room")->master, P(b));
    EXPECT_EQ(relay.Object("room", kMatchId).stateAuthority, P(b));
    EXPECT_EQ(relay.Object("room", kBallId).stateAuthority, PlayerRef::None());
    // a's link comes back: it is an ordinary player now and the master stays put.
    relay.Send(a, Pong{0}, Channel::Unreliable);
    // Gives the relay another second in which it could wrongly hand the role back. The count of
    // three below shows that silence cost a its duties but not its place.
    hearOthers(1.0);
    EXPECT_EQ(relay.server.FindSession("eu", "", "room")->master, P(b));
    EXPECT_EQ(relay.server.FindSession("eu", "", "room")->players.size(), 3u);
}

TEST_F(SessionServerTest, ALeavingPlayersObjectsAreDespawnedAndItsPlayerObjectCleared) {
    const ClientId a = relay.Join("room"), b = relay.Join("room");
    SpawnCharacter(b);
    // The character is now both a spawned object and b's player object, yet its owner's departure
    // must produce a single despawn.
    relay.Send(b, PlayerObjectRequest{CharacterOf(b)});
    ASSERT_EQ(relay.Take<PlayerObjectChanged>(a).size(), 1u);
    relay.Disconnect(b);
    auto despawned = relay.Take<ObjectDespawned>(a);
    ASSERT_EQ(despawned.size(), 1u);
    EXPECT_EQ(despawned[0].id, CharacterOf(b));
    EXPECT_EQ(relay.Take<PlayerLeft>(a).size(), 1u);
    // What remains are the two scene objects, which outlive any player and end only with the
    // session.
    EXPECT_EQ(relay.server.FindSession("eu", "", "room")->objects.size(), 2u);
    relay.Disconnect(a);
    EXPECT_EQ(relay.server.SessionCount(), 0u);
}

// ---------------------------------------------------------------------------------- authority

TEST_F(SessionServerTest, OfTwoRequestsFromTheSameEpochTheFirstWinsAndTheOtherIsTold) {
    const ClientId a = relay.Join("room"), b = relay.Join("room"), c = relay.Join("room");
    // Read once and used by both requests, as if two clients acted on the same view of the ball.
    // The first request moves the epoch on, which makes the second one stale.
    const std::uint32_t epoch = Epoch(kBallId);
    relay.ClearInboxes();
    relay.Send(b, AuthorityRequest{kBallId, epoch});
    relay.Send(c, AuthorityRequest{kBallId, epoch});
    for (ClientId id : {a, b, c}) {
        auto changes = relay.Take<AuthorityChanged>(id);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].authority, P(b));
        EXPECT_EQ(changes[0].epoch, epoch + 1);
    }
    auto refused = relay.Take<AuthorityRefused>(c);
    ASSERT_EQ(refused.size(), 1u);
    // The refusal carries the present holder and epoch, so the loser can correct its view and ask
    // again, as c does next.
    EXPECT_EQ(refused[0].authority, P(b));
    EXPECT_EQ(refused[0].epoch, epoch + 1);
    EXPECT_TRUE(relay.Take<AuthorityRefused>(b).empty());
    // A request from the new epoch succeeds; the master object stays with the master.
    relay.Send(c, AuthorityRequest{kBallId, epoch + 1});
    EXPECT_EQ(relay.Object("room", kBallId).stateAuthority, P(c));
    // The epoch is current here, so the refusal comes from the kind of object and not from a stale
    // request.
    relay.Send(c, AuthorityRequest{kMatchId, Epoch(kMatchId)});
    EXPECT_EQ(relay.Object("room", kMatchId).stateAuthority, P(a));
    // The earlier Take emptied the inbox, so this one refusal belongs to the match request.
    EXPECT_EQ(relay.Take<AuthorityRefused>(c).size(), 1u);
}

// ---------------------------------------------------------------------------------------- rpcs

struct RouteCase {
    const char* what;
    NetworkId object;
    std::uint8_t behaviour;
    std::uint8_t rpc;
    int sender;                  // index into the clients: 0 holds the scene objects, 1 owns the character
    std::vector<int> receivers;  // indices that get it
};

TEST_F(SessionServerTest, RpcsReachExactlyTheirTargetsAndOnlyFromAllowedSources) {
    // A braced list is evaluated left to right, so index 0 joins first and holds the scene
    // objects.
    const ClientId ids[] = {relay.Join("room"), relay.Join("room"), relay.Join("room")};
    // Owner and input authority are different clients here, which leaves client 0 as a plain
    // proxy. Each role can then be tested separately.
    relay.Send(ids[1], SpawnRequest{CharacterOf(ids[1]), 0, P(ids[2]), MoverState({})});  // input: client 2
    const NetworkId character = CharacterOf(ids[1]);
    // The sender is not among the receivers in any row: an RPC does not come back to its sender,
    // even when it goes to all or when the sender is itself the target.
    const RouteCase cases[] = {
        {"to the authority from a proxy", kMatchId, 0, kSelectTeam, 1, {0}},
        {"to the authority from itself", kMatchId, 0, kSelectTeam, 0, {}},
        {"authority to all", kMatchId, 0, kKickOff, 0, {1, 2}},
        {"authority-only from a proxy", kMatchId, 0, kKickOff, 2, {}},
        {"anyone to all", kMatchId, 0, kGoalScored, 2, {0, 1}},
        {"authority to proxies", kMatchId, 0, kToProxies, 0, {1, 2}},
        {"to a missing input authority", kMatchId, 0, kToInput, 0, {}},
        {"ball, any source", kBallId, 0, kChangePossessor, 1, {0, 2}},
        {"character owner to all", character, 0, kComm, 1, {0, 2}},
        {"character, a proxy may not", character, 0, kComm, 0, {}},
        {"character, input authority to the owner", character, 0, kFromInput, 2, {1}},
        {"character, not the input authority", character, 0, kFromInput, 0, {}},
        {"character, any to the owner", character, 0, kSetTeam, 0, {1}},
    };
    for (const auto& c : cases) {
        relay.ClearInboxes();
        // The message claims to come from player 99. The relay must replace that with the true
        // sender, which is checked below.
        relay.Send(ids[c.sender], RpcMessage{c.object, c.behaviour, c.rpc, PlayerRef{99}, {1, 2, 3, 4}});
        for (int i = 0; i < 3; ++i) {
            auto got = relay.Take<RpcMessage>(ids[i]);
            const bool expected = std::find(c.receivers.begin(), c.receivers.end(), i) != c.receivers.end();
            // Clients that should get nothing are checked too, so an RPC that reaches too many
            // fails as surely as one that is missing.
            ASSERT_EQ(got.size(), expected ? 1u : 0u) << c.what << " at client " << i;
            if (expected) {
                EXPECT_EQ(got[0].source, P(ids[c.sender])) << c.what << ": the relay names the real sender";
                EXPECT_EQ(got[0].payload, (std::vector<std::uint8_t>{1, 2, 3, 4}));
            }
        }
    }
    // Three rows send from a source that is not allowed, two by client 0 and one by client 2. Such
    // an RPC is dropped without a kick.
    for (ClientId id : ids) EXPECT_FALSE(relay.peers[id].disconnected);
}

// ------------------------------------------------------------------------ state and late joins

TEST_F(SessionServerTest, OnlyTheAuthoritysStateIsKeptAndALateJoinerReceivesTheLatest) {
    const ClientId a = relay.Join("room"), b = relay.Join("room");
    ObjectSnapshot ball = MoverState({1, 2, 3}, 3);
    ball.words = {7, 8, 9};
    relay.Upload(a, kBallId, ball);
    ObjectSnapshot forged = ball;
    // One changed word is enough to tell which upload the relay kept.
    forged.words[0] = 666;
    relay.Upload(b, kBallId, forged);  // b is not the ball's authority
    EXPECT_EQ(relay.Object("room", kBallId).latest, ball);
    // State goes out when the relay's clock moves, not at the moment of upload.
    relay.Advance(1.0 / 60);
    EXPECT_FALSE(relay.Take<StateBundle>(b).empty());

    const ClientId late = relay.Join("room");
    ObjectSpawned announced;
    for (auto& o : relay.Take<ObjectSpawned>(late))
        if (o.id == kBallId) announced = o;
    // The spawn announcement itself carries the state, so a late joiner has the ball's latest
    // position and words without waiting for another upload.
    EXPECT_TRUE(announced.hasState);
    EXPECT_EQ(announced.state, ball);
}

// ---------------------------------------------------------------------------------- round trip

// A join into a busy session is answered with more messages than one packet may carry; the relay
// splits them so the joiner can read every packet (the probe fails on one it cannot).
class CrowdedSessionTest : public SessionServerTest {
protected:
    // Static because it runs before the base fixture exists. All objects are spawned without the
    // clock moving, so both the object limit and the burst have to cover the whole number.
    static SessionServerConfig Crowded() {
        SessionServerConfig c;
        c.maxObjectsPerPlayer = 400;
        c.spawnBurst = 400;
        return c;
    }
    CrowdedSessionTest() : SessionServerTest(Crowded()) {}
};

TEST_F(CrowdedSessionTest, ALateJoinerReadsEveryObjectInPacketsUnderTheMessageCap) {
    const ClientId a = relay.Join("room");
    // Spawn messages alone exceed one packet by 40, so the answer to the late joiner has to be
    // split.
    const std::uint32_t count = kMaxMessagesPerPacket + 40;
    for (std::uint32_t i = 1; i <= count; ++i) SpawnCharacter(a, {0, 0, 0}, i);
    const ClientId late = relay.Join("room");
    ASSERT_NE(late, 0u);
    std::uint32_t spawned = 0;
    // Scene objects are announced as well, but with no template, so comparing with index 0 leaves
    // them out of the count.
    for (const auto& m : relay.Take<ObjectSpawned>(late)) spawned += m.templateIndex == 0 ? 1 : 0;
    EXPECT_EQ(spawned, count);
}

TEST_F(SessionServerTest, RoundTripsAreMeasuredFromPingsAndShared) {
    const ClientId a = relay.Join("room"), b = relay.Join("room");
    for (int i = 0; i < 10; ++i) {
        relay.Advance(0.5);
        for (ClientId id : {a, b}) {
            auto pings = relay.Take<Ping>(id);
            // Only the newest ping is answered, since its token ties the Pong to the time it was
            // sent.
            ASSERT_FALSE(pings.empty());
            // The clock is moved directly and then set back, without running the relay in between.
            // So a's 40 ms do not add to b's 120 ms, and the half-second rhythm stays intact.
            relay.now += id == a ? 0.040 : 0.120;  // each answer comes back after its own delay
            relay.Send(id, Pong{pings.back().token}, Channel::Unreliable);
            relay.now -= id == a ? 0.040 : 0.120;
        }
    }
    // Leaves time for another table to go out after the last answers. The newest one is read, with
    // a's entry first, in microseconds: 0.040 s is 40000.
    relay.Advance(1.0);
    auto tables = relay.Take<RttTable>(a);
    ASSERT_FALSE(tables.empty());
    ASSERT_EQ(tables.back().entries.size(), 2u);
    EXPECT_NEAR(tables.back().entries[0].rttMicros, 40000, 1000);
    EXPECT_NEAR(tables.back().entries[1].rttMicros, 120000, 1000);
}

TEST_F(SessionServerTest, TrafficIsCountedPerClientAndPerSession) {
    const ClientId a = relay.Join("room");
    // The payload of 100 bytes guarantees that the incoming count exceeds 100, whatever the
    // headers add.
    relay.Send(a, RpcMessage{kMatchId, 0, kGoalScored, {}, std::vector<std::uint8_t>(100)});
    const auto client = *relay.server.ClientTraffic(a);
    const auto session = relay.server.FindSession("eu", "", "room")->traffic;
    // The two packets are the join request and the RPC.
    EXPECT_EQ(client.packetsIn, 2u);
    EXPECT_GT(client.bytesIn, 100u);
    EXPECT_GT(client.bytesOut, 0u);
    // The join request arrives before the client belongs to a session, so it counts for the client
    // but not for the session. The difference is exactly its encoded size.
    EXPECT_EQ(session.bytesIn, client.bytesIn - EncodeMessage(JoinRequest{.sessionName = "room"}).size());
    EXPECT_EQ(relay.server.TotalTraffic().bytesIn, client.bytesIn);
}

// ------------------------------------------------------------------------------------ hostile

// Each hostile act, done by a fresh intruder in a session with two honest players; nothing the
// honest players see may change, and the relay goes on serving them.
class HostileClientTest : public SessionServerTest {
protected:
    // honestA joins first, so it is the master and holds the ball. honestB owns a character. The
    // ball's position is the one that ExpectHonestPlayersUnharmed looks for afterwards.
    void SetUp() override {
        honestA = relay.Join("room");
        honestB = relay.Join("room");
        SpawnCharacter(honestB, {0, 0, 0});
        ObjectSnapshot ball = MoverState({0, 1, 0});
        relay.Upload(honestA, kBallId, ball);
    }
    // Inboxes are cleared after the join, so that what the honest players find later was caused by
    // the intruder's act.
    ClientId Intruder() {
        const ClientId id = relay.Join("room");
        relay.ClearInboxes();
        return id;
    }
    // Looks both at what the honest players received and at the relay's own record. A departure
    // notice is not counted as harm. It empties the inboxes at the end, so it can be called once
    // per case in a loop.
    void ExpectHonestPlayersUnharmed(const char* what) {
        for (ClientId id : {honestA, honestB}) {
            EXPECT_FALSE(relay.peers[id].disconnected) << what;
            EXPECT_TRUE(relay.Take<RpcMessage>(id).empty()) << what;
            EXPECT_TRUE(relay.Take<ObjectSpawned>(id).empty()) << what;
            EXPECT_TRUE(relay.Take<ObjectDespawned>(id).empty()) << what;
            EXPECT_TRUE(relay.Take<AuthorityChanged>(id).empty()) << what;
            EXPECT_TRUE(relay.Take<SessionPropsChanged>(id).empty()) << what;
        }
        EXPECT_EQ(relay.Object("room", kBallId).latest.Position(), glm::vec3(0, 1, 0)) << what;
        EXPECT_EQ(relay.Object("room", kBallId).stateAuthority, P(honestA)) << what;
        auto s = relay.server.FindSession("eu", "", "room");
        EXPECT_TRUE(s->open && s->visible) << what;
        relay.ClearInboxes();
    }
    ClientId honestA = 0, honestB = 0;
};

TEST_F(HostileClientTest, IsKickedForUnambiguousCheatsAndChangesNothingOthersSee) {
    struct Case {
        const char* what;
        std::function<void(ClientId)> act;
    } cases[] = {
        {"garbage bytes",
         [&](ClientId id) {
             relay.SendBytes(id, std::vector<std::uint8_t>{0xFF, 0x13, 0x37});
         }},
        {"truncated RPC",
         [&](ClientId id) {
             // The message starts out valid and loses its last three bytes, so the payload is
             // shorter than what was encoded.
             auto bytes =
                 EncodeMessage(RpcMessage{kMatchId, 0, kGoalScored, {}, std::vector<std::uint8_t>(8)});
             bytes.resize(bytes.size() - 3);
             relay.SendBytes(id, bytes);
         }},
        {"oversized packet",
         [&](ClientId id) { relay.SendBytes(id, std::vector<std::uint8_t>(kMaxClientPacket + 1)); }},
        {"a relay-only message",
         [&](ClientId id) {
             relay.Send(id, AuthorityChanged{kBallId, relay.player[id], 99});
         }},
        {"an RPC nobody declared",
         [&](ClientId id) {
             relay.Send(id, RpcMessage{kMatchId, 0, 42, {}, {}});
         }},
        {"an RPC on a behaviour the object lacks",
         [&](ClientId id) {
             relay.Send(id, RpcMessage{kMatchId, 3, 1, {}, {}});
         }},
        {"spawning under another player's id",
         [&](ClientId id) {
             // The id contains its owner, which lets the relay see that the sender is claiming an
             // object in honestA's name.
             relay.Send(id, SpawnRequest{NetworkId::Spawned(P(honestA), 7), 0, {}, MoverState({})});
         }},
        {"despawning a scene object", [&](ClientId id) { relay.Send(id, DespawnRequest{kBallId}); }},
        {"state records that do not decode",
         [&](ClientId id) {
             relay.Send(id, StateUpload{1, false, 0, {0xFF, 0xFF, 0xFF}}, Channel::Unreliable);
         }},
    };
    for (auto& c : cases) {
        // Each case ends with its intruder kicked, so the next one needs a new client.
        const ClientId id = Intruder();
        const auto kicksBefore = relay.server.TamperKicks();
        c.act(id);
        EXPECT_TRUE(relay.peers[id].disconnected) << c.what;
        // The counter has to rise by exactly one, so one act may not be counted twice.
        EXPECT_EQ(relay.server.TamperKicks(), kicksBefore + 1) << c.what;
        auto kicked = relay.Take<Kicked>(id);
        ASSERT_EQ(kicked.size(), 1u) << c.what;
        EXPECT_EQ(kicked[0].reason, ShutdownReason::Tampered);
        relay.Take<PlayerLeft>(honestA);
        relay.Take<PlayerLeft>(honestB);
        ExpectHonestPlayersUnharmed(c.what);
    }
    // Still serving: a newcomer joins and the honest players still talk.
    EXPECT_NE(relay.Join("room"), 0u);
    // honestA is still the master, so this authority-only RPC must go through to honestB.
    relay.Send(honestA, RpcMessage{kMatchId, 0, kKickOff, {}, {}});
    EXPECT_EQ(relay.Take<RpcMessage>(honestB).size(), 1u);
}

// An honest client can send these too, for instance when it loses an object while its message is
// on the way. A single one is therefore dropped, and only the accumulation leads to a kick.
TEST_F(HostileClientTest, RaceableBreaksAreDroppedAndOnlyARepeatedPatternIsKicked) {
    const ClientId id = Intruder();
    const auto character = CharacterOf(honestB);
    int sent = 0;
    // The limit of 100 ends the loop should no kick ever come.
    while (!relay.peers[id].disconnected && sent < 100) {
        // Rotating through five kinds shows that the breaks add up across kinds, not only within
        // one.
        switch (sent++ % 5) {
            case 0:
                relay.Send(id, RpcMessage{kMatchId, 0, kKickOff, {}, {}});
                break;  // authority only
            case 1:
                relay.Send(id, RpcMessage{character, 0, kComm, {}, {}});
                break;  // owner only
            case 2:
                relay.Upload(id, kBallId, MoverState({30, 1, 0}));
                break;  // no authority
            case 3:
                relay.Send(id, DespawnRequest{character});
                break;  // not its object
            case 4:
                // Had this been obeyed, the session would no longer be open and visible, which the
                // final check would notice.
                relay.Send(id, SessionPropsRequest{false, false});
                break;  // not the master
        }
        if (sent == 1) {
            EXPECT_FALSE(relay.peers[id].disconnected) << "one stray message is not a kick";
        }
    }
    EXPECT_TRUE(relay.peers[id].disconnected);
    // Fewer than 20 messages means that the kick comes before four full rounds of the five kinds.
    EXPECT_LT(sent, 20);
    relay.Take<PlayerLeft>(honestA);
    relay.Take<PlayerLeft>(honestB);
    ExpectHonestPlayersUnharmed("stray messages");
    // The character still exists under its owner, so the intruder's despawn requests had no
    // effect.
    EXPECT_EQ(relay.Object("room", character).stateAuthority, P(honestB));
}

TEST_F(HostileClientTest, AFloodOfPacketsEndsInAKickAndTheSessionGoesOn) {
    const ClientId id = Intruder();
    // A well-formed message, so the kick can only come from the amount. The clock does not move
    // during the loop, so no allowance is earned back.
    const auto ping = EncodeMessage(Pong{12345});
    int sent = 0;
    while (!relay.peers[id].disconnected && sent < 10000) {
        relay.SendBytes(id, ping, Channel::Unreliable);
        ++sent;
    }
    EXPECT_TRUE(relay.peers[id].disconnected);
    EXPECT_LT(sent, 1000);
    relay.Take<PlayerLeft>(honestA);
    relay.Take<PlayerLeft>(honestB);
    ExpectHonestPlayersUnharmed("packet flood");
}

TEST_F(HostileClientTest, ACharacterMovingFasterThanItsTemplateAllowsIsHeldBackThenKicked) {
    const NetworkId character = CharacterOf(honestB);
    // Sets the starting position from which the following moves are measured.
    relay.Upload(honestB, character, MoverState({0, 0, 0}));
    // Honest running: 9 m/s in 60 steps a second.
    for (int i = 1; i <= 60; ++i) {
        relay.Advance(1.0 / 60);
        // Each step is 9 / 60 = 0.15 m, so 60 steps reach 9 m. Finding the relay at that position
        // shows that no step was held back.
        relay.Upload(honestB, character, MoverState({i * 9.0f / 60, 0, 0}));
    }
    EXPECT_NEAR(relay.Object("room", character).latest.Position().x, 9.0f, 0.01f);
    // A teleport declared as such is accepted now and then.
    ObjectSnapshot teleported = MoverState({-12, 0, 6});
    teleported.teleport = 1;
    relay.Upload(honestB, character, teleported);
    EXPECT_NEAR(relay.Object("room", character).latest.Position().x, -12.0f, 0.01f);
    EXPECT_FALSE(relay.peers[honestB].disconnected);
    // A speed hack: 60 m/s is never shown to others, and a steady stream of it is kicked.
    float x = -12;
    for (int i = 0; i < 120 && !relay.peers[honestB].disconnected; ++i) {
        relay.Advance(1.0 / 60);
        // One metre per sixtieth of a second makes 60 m/s.
        x += 1.0f;
        ObjectSnapshot fast = MoverState({x, 0, 6});
        // The value stays the one already accepted with the teleport, so these moves are not
        // declared as new jumps and are judged by speed.
        fast.teleport = 1;
        relay.Upload(honestB, character, fast);
        // The bound starts at -12 and grants the top speed for the elapsed time plus half a second
        // of reserve, with 1.5 m of margin. At i = 29 the elapsed part is 30 / 60, so one full
        // second of top speed is allowed.
        const float allowed = -12.0f + kCharacterMaxSpeed * (0.5f + (i + 1) / 60.0f) + 1.5f;
        // A kicked owner takes its character along, so the lookup is made only while it is still
        // connected.
        if (!relay.peers[honestB].disconnected) {
            EXPECT_LE(relay.Object("room", character).latest.Position().x, allowed + 0.01f);
        }
    }
    EXPECT_TRUE(relay.peers[honestB].disconnected);
}

}  // namespace
}  // namespace hw::test
