// Relays of one fleet on a real Redis session directory: codes found across relays, fill-room
// across the fleet, names unique under a race, fleet-wide join limits, an outage of the directory,
// hostile entries, and a relay killed outright.
#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/net/ITransport.h"
#include "relay/fleet/RedisDirectory.h"
#include "support/EventLog.h"
#include "support/RedisServer.h"
#include "support/RelayProbe.h"
#include "support/RelayRun.h"
#include "support/TestSchema.h"

namespace hw::test {
namespace {

// Runs several relays inside one test process, each with its own directory client, so that what
// they know of one another passes through Redis. A join goes in on a fresh connection and comes
// back as a result or a redirect, and the tests hold that answer against the relay's own sessions
// and the keys read straight from Redis. These relays run on a clock the tests advance, while the
// tests that start real processes run on wall time. The fixture must start Redis before any relay
// is built, because a relay registers during its construction.
#define NEED_REDIS()                                                                                         \
    if (!RedisServer::Installed())                                                                           \
    GTEST_SKIP() << "redis-server is not installed (scripts/bootstrap.sh installs it): the fleet tests need " \
                    "a real session directory"

std::string PublicAddress(int n) {
    return "127.0.0.1:" + std::to_string(17000 + n);
}

// A relay of the fleet, driven with raw messages on the test's clock.
struct FleetRelay {
    FleetRelay(const RedisServer& redis, int n, SessionServerConfig cfg = {})
        : address(PublicAddress(n)), probe(TestSchema(), Configure(redis, n, std::move(cfg))) {
        probe.Advance(0.01);  // the first heartbeat registers the relay in the fleet
    }
    // Static because it runs in the constructor's initializer list, while the relay is still being
    // built. Each call makes a separate RedisDirectory, so two relays never share a connection or
    // cached state through this object.
    static SessionServerConfig Configure(const RedisServer& redis, int n, SessionServerConfig cfg) {
        RedisDirectoryOptions d;
        d.server = *ParseRedisUrl(redis.Url());
        d.retryInterval = 0;  // the test moves its own clock; a stopped server refuses at once
        cfg.directory = std::make_shared<RedisDirectory>(d);
        cfg.publicAddress = PublicAddress(n);
        return cfg;
    }

    // A join from its own connection at `from`; what came back (results, redirects).
    struct Answer {
        ClientId client = 0;
        std::vector<JoinResult> results;
        std::vector<JoinRedirect> redirects;
        // Count_ means that no result came back. An answer holding just a redirect therefore
        // compares unequal to Ok and to every refusal the tests expect.
        ShutdownReason Result() const { return results.empty() ? ShutdownReason::Count_ : results.back().result; }
    };
    // Reads the answer directly after sending, without advancing the clock. The connection is left
    // open on purpose: the player keeps its seat, which the later player counts depend on. Other
    // messages, such as PlayerJoined, stay in the inbox for the test to take.
    Answer Join(JoinRequest req, const std::string& from) {
        Answer a;
        a.client = probe.Connect(from);
        probe.Send(a.client, req);
        a.results = probe.Take<JoinResult>(a.client);
        a.redirects = probe.Take<JoinRedirect>(a.client);
        return a;
    }
    // Asks the relay itself, not the directory, so it shows who really hosts a session. A session
    // that does not exist here counts as 0 players.
    std::size_t Players(const std::string& name) {
        auto s = probe.server.FindSession("eu", "", name);
        return s ? s->players.size() : 0;
    }

    std::string address;
    RelayProbe probe;
};

// With the defaults the join creates the session if nobody has it. Tests that must not create one
// pass JoinOnly.
JoinRequest ByName(std::string name, bool visible = true, MatchmakingMode mode = MatchmakingMode::JoinOrCreate) {
    JoinRequest r;
    r.sessionName = std::move(name);
    r.visible = visible;
    r.mode = mode;
    return r;
}
JoinRequest FillRoom() {
    JoinRequest r;
    r.mode = MatchmakingMode::FillRoom;
    return r;
}

// Uses the same region and empty version as Players(), so the key read here is the one belonging
// to the session the relay looks up.
std::string SessionKey(const std::string& name) {
    return RedisDirectory::SessionKey("eu", "", name);
}

class FleetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from the function it stands in, so this has to be a macro used
        // directly in SetUp: the server is then never constructed and the test body does not run.
        NEED_REDIS();
        redis = std::make_unique<RedisServer>();
        ASSERT_TRUE(redis->Running()) << "redis-server did not answer on port " << redis->Port();
    }
    // Owned by the fixture, so it outlives the relays, which are locals of the test body and are
    // destroyed first.
    std::unique_ptr<RedisServer> redis;
};

// ------------------------------------------------------------------------------ finding a session

TEST_F(FleetTest, ACodeTypedAtAnotherRelayIsSentToItsRelayAndBothMeetThere) {
    FleetRelay a(*redis, 1), b(*redis, 2), c(*redis, 3);
    const auto first = a.Join(ByName("4711"), "10.0.0.1");
    ASSERT_EQ(first.Result(), ShutdownReason::Ok);

    // The same JoinOrCreate request that made the session at a. Had b looked only at its own
    // sessions, it would have created a second "4711" here.
    const auto second = b.Join(ByName("4711"), "10.0.0.2");
    EXPECT_TRUE(second.results.empty()) << "a relay that does not host the session answers with its address";
    ASSERT_EQ(second.redirects.size(), 1u);
    EXPECT_EQ(second.redirects[0], (JoinRedirect{a.address, "4711"}));
    EXPECT_EQ(b.probe.server.SessionCount(), 0u) << "no second session of that name";

    // What the client does next: the same join at the relay it was sent to.
    const auto there = a.Join(ByName("4711", true, MatchmakingMode::JoinOnly), "10.0.0.2");
    ASSERT_EQ(there.Result(), ShutdownReason::Ok);
    EXPECT_EQ(there.results[0].players.size(), 2u);
    // Join() took only results and redirects out of this inbox, so the count covers everything
    // since the first client connected: one arrival and no duplicate.
    EXPECT_EQ(a.probe.Take<PlayerJoined>(first.client).size(), 1u);
    // The directory's count follows each join, not just the creation that first wrote the entry.
    EXPECT_EQ(redis->Command({"HGET", SessionKey("4711"), "players"}), "2");

    EXPECT_EQ(c.Join(ByName("nobody", true, MatchmakingMode::JoinOnly), "10.0.0.3").Result(),
              ShutdownReason::GameNotFound);
    JoinRequest sentOn = ByName("4711");
    sentOn.redirected = true;  // a redirect that pointed at the wrong relay ends here
    const auto stray = c.Join(sentOn, "10.0.0.6");
    EXPECT_EQ(stray.Result(), ShutdownReason::GameNotFound);
    EXPECT_TRUE(stray.redirects.empty());
    JoinRequest older = ByName("4711");
    older.protocol = 2;  // a client from before redirects: refused by name, never sent on
    const auto old = b.Join(older, "10.0.0.5");
    EXPECT_EQ(old.Result(), ShutdownReason::IncompatibleVersion);
    EXPECT_TRUE(old.redirects.empty());

    // The last player out removes it from the fleet.
    a.probe.Send(first.client, LeaveRequest{});
    a.probe.Send(there.client, LeaveRequest{});
    EXPECT_EQ(redis->Command({"EXISTS", SessionKey("4711")}), "0");
    // JoinOnly matters here: with the default mode, c would find the name free and create the
    // session anew.
    EXPECT_EQ(c.Join(ByName("4711", true, MatchmakingMode::JoinOnly), "10.0.0.4").Result(),
              ShutdownReason::GameNotFound);
}

TEST_F(FleetTest, FillRoomPicksTheFullestJoinableSessionOfTheWholeFleet) {
    FleetRelay a(*redis, 1), b(*redis, 2), c(*redis, 3);
    int address = 1;
    // Every join comes from a new address, since the counter is captured by reference and runs on
    // across calls. That keeps limits per address out of a test about choosing rooms.
    auto fill = [&](FleetRelay& r, const std::string& name, int players, bool visible = true) {
        for (int i = 0; i < players; ++i) {
            JoinRequest req = ByName(name, visible);
            // Four seats make the arithmetic below work: "three" has one seat left, so a single
            // join fills it and takes it out of the choice.
            req.maxPlayers = 4;
            ASSERT_EQ(r.Join(req, "10.0.1." + std::to_string(address++)).Result(), ShutdownReason::Ok) << name;
        }
    };
    fill(a, "one", 1);
    fill(b, "three", 3);
    fill(c, "two", 2);
    fill(a, "private", 3, false);  // fuller, but not for fill-room

    // c hosts "two" with free seats of its own, yet must send the client away, because 3 of 4 at b
    // beats 2 of 4 here.
    auto joined = c.Join(FillRoom(), "10.0.2.1");
    ASSERT_EQ(joined.redirects.size(), 1u);
    EXPECT_EQ(joined.redirects[0], (JoinRedirect{b.address, "three"}));
    // At the relay that hosts it, the same choice is made locally: "three" is now full.
    joined = b.Join(FillRoom(), "10.0.2.1");
    ASSERT_EQ(joined.Result(), ShutdownReason::Ok);
    EXPECT_EQ(joined.results[0].sessionName, "three");
    EXPECT_EQ(b.Players("three"), 4u);

    // A full session leaves the list: the next fullest is on c, where it is joined in place.
    joined = c.Join(FillRoom(), "10.0.2.2");
    ASSERT_EQ(joined.Result(), ShutdownReason::Ok);
    EXPECT_EQ(joined.results[0].sessionName, "two");
    // "two" now has 3 of 4 players and "three" is full, so a has to redirect although its own
    // "one" still has room.
    joined = a.Join(FillRoom(), "10.0.2.3");
    ASSERT_EQ(joined.redirects.size(), 1u);
    EXPECT_EQ(joined.redirects[0].sessionName, "two");

    // A join another relay sent on is settled where it lands: the fullest room there, never sent on.
    JoinRequest settled = FillRoom();
    // Without this flag the same request would be sent to c, as the one before it was. With it, a
    // may choose only among its own rooms, and "private" with 3 players is hidden, which leaves
    // "one".
    settled.redirected = true;
    joined = a.Join(settled, "10.0.2.4");
    ASSERT_EQ(joined.Result(), ShutdownReason::Ok);
    EXPECT_EQ(joined.results[0].sessionName, "one");
}

TEST_F(FleetTest, TwoRelaysRacingForOneNameGiveOneSession) {
    FleetRelay a(*redis, 1), b(*redis, 2);
    constexpr int kRounds = 30;
    // Lines both threads up before every round, so that the two joins for a name start as close
    // together as possible. Each thread must arrive exactly kRounds times, or the other would wait
    // forever.
    std::barrier start(2);
    std::vector<FleetRelay::Answer> atA(kRounds), atB(kRounds);
    auto race = [&](FleetRelay& r, std::vector<FleetRelay::Answer>& out, const std::string& net) {
        for (int i = 0; i < kRounds; ++i) {
            start.arrive_and_wait();
            // Each thread drives only its own relay and writes only its own vector, sized
            // beforehand, so the test needs no lock. A new address per round keeps join limits out
            // of the race.
            out[i] = r.Join(ByName("code" + std::to_string(i), false), net + std::to_string(i));
        }
    };
    std::thread other([&] { race(b, atB, "10.2.0."); });
    race(a, atA, "10.1.0.");
    other.join();
    int wonByA = 0, wonByB = 0;
    for (int i = 0; i < kRounds; ++i) {
        const std::string name = "code" + std::to_string(i);
        // The loser's redirect is not followed, so the hosting relay has exactly one player and
        // the other has none.
        const bool aHosts = a.Players(name) == 1, bHosts = b.Players(name) == 1;
        EXPECT_NE(aHosts, bHosts) << name << ": exactly one relay hosts it";
        FleetRelay::Answer& loser = aHosts ? atB[i] : atA[i];
        ASSERT_EQ(loser.redirects.size(), 1u) << name;
        EXPECT_EQ(loser.redirects[0].address, aHosts ? a.address : b.address) << name;
        EXPECT_EQ(redis->Command({"HGET", SessionKey(name), "relay"}), aHosts ? a.address : b.address);
        (aHosts ? wonByA : wonByB) += 1;
    }
    // Only the sum is checked. How the wins are split depends on thread timing, and one relay may
    // win every round.
    EXPECT_EQ(wonByA + wonByB, kRounds);
}

// --------------------------------------------------------------------------------------- limits

TEST_F(FleetTest, JoinAndMissLimitsCountAcrossTheFleet) {
    SessionServerConfig cfg;
    cfg.joinBurst = 4;
    // At this rate one token takes a million seconds to come back, so within the test the bursts
    // are fixed budgets: 4 joins per address, 1 miss per address and 2 shared misses.
    cfg.joinsPerSecond = 1e-6;
    cfg.missBurst = 1;
    cfg.sharedMissBurst = 2;
    cfg.sharedMissesPerSecond = 1e-6;
    FleetRelay a(*redis, 1, cfg), b(*redis, 2, cfg), c(*redis, 3, cfg);
    ASSERT_EQ(a.Join(ByName("room"), "10.9.0.1").Result(), ShutdownReason::Ok);

    // One address's joins spread over three relays: a redirect or a seat, each takes one.
    FleetRelay* relays[] = {&b, &c, &a, &b};
    // b redirects, c redirects, a gives a seat and b redirects again: four joins, the whole burst.
    // c then refuses the fifth although it has seen only one from this address, which shows that
    // the budget is kept for the fleet.
    for (FleetRelay* r : relays) {
        const auto j = r->Join(ByName("room", true, MatchmakingMode::JoinOnly), "10.9.0.2");
        EXPECT_TRUE(j.Result() == ShutdownReason::Ok || j.redirects.size() == 1) << r->address;
    }
    EXPECT_EQ(c.Join(ByName("room", true, MatchmakingMode::JoinOnly), "10.9.0.2").Result(),
              ShutdownReason::RateLimited);

    // Guesses at private codes: each address's own miss, then one pool for everyone, wherever asked.
    struct Guess {
        FleetRelay* relay;
        const char* from;
        ShutdownReason expected;
    };
    const Guess guesses[] = {{&a, "10.8.0.1", ShutdownReason::GameNotFound}, {&b, "10.8.0.1", ShutdownReason::GameNotFound},
                             {&c, "10.8.0.2", ShutdownReason::GameNotFound}, {&a, "10.8.0.2", ShutdownReason::GameNotFound},
                             {&b, "10.8.0.3", ShutdownReason::GameNotFound}, {&c, "10.8.0.3", ShutdownReason::RateLimited}};
    int n = 0;
    for (const Guess& g : guesses) {
        const auto j = g.relay->Join(ByName("guess" + std::to_string(n++), false, MatchmakingMode::JoinOnly), g.from);
        EXPECT_EQ(j.Result(), g.expected) << "guess " << n << " from " << g.from << " at " << g.relay->address;
    }
}

// --------------------------------------------------------------------------------------- faults

TEST_F(FleetTest, ADirectoryOutageLeavesTheMatchRunningAndItsSessionsAreRegisteredAgain) {
    FleetRelay a(*redis, 1), b(*redis, 2);
    const auto one = a.Join(ByName("live"), "10.0.0.1");
    const auto two = a.Join(ByName("live"), "10.0.0.2");
    ASSERT_EQ(one.Result(), ShutdownReason::Ok);
    ASSERT_EQ(two.Result(), ShutdownReason::Ok);
    const NetworkId character = NetworkId::Spawned(one.results[0].player, 1);
    a.probe.Send(one.client, SpawnRequest{character, 0, one.results[0].player, MoverState({0, 0, 0})});

    redis->Stop();
    // 2.5 seconds of relay time with a retry interval of 0, so nothing holds back repeated
    // attempts. The log must still carry the message once, not once per failure.
    for (int i = 0; i < 5; ++i) a.probe.Advance(0.5);
    EXPECT_EQ(a.probe.server.GetLog().Count("session directory unreachable"), 1u) << "said once";
    EXPECT_FALSE(a.probe.server.Fleet().directoryReachable);

    // The match goes on: state still flows from one player to the other.
    a.probe.Take<StateBundle>(two.client);
    // The line above empties the inbox, so a bundle found after this upload was sent during the
    // outage and is not left over from before.
    a.probe.Upload(one.client, character, MoverState({1, 0, 0}));
    a.probe.Advance(0.05);
    EXPECT_FALSE(a.probe.Take<StateBundle>(two.client).empty());
    // Joins by name to a session hosted here go on; what needs the directory is refused by name.
    EXPECT_EQ(a.Join(ByName("live"), "10.0.0.3").Result(), ShutdownReason::Ok);
    // This would normally create the session. With the directory away the relay cannot tell
    // whether another relay holds the name, and creating it could give the fleet two sessions of
    // one name.
    EXPECT_EQ(a.Join(ByName("elsewhere"), "10.0.0.4").Result(), ShutdownReason::DirectoryUnavailable);
    EXPECT_EQ(a.Join(FillRoom(), "10.0.0.5").Result(), ShutdownReason::DirectoryUnavailable);

    ASSERT_TRUE(redis->Start());  // empty: it kept nothing
    a.probe.Advance(1.1);
    b.probe.Advance(1.1);
    EXPECT_TRUE(a.probe.server.Fleet().directoryReachable);
    EXPECT_EQ(a.probe.server.GetLog().Count("session directory reachable again: 1 of 1 sessions registered again"), 1u);
    // Three, not two: the player who joined during the outage is counted, so the entry is rebuilt
    // from the live session and not from what was last written.
    EXPECT_EQ(redis->Command({"HGET", SessionKey("live"), "players"}), "3");
    const auto later = b.Join(ByName("live"), "10.0.0.6");
    ASSERT_EQ(later.redirects.size(), 1u);
    EXPECT_EQ(later.redirects[0].address, a.address);
}

TEST_F(FleetTest, HostileDirectoryEntriesNeverSendAClientAnywhereNorStopTheRelay) {
    SessionServerConfig cfg;
    cfg.fleetRelays = {PublicAddress(1), PublicAddress(2)};
    FleetRelay a(*redis, 1, cfg), b(*redis, 2, cfg);
    ASSERT_EQ(b.Join(ByName("good", true), "10.0.0.1").Result(), ShutdownReason::Ok);
    redis->Command({"SET", RedisDirectory::RelayKey("203.0.113.9:7777"), "1"});  // alive, but not of this fleet

    using Fields = std::vector<std::pair<std::string, std::string>>;
    // Starts from a valid entry pointing at relay 2 and changes only what a case names, so a
    // refusal can be put down to that change. A changed field replaces the original instead of
    // being added beside it.
    auto entry = [](Fields changes, std::vector<std::string> drop = {}) {
        Fields f{{"region", "eu"}, {"version", ""},   {"relay", PublicAddress(2)}, {"players", "1"},
                 {"max", "8"},     {"visible", "1"}, {"open", "1"}};
        for (auto& [k, v] : changes) {
            std::erase_if(f, [&](auto& e) { return e.first == k; });
            f.emplace_back(k, v);
        }
        for (auto& k : drop) std::erase_if(f, [&](auto& e) { return e.first == k; });
        return f;
    };
    struct Case {
        const char* what;
        Fields fields;
    };
    std::vector<Case> cases = {
        {"a relay that never registered", entry({{"relay", "198.51.100.7:7777"}})},
        {"a live relay outside the fleet", entry({{"relay", "203.0.113.9:7777"}})},
        {"no port", entry({{"relay", "evil.example.org"}})},
        {"port 0", entry({{"relay", "127.0.0.1:0"}})},
        {"port past 65535", entry({{"relay", "127.0.0.1:99999"}})},
        {"a URL", entry({{"relay", "http://127.0.0.1:17002"}})},
        {"a space", entry({{"relay", "127.0.0.1 :17002"}})},
        {"no relay", entry({}, {"relay"})},
        {"players not a number", entry({{"players", "lots"}})},
        {"more players than seats", entry({{"players", "9"}})},
        {"no seats", entry({{"max", "0"}, {"players", "0"}})},
        {"seats past the limit", entry({{"max", "1000"}})},
        {"another region", entry({{"region", "us"}})},
        {"a long value", entry({{"version", std::string(1000, 'v')}})},
        {"a control character", entry({{"version", "1\x01"}})},
    };
    // All seven regular fields stay valid; with 40 extra ones and the name the hash holds 48, so
    // only the number of fields is at fault.
    Fields many = entry({});
    for (int i = 0; i < 40; ++i) many.emplace_back("x" + std::to_string(i), "1");
    cases.push_back({"40 fields", many});

    int i = 0;
    for (const Case& k : cases) {
        const std::string name = "bad" + std::to_string(i++);
        std::vector<std::string> cmd{"HSET", SessionKey(name), "name", name};
        for (auto& [f, v] : k.fields) {
            cmd.push_back(f);
            cmd.push_back(v);
        }
        // rfind with position 0 matches only at the very start, so this checks that the reply does
        // not begin with ERR. Otherwise a failed write would leave no entry, and the case would
        // test nothing.
        ASSERT_NE(redis->Command(cmd).rfind("ERR", 0), 0u) << k.what;
        redis->Command({"ZADD", RedisDirectory::OpenListKey("eu", ""), "100", name});
        const auto j = a.Join(ByName(name), "10.0.1." + std::to_string(i));
        EXPECT_TRUE(j.redirects.empty()) << k.what;
        // The join is JoinOrCreate, so GameNotFound also shows that a bad entry does not let the
        // relay create a session over the occupied name.
        EXPECT_EQ(j.Result(), ShutdownReason::GameNotFound) << k.what;
    }
    const std::string name = "otherkind";
    // A plain string where a hash belongs: Redis answers hash commands on such a key with a
    // WRONGTYPE error, which the relay has to treat as no session.
    redis->Command({"SET", SessionKey(name), "not a session"});
    EXPECT_EQ(a.Join(ByName(name), "10.0.2.1").Result(), ShutdownReason::GameNotFound) << "a key of another type";
    EXPECT_EQ(redis->Command({"HSET", SessionKey("misnamed"), "name", "good"}), "1");
    EXPECT_EQ(a.Join(ByName("misnamed"), "10.0.2.2").Result(), ShutdownReason::GameNotFound)
        << "an entry claiming another name";

    // Listed above the good one for fill-room, every bad entry is passed over and taken off the list.
    const auto fill = a.Join(FillRoom(), "10.0.3.1");
    ASSERT_EQ(fill.redirects.size(), 1u);
    EXPECT_EQ(fill.redirects[0], (JoinRedirect{b.address, "good"}));
    // The range 0 to -1 is the whole list, so "good" being the full reply means that all the bad
    // names added in the loop are gone.
    EXPECT_EQ(redis->Command({"ZRANGE", RedisDirectory::OpenListKey("eu", ""), "0", "-1"}), "good");
    // A lower bound, because the two keys written after the loop and the fill-room pass may log
    // further lines.
    EXPECT_GE(a.probe.server.GetLog().Count("directory entry for session"), cases.size());
}

// ---------------------------------------------------------------------------- relay processes

// A relay process in the fleet on `port`, with its own port as the public address.
std::vector<std::string> FleetRelayArgs(const RedisServer& redis, int port, const char* expiry = "3") {
    const std::string p = std::to_string(port);
    return {"--port", p, "--log-level", "warning", "--directory", redis.Url(), "--public-address", "127.0.0.1:" + p,
            "--directory-expiry", expiry};
}

// A raw ENet client joining `name` at the relay on `port`; true once it is in the session.
bool JoinOverEnet(ITransport& link, int port, const std::string& name) {
    link.Connect("127.0.0.1:" + std::to_string(port));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool sent = false;
    while (std::chrono::steady_clock::now() < deadline) {
        link.Service();
        if (link.State() == TransportState::Disconnected) return false;
        if (link.State() == TransportState::Connected && !sent) {
            link.Send(Channel::Reliable, EncodeMessage(ByName(name)));
            sent = true;
        }
        ReceivedPacket p;
        std::vector<Message> messages;
        while (link.Receive(p))
            if (DecodePacket(p.bytes, messages))
                for (auto& m : messages)
                    if (auto* r = std::get_if<JoinResult>(&m)) return r->result == ShutdownReason::Ok;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST_F(FleetTest, ARelayKilledOutrightLeavesNoSessionBehindPastTheExpiry) {
    // The port is picked before the start because it is also part of the public address on the
    // command line, and of the relay key checked below.
    const int port = FreeUdpPort();
    RelayProcess relay(30.0, SIGKILL, FleetRelayArgs(*redis, port, "2"));
    ASSERT_EQ(relay.Port(), std::to_string(port));
    auto link = CreateEnetTransport();
    ASSERT_TRUE(JoinOverEnet(*link, port, "k9"));
    // Both keys must be there before the kill; otherwise their absence afterwards would prove
    // nothing.
    EXPECT_EQ(redis->Command({"EXISTS", SessionKey("k9")}), "1");
    EXPECT_EQ(redis->Command({"EXISTS", RedisDirectory::RelayKey("127.0.0.1:" + std::to_string(port))}), "1");

    relay.Wait();  // kill -9: no goodbye to the directory
    const auto killed = std::chrono::steady_clock::now();
    // Polls every 20 ms, with a bound of 5 seconds so that a key without an expiry fails the test
    // instead of hanging it.
    while (redis->Command({"EXISTS", SessionKey("k9")}) == "1" &&
           std::chrono::steady_clock::now() - killed < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double gone = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    EXPECT_EQ(redis->Command({"EXISTS", SessionKey("k9")}), "0");
    // The clock starts once the process is gone, so the last refresh lies before it and at most 2
    // seconds of life remain. The extra 0.2 covers the polling step and the round trip to Redis.
    EXPECT_LE(gone, 2.2) << "the session outlived its expiry of 2 s";
    EXPECT_EQ(redis->Command({"EXISTS", RedisDirectory::RelayKey("127.0.0.1:" + std::to_string(port))}), "0");
}

TEST_F(FleetTest, TwoGameClientsTypingOneCodeAtDifferentRelaysPlayInOneSession) {
    const int portA = FreeUdpPort(), portB = FreeUdpPort();
    RelayProcess relayA(60.0, SIGTERM, FleetRelayArgs(*redis, portA));
    RelayProcess relayB(60.0, SIGTERM, FleetRelayArgs(*redis, portB));
    ASSERT_FALSE(relayA.Port().empty());
    ASSERT_FALSE(relayB.Port().empty());
    Handoff firstIn;
    ProgramRun first, second;
    std::thread firstThread([&] {
        first = RunProgram(ProgramPath("hoopwire"), CodeClientArgs(relayA.Port(), "5150", "red", "6"), 40.0,
                           [&](pid_t, const std::string& out) {
                               if (SessionStarted(out)) firstIn.Give("in");
                               return false;
                           });
        // Given when the run ends, so that a first client that quits early releases the waiting
        // Take with an empty value instead of leaving it to its timeout.
        firstIn.Give({});
    });
    // The second client may start only after the first has its session. That fixes the order of
    // arrival, which the check for local player 2 relies on.
    ASSERT_FALSE(firstIn.Take(15.0).empty()) << "the first client never got into its session";
    second = RunProgram(ProgramPath("hoopwire"), CodeClientArgs(relayB.Port(), "5150", "blue", "4"), 40.0);
    firstThread.join();
    EXPECT_EQ(second.status, 0) << second.err;
    // Both outputs are read only after firstThread has been joined, since that thread assigns
    // first.
    const auto firstEvents = Events(first.out), secondEvents = Events(second.out);
    const auto started = Named(secondEvents, "session_started");
    ASSERT_EQ(started.size(), 1u) << "the redirect is no second start: " << second.out;
    EXPECT_EQ(LocalPlayer(secondEvents), 2) << "it joined the first client's session";
    EXPECT_GE(Named(firstEvents, "player_joined").size(), 2u) << "the first client saw the second arrive";
    EXPECT_GE(Named(secondEvents, "player_joined").size(), 2u) << second.out;
}

// --------------------------------------------------------------------------------- entry checks

TEST(DirectoryEntry, RelayAddressesAreHostAndPortOnly) {
    // The accepted cases include both ends of the port range, 1 and 65535; the rejected ones below
    // step just past them with 0 and 65536.
    for (const char* ok : {"127.0.0.1:7777", "relay-2.example.org:1", "r:65535"}) EXPECT_TRUE(IsRelayAddress(ok)) << ok;
    // Each entry breaks one part of the form: a missing host or port, an incomplete or
    // out-of-range IPv4 address, characters of a URL or user name, a leading hyphen, bracketed
    // IPv6, and a sign or space that a lenient number parser would let through.
    for (const char* bad : {"", "127.0.0.1", "127.0.0.1:", ":7777", "127.0.0.1:0", "127.0.0.1:65536", "1.2.3:80",
                            "256.1.1.1:80", "a b:80", "user@host:80", "host/x:80", "-host:80", "[::1]:80",
                            "host:+80", "host:80 "})
        EXPECT_FALSE(IsRelayAddress(bad)) << bad;
}

}  // namespace
}  // namespace hw::test
