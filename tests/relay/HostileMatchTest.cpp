// A hostile client speaking the real protocol to the real relay with the game's own declarations,
// beside two honest players: each attack is refused, and the honest players are never struck.
#include <gtest/gtest.h>

#include <set>

#include <fmt/format.h>

#include "netdecl/GameDecl.h"
#include "support/RelayProbe.h"

namespace hw::test {
namespace {

constexpr std::uint8_t kSelectTeam = 1, kGoalScored = 4;           // GameManager
constexpr std::uint8_t kChangePossessor = 1;                       // Ball
constexpr std::uint8_t kSteal = 4, kTeleport = 9, kSetTeam = 12, kTooMany = 13;  // Player
constexpr std::uint32_t kPlayerWords = 35;

RpcMessage Rpc(NetworkId id, std::uint8_t rpc, std::vector<std::uint8_t> payload = {}) {
    return RpcMessage{id, 0, rpc, {}, std::move(payload)};
}

std::vector<std::uint8_t> IdBytes(NetworkId id) {
    return {static_cast<std::uint8_t>(id.raw), static_cast<std::uint8_t>(id.raw >> 8),
            static_cast<std::uint8_t>(id.raw >> 16), static_cast<std::uint8_t>(id.raw >> 24)};
}

class HostileMatch : public ::testing::Test {
protected:
    HostileMatch() : relay(GameSchema()) {
        master = JoinWithCharacter({6, 0, 0});
        honest = JoinWithCharacter({-6, 0, 0});
        attacker = JoinWithCharacter({0, 0, 5});
        relay.UploadAt(master, kBallId, MoverState({0, 1, 0}, 4), 1);
        relay.ClearInboxes();
    }
    ClientId JoinWithCharacter(glm::vec3 at) {
        const ClientId id = relay.Join("room");
        const NetworkId ch = NetworkId::Spawned(relay.player.at(id), 1);
        relay.Send(id, SpawnRequest{ch, 0, relay.player.at(id), MoverState(at, kPlayerWords)});
        relay.Send(id, PlayerObjectRequest{ch});
        return id;
    }
    NetworkId Character(ClientId id) { return NetworkId::Spawned(relay.player.at(id), 1); }
    std::size_t RpcsTo(ClientId id) { return relay.Take<RpcMessage>(id).size(); }
    void ExpectHonestStayed() {
        EXPECT_FALSE(relay.peers[master].disconnected);
        EXPECT_FALSE(relay.peers[honest].disconnected);
    }

    RelayProbe relay;
    ClientId master = 0, honest = 0, attacker = 0;
};

TEST_F(HostileMatch, ForgedMatchEventsReachNobodyWhileTheRightfulSendersAreHeard) {
    const std::vector<std::uint8_t> goal(8, 0), vecs(24, 0), team(4, 0);
    struct Case {
        const char* what;
        RpcMessage rpc;
    } forged[] = {
        {"a goal from a client without the ball", Rpc(kGameManagerId, kGoalScored, goal)},
        {"a possession change without the ball", Rpc(kBallId, kChangePossessor, {0, 0, 0, 0})},
        {"a teleport of another character", Rpc(Character(honest), kTeleport, vecs)},
        {"a team for another character", Rpc(Character(honest), kSetTeam, team)},
    };
    for (auto& c : forged) {
        relay.Send(attacker, c.rpc);
        EXPECT_EQ(RpcsTo(master), 0u) << c.what;
        EXPECT_EQ(RpcsTo(honest), 0u) << c.what;
    }
    // The ball's authority reports a goal and the master answers a team choice: both go through.
    relay.Send(master, Rpc(kGameManagerId, kGoalScored, goal));
    EXPECT_EQ(RpcsTo(honest), 1u);
    relay.Send(master, Rpc(Character(honest), kSetTeam, team));
    EXPECT_EQ(RpcsTo(honest), 1u);
    ExpectHonestStayed();
}

TEST_F(HostileMatch, NothingAnotherClientDoesGetsAnHonestPlayerStruck) {
    // A dozen teleports at a victim in four seconds: none reaches it, and the forger is the one kicked.
    for (int i = 0; i < 12; ++i) {
        relay.Send(attacker, Rpc(Character(honest), kTeleport, std::vector<std::uint8_t>(24, 0)));
        relay.Advance(1.0 / 3);
    }
    EXPECT_EQ(RpcsTo(honest), 0u);
    EXPECT_TRUE(relay.peers[attacker].disconnected);
    // The master's own restarts teleport the victim now and then; its owner reports each.
    for (int i = 0; i < 6; ++i) {
        relay.Send(master, Rpc(Character(honest), kTeleport, std::vector<std::uint8_t>(24, 0)));
        ObjectSnapshot moved = MoverState({i % 2 ? 20.0f : -20.0f, 0, 0}, kPlayerWords);
        moved.teleport = static_cast<std::uint8_t>((i + 1) & 3);
        relay.Advance(2.5);
        relay.UploadAt(honest, Character(honest), moved, static_cast<std::uint32_t>(relay.now * 60));
        EXPECT_NEAR(relay.Object("room", Character(honest)).latest.Position().x, moved.Position().x, 0.01) << i;
    }
    // A second attacker asks for a team 45 times, then removes its character: the master's answers
    // all arrive after it went, and a late view sends a few more half a minute later.
    const ClientId second = JoinWithCharacter({0, 0, -5});
    const NetworkId gone = Character(second);
    for (int i = 0; i < 45; ++i) relay.Send(second, Rpc(kGameManagerId, kSelectTeam, {1, 0, 0, 0}));
    relay.Send(second, DespawnRequest{gone});
    auto answer = [&](int i) {
        relay.Send(master, Rpc(gone, i % 2 ? kSetTeam : kTooMany,
                               i % 2 ? std::vector<std::uint8_t>(4, 0) : std::vector<std::uint8_t>{}));
    };
    for (int i = 0; i < 45; ++i) answer(i);
    for (int i = 0; i < 60; ++i) {
        relay.Advance(0.5);
        for (ClientId id : {master, honest})  // both still playing
            relay.UploadAt(id, Character(id), MoverState({id == master ? 6.0f : 20.0f, 0, 0}, kPlayerWords),
                           static_cast<std::uint32_t>(relay.now * 60));
    }
    for (int i = 0; i < 45; ++i) answer(i);
    ExpectHonestStayed();
    EXPECT_EQ(relay.server.TamperKicks(), 1u) << "only the first attacker";
}

// On a slow, lossy link the news that the ball moved on can take seconds to reach its former
// holder (a lost reliable message waits for its resends). Until then it goes on uploading the ball
// and reporting possessions: dropped, never a strike. So is what a client that asked for the ball
// reports before it hears the answer. One that never held nor asked for the ball is struck.
TEST_F(HostileMatch, AFormerHolderThatHasNotHeardTheBallMovedOnIsNeverStruck) {
    const std::uint32_t epoch = relay.Object("room", kBallId).epoch;
    relay.UploadAt(honest, Character(honest), MoverState({-1, 0, 0}, kPlayerWords), 1);
    relay.Send(honest, AuthorityRequest{kBallId, epoch});
    ASSERT_EQ(relay.Object("room", kBallId).stateAuthority, relay.player.at(honest));
    relay.UploadAt(honest, kBallId, MoverState({-1, 1.5f, 0}, 4), 2);
    const std::vector<std::uint8_t> toMaster{static_cast<std::uint8_t>(Character(master).raw),
                                             static_cast<std::uint8_t>(Character(master).raw >> 8),
                                             static_cast<std::uint8_t>(Character(master).raw >> 16),
                                             static_cast<std::uint8_t>(Character(master).raw >> 24)};
    std::uint32_t tick = 10;
    for (int i = 0; i < 5 * 60; ++i) {  // five seconds of the old view, well past any race window
        relay.Advance(1.0 / 60);
        relay.UploadAt(master, kBallId, MoverState({0.5f, 1, 0}, 4), ++tick);
        if (i % 60 == 0) relay.Send(master, Rpc(kBallId, kChangePossessor, toMaster));
    }
    ExpectHonestStayed();
    EXPECT_NEAR(relay.Object("room", kBallId).latest.Position().x, -1.0f, 0.01) << "the stale view reached nobody";
    // A tackled holder's client takes the ball to be in its hand while its request for the ball
    // is still on the way or was refused: the possession and steal credit it reports are dropped.
    const ClientId asker = JoinWithCharacter({-2, 0, 0});
    relay.Send(asker, AuthorityRequest{kBallId, epoch});  // an epoch already gone: refused
    EXPECT_EQ(relay.Object("room", kBallId).stateAuthority, relay.player.at(honest));
    for (int i = 0; i < 8; ++i) {
        relay.Advance(0.1);
        relay.Send(asker, Rpc(kBallId, kChangePossessor, toMaster));
    }
    EXPECT_FALSE(relay.peers[asker].disconnected) << "it asked for the ball";
    for (int i = 0; i < 8 && !relay.peers[attacker].disconnected; ++i) {
        relay.Advance(1.0 / 60);
        relay.UploadAt(attacker, kBallId, MoverState({30, 1, 0}, 4), ++tick);
    }
    EXPECT_TRUE(relay.peers[attacker].disconnected) << "a client that never held or asked for the ball";
}

// A kick-off hands the ball to a character from the master's client, which keeps the ball. Seconds
// later that character is tackled: its own client judges it and reports the steal and the new
// holder, over and over until the possession changes. Dropped, never a strike; the same reports
// from a client whose character was never handed the ball are struck.
TEST_F(HostileMatch, ACharacterHandedTheBallIsNeverStruckForTheStealsItsClientReports) {
    relay.Send(master, Rpc(kBallId, kChangePossessor, IdBytes(Character(honest))));
    ASSERT_EQ(RpcsTo(honest), 1u) << "the kick-off possession";
    std::uint32_t tick = 1;
    auto step = [&] {  // everyone plays on
        relay.Advance(1.0 / 60);
        ++tick;
        for (ClientId id : {master, honest, attacker})
            if (!relay.peers[id].disconnected)
                relay.UploadAt(id, Character(id), MoverState(id == master ? glm::vec3{6, 0, 0} : glm::vec3{-6, 0, 0}, kPlayerWords), tick);
    };
    for (int i = 0; i < 3 * 60; ++i) step();  // well past any race window
    for (ClientId sender : {honest, attacker}) {
        const char* who = sender == honest ? "the character handed the ball" : "a character never handed it";
        for (int i = 0; i < 20 && !relay.peers[sender].disconnected; ++i) {
            step();
            relay.Send(sender, Rpc(Character(master), kSteal));
            relay.Send(sender, Rpc(kBallId, kChangePossessor, IdBytes(Character(master))));
        }
        EXPECT_EQ(RpcsTo(master), 0u) << who;
        EXPECT_EQ(relay.peers[sender].disconnected, sender == attacker) << who;
    }
    ExpectHonestStayed();
}

// The ball moves on from the master to another client; some seconds later the master's client
// still uploads the ball and announces a holder. Excused while the news may still be on its way
// to it (resends on a slow link, a link back that carries nothing, so no ping is answered either);
// struck once it answered pings sent long enough after the change to have heard.
struct FormerHolderRow {
    const char* name;
    double rtt;    // of the former holder's link; it answers the relay's pings after this long
    bool answers;  // false: from the change on, nothing the relay sends reaches it
    double after;  // seconds from the change to its stale reports
    bool struck;
};

class FormerHolder : public HostileMatch, public ::testing::WithParamInterface<FormerHolderRow> {
protected:
    // Everyone plays on: uploads its character every step and answers the relay's pings (the
    // former holder after its round trip, or not at all).
    void PlayOn(double seconds, const FormerHolderRow& row) {
        struct Answer {
            double due;
            ClientId client;
            std::uint32_t token;
        };
        std::vector<Answer> answers;
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            relay.Advance(1.0 / 60);
            ++tick;
            for (ClientId id : {master, honest, attacker}) {
                relay.UploadAt(id, Character(id), MoverState(id == master ? glm::vec3{6, 0, 0} : glm::vec3{-6, 0, 0}, kPlayerWords), tick);
                for (const Ping& p : relay.Take<Ping>(id))
                    if (id != master || row.answers)
                        answers.push_back({relay.now + (id == master ? row.rtt : 0.05), id, p.token});
            }
            std::erase_if(answers, [&](const Answer& a) {
                if (a.due > relay.now) return false;
                relay.Send(a.client, Pong{a.token}, Channel::Unreliable);
                return true;
            });
        }
    }
    std::uint32_t tick = 1;
};

TEST_P(FormerHolder, IsExcusedUntilItHasHeardTheBallMovedOn) {
    const FormerHolderRow& row = GetParam();
    FormerHolderRow before = row;
    before.answers = true;
    PlayOn(1.0, before);  // round trips measured
    relay.UploadAt(honest, Character(honest), MoverState({-1, 0, 0}, kPlayerWords), ++tick);
    relay.Send(honest, AuthorityRequest{kBallId, relay.Object("room", kBallId).epoch});
    ASSERT_EQ(relay.Object("room", kBallId).stateAuthority, relay.player.at(honest));
    PlayOn(row.after, row);
    Log& log = relay.server.GetLog();
    ASSERT_FALSE(log.Contains(") refused: ")) << "nobody struck before";
    relay.UploadAt(master, kBallId, MoverState({0.5f, 1, 0}, 4), ++tick);
    relay.Send(master, Rpc(kBallId, kChangePossessor, IdBytes(Character(master))));
    EXPECT_EQ(log.Count(") refused: state without authority"), row.struck ? 1u : 0u);
    EXPECT_EQ(log.Count(") refused: Rpc_ChangePossesorToAll without the authority it needs"), row.struck ? 1u : 0u);
    EXPECT_EQ(RpcsTo(honest), 0u) << "a stale possession reaches nobody";
    ExpectHonestStayed();
}

INSTANTIATE_TEST_SUITE_P(
    Link, FormerHolder,
    ::testing::Values(FormerHolderRow{"HeardSecondsAgo", 0.1, true, 8.0, true},
                      FormerHolderRow{"SlowLinkStillInItsResends", 0.5, true, 4.0, false},
                      FormerHolderRow{"NothingReachesIt", 0.1, false, 8.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileMatch, TheBallFliesNoFasterThanAShotButAHeldBallIsInItsHoldersHand) {
    constexpr std::uint32_t kBallWords = 4;  // Ball and AuthorityHandler
    std::uint32_t tick = 100;
    auto ballAt = [&](glm::vec3 p) {
        relay.Advance(1.0 / 60);
        relay.UploadAt(master, kBallId, MoverState(p, kBallWords), ++tick);
        return relay.Object("room", kBallId).latest.Position();
    };
    // A shot at 50 m/s goes; the same ball put in the far hoop 40 m away in one tick does not.
    glm::vec3 p{0, 1, 0};
    for (int i = 0; i < 20; ++i) p.x += 50.0f / 60, ballAt(p);
    EXPECT_NEAR(relay.Object("room", kBallId).latest.Position().x, p.x, 0.01);
    EXPECT_NEAR(ballAt({p.x + 40, 3, 0}).x, p.x, 0.01) << "faster than any shot";
    // Caught by the far character: the possession names it and the ball is in its hand at once.
    relay.Send(master, Rpc(kBallId, kChangePossessor, {static_cast<std::uint8_t>(Character(honest).raw),
                                                        static_cast<std::uint8_t>(Character(honest).raw >> 8),
                                                        static_cast<std::uint8_t>(Character(honest).raw >> 16),
                                                        static_cast<std::uint8_t>(Character(honest).raw >> 24)}));
    EXPECT_NEAR(ballAt({-6, 1.5f, 0.5f}).x, -6.0f, 0.01) << "glued to the holder's hand";
    ExpectHonestStayed();
}

TEST_F(HostileMatch, AnOutageIsNotSpeedButAFasterRunOrAForgedClockIs) {
    const NetworkId ch = Character(honest);
    float x = -6;
    std::uint32_t tick = 100;
    auto run = [&](int ticks, float speed) {
        for (int i = 0; i < ticks; ++i) {
            relay.Advance(1.0 / 60);
            x += speed / 60;
            relay.UploadAt(honest, ch, MoverState({x, 0, 0}, kPlayerWords), ++tick);
        }
    };
    run(60, 25);
    // Three seconds of uplink outage at full sprint: nothing arrives, then the next upload.
    relay.Advance(3.0);
    tick += 180;
    x += 25 * 3.0f;
    relay.UploadAt(honest, ch, MoverState({x, 0, 0}, kPlayerWords), tick);
    EXPECT_NEAR(relay.Object("room", ch).latest.Position().x, x, 0.01);
    run(60, 25);
    EXPECT_FALSE(relay.peers[honest].disconnected);
    // A client claiming ticks its clock cannot have run gets no further than its real time allows.
    const NetworkId forged = Character(attacker);
    relay.UploadAt(attacker, forged, MoverState({0, 0, 5}, kPlayerWords), 10);
    relay.Advance(0.1);
    relay.UploadAt(attacker, forged, MoverState({0, 0, 300}, kPlayerWords), 10 + 30000);
    EXPECT_NEAR(relay.Object("room", forged).latest.Position().z, 5.0f, 0.01);
    // A real speed change, 60 m/s against 30 allowed, is refused and then kicked.
    run(120, 60);
    EXPECT_TRUE(relay.peers[honest].disconnected);
}

// One upload the relay cannot allow (a teleport beyond the allowance, a jump beyond the reach of
// its speed) holds the character back where it was last allowed; the uploads after it, each as
// plausible as running on from there, bring it back once its own ticks cover the distance, and an
// honest client is never struck out of the match for the one refusal.
TEST_F(HostileMatch, AnHonestCharacterHeldBackByOneRefusedUploadComesBackAndStays) {
    struct Case {
        const char* what;
        ClientId who;  // each case on a character of its own
        bool teleport;
        float jump;
    } cases[] = {{"a teleport beyond the allowance", honest, true, 30}, {"a jump beyond its speed", master, false, 30}};
    for (const Case& c : cases) {
        const NetworkId ch = Character(c.who);
        float x = relay.Object("room", ch).latest.Position().x;
        std::uint8_t teleport = 0;
        std::uint32_t tick = static_cast<std::uint32_t>(relay.now * 60) + 1;
        auto upload = [&] {
            ObjectSnapshot s = MoverState({x, 0, 0}, kPlayerWords);
            s.teleport = teleport;
            relay.UploadAt(c.who, ch, s, tick);
        };
        auto run = [&](int ticks, float speed) {
            for (int i = 0; i < ticks; ++i) {
                relay.Advance(1.0 / 60);
                ++tick;
                x += speed / 60;
                upload();
            }
        };
        run(30, 8);
        if (c.teleport)  // the allowance of teleports its owner may report, spent first
            for (int i = 0; i < 4; ++i) {
                relay.Advance(1.0 / 60);
                ++tick;
                teleport = static_cast<std::uint8_t>((teleport + 1) & 3);
                x += i % 2 ? 12.0f : -12.0f;
                upload();
            }
        const float before = relay.Object("room", ch).latest.Position().x;
        relay.Advance(1.0 / 60);
        ++tick;
        x += c.jump;
        if (c.teleport) teleport = static_cast<std::uint8_t>((teleport + 1) & 3);
        upload();
        EXPECT_NEAR(relay.Object("room", ch).latest.Position().x, before, 0.01) << c.what << ": held back";
        run(4 * 60, 6);  // running on, slower than it may
        EXPECT_FALSE(relay.peers[c.who].disconnected) << c.what;
        EXPECT_NEAR(relay.Object("room", ch).latest.Position().x, x, 0.01) << c.what << ": back in everyone's view";
    }
    EXPECT_EQ(relay.server.TamperKicks(), 0u);
}

TEST_F(HostileMatch, StateBeyondWhatTheTemplateDeclaresIsRefused) {
    const NetworkId big = NetworkId::Spawned(relay.player.at(attacker), 2);
    relay.Send(attacker, SpawnRequest{big, 0, {}, MoverState({0, 0, 0}, ObjectSnapshot::kMaxWords)});
    EXPECT_TRUE(relay.peers[attacker].disconnected);
    relay.UploadAt(honest, Character(honest), MoverState({-6, 0, 0}, 1000), 2);
    EXPECT_TRUE(relay.peers[honest].disconnected) << "an upload of another size is refused too";
}

// Hostile clients join the honest room or rooms of their own, spawn all they may, upload and
// leave: the relay holds what it held before they came.
TEST_F(HostileMatch, WhatHostileClientsBroughtIsGoneOnceTheyLeave) {
    for (int i = 0; i < 10; ++i) relay.Advance(0.02);  // bundles sent: the honest views exist
    const SessionServer::Holdings before = relay.server.Holding();
    ASSERT_EQ(before.sessions, 1u);
    ASSERT_EQ(before.clients, 3u);
    for (int round = 0; round < 3; ++round) {
        std::vector<ClientId> hostile;
        for (int i = 0; i < 12; ++i) {
            // Five into the honest room (its limit is 8 players), the others into rooms of their own.
            const std::string room = i < 5 ? "room" : fmt::format("own{}-{}", round, i);
            const ClientId id = relay.Join(room, {}, fmt::format("203.0.113.{}", 12 * round + i));
            ASSERT_NE(id, 0u) << room;
            hostile.push_back(id);
        }
        for (ClientId id : hostile) {
            const PlayerRef p = relay.player.at(id);
            for (std::uint32_t n = 1; n <= 32; ++n) {
                const NetworkId o = NetworkId::Spawned(p, n);
                relay.Send(id, SpawnRequest{o, 0, p, MoverState({0, 0, 0}, kPlayerWords)});
                relay.UploadAt(id, o, MoverState({0.1f * static_cast<float>(n), 0, 0}, kPlayerWords), n);
            }
            relay.Send(id, SpawnRequest{NetworkId::Spawned(p, 33), 0, p, MoverState({0, 0, 0}, kPlayerWords)});
            relay.Send(id, PlayerObjectRequest{NetworkId::Spawned(p, 1)});
        }
        for (int i = 0; i < 10; ++i) relay.Advance(0.02);
        EXPECT_GT(relay.server.Holding().objects, before.objects + 12 * 31) << "they spawned to their limit";
        for (ClientId id : hostile) relay.Disconnect(id);
        for (int i = 0; i < 10; ++i) relay.Advance(0.02);
        relay.UploadAt(master, kBallId, MoverState({0, 1, 0}, 4), 20 + 20 * round);
        relay.UploadAt(honest, Character(honest), MoverState({-6, 0, 0}, kPlayerWords), 20 + 20 * round);
        const SessionServer::Holdings after = relay.server.Holding();
        EXPECT_EQ(after.clients, before.clients) << "round " << round;
        EXPECT_EQ(after.sessions, before.sessions) << "round " << round;
        EXPECT_EQ(after.objects, before.objects) << "round " << round;
        EXPECT_EQ(after.playerEntries, before.playerEntries) << "round " << round;
        EXPECT_EQ(after.sentViews, before.sentViews) << "round " << round;
        relay.ClearInboxes();
    }
    ExpectHonestStayed();
}

TEST_F(HostileMatch, SessionsAndWaitingConnectionsAreLimitedPerAddress) {
    int created = 0;
    for (int i = 0; i < 8; ++i)
        if (relay.Join("own" + std::to_string(i), {}, "192.0.2.9")) ++created;
    EXPECT_EQ(created, 4) << "live sessions created from one address";
    int waiting = 0;
    for (int i = 0; i < 10; ++i) waiting += relay.Connect("198.51.100.7") != 0 ? 1 : 0;
    EXPECT_EQ(waiting, 4);
    // A join that took its resends to get through a lossy link, seconds after the connection.
    const ClientId slow = relay.Connect("203.0.113.77");
    relay.Advance(6.0);
    relay.Send(slow, JoinRequest{.sessionName = "room"});
    EXPECT_FALSE(relay.peers[slow].disconnected) << "an honest join on a bad network";
    relay.Advance(4.5);  // connections that never join go
    EXPECT_NE(relay.Connect("198.51.100.7"), 0u);
    ExpectHonestStayed();
}

TEST_F(HostileMatch, AThousandAddressesGuessingForAnHourFindLessThanHalfTheCodes) {
    JoinRequest priv;
    priv.visible = false;
    const ClientId creator = relay.Join("9017", priv, "203.0.113.1");
    ASSERT_NE(creator, 0u);
    std::set<int> answered;
    int code = 1000;
    for (int minute = 0; minute < 60; ++minute) {
        for (int a = 0; a < 1000; ++a) {
            JoinRequest guess;
            guess.mode = MatchmakingMode::JoinOnly;
            guess.sessionName = std::to_string(code);
            const ClientId id = relay.Connect("10." + std::to_string(a / 250) + "." + std::to_string(a % 250) + ".1");
            if (!id) continue;
            relay.Send(id, guess);
            auto r = relay.Take<JoinResult>(id);
            if (!r.empty() && r.back().result != ShutdownReason::RateLimited) {
                answered.insert(code);
                code = code == 9999 ? 1000 : code + 1;
            }
            relay.Disconnect(id);
        }
        for (int step = 0; step < 6; ++step) {
            for (ClientId id : {creator, master, honest, attacker}) relay.Send(id, Pong{});  // still there
            relay.Advance(10);
        }
    }
    EXPECT_LT(answered.size(), 4500u);
    // A person with a typo, then the right code, is answered both times.
    JoinRequest typo;
    typo.mode = MatchmakingMode::JoinOnly;
    typo.sessionName = "9071";
    const ClientId person = relay.Connect("198.18.0.5");
    relay.Send(person, typo);
    EXPECT_EQ(relay.Take<JoinResult>(person).back().result, ShutdownReason::GameNotFound);
    typo.sessionName = "9017";
    relay.Send(person, typo);
    EXPECT_EQ(relay.Take<JoinResult>(person).back().result, ShutdownReason::Ok);
}

}  // namespace
}  // namespace hw::test
