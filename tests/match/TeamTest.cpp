// Team arbitration on the master client, the overflow repair, and the room closing, with several
// clients on the in-process relay.
#include <gtest/gtest.h>

#include <algorithm>

#include "match/GameManager.h"
#include "platform/Services.h"
#include "player/Player.h"
#include "scene/MatchHud.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

constexpr LinkConditions kLan{0.020, 0.0, 0.0};
constexpr char kTooMany[] = "\n\n\n\n\nTOO MANY PLAYERS ON THAT TEAM!";

class TeamTest : public ::testing::Test {
protected:
    TeamTest() : h(GameSchema()) {}

    Harness::Client& Join(std::string name) {
        auto& c = AddGameClient(h, std::move(name), NoAutoTeam(), LinkSettings::Symmetric(kLan));
        EXPECT_TRUE(h.StartAndWait(c, SharedSession("room"))) << c.name;
        EXPECT_TRUE(h.StepUntil([&] { return LocalPlayerIn(*c.world) != nullptr; }));
        h.Step(20);
        return c;
    }
    NetworkId IdOf(Harness::Client& c) { return LocalPlayerIn(*c.world)->Object()->Id(); }
    // The side of `whose` character as `viewer` sees it.
    Team SideOf(Harness::Client& viewer, Harness::Client& whose) {
        Player* p = CharacterIn(*viewer.world, IdOf(whose));
        return p ? p->TeamID.Get() : Team::None;
    }
    void Choose(Harness::Client& c, bool blue) { GameManagerIn(*c.world)->SelectTeam(blue); }
    std::string Notice(Harness::Client& c) { return HudOf(*GameManagerIn(*c.world)).notifText->text; }

    Harness h;
};

TEST_F(TeamTest, ASideTakesNoMoreThanThreeAndLeadsByTwoAtMost) {
    Harness::Client* c[] = {&Join("a"), &Join("b"), &Join("c"), &Join("d"), &Join("e")};
    struct Step {
        int who;
        bool blue;
        Team expected;  // the requester's side afterwards
        bool refused;
    } steps[] = {
        {0, true, Team::Blue, false},  // 1 - 0
        {1, true, Team::Blue, false},  // with Blue 1 and Red 0 a second Blue is fine: 2 - 0
        {2, true, Team::None, true},   // 3 - 0 would lead by three
        {2, false, Team::Red, false},  // 2 - 1
        {3, true, Team::Blue, false},  // 3 - 1
        {4, true, Team::None, true},   // Blue is full
        {1, true, Team::Blue, true},   // a repeat request counts its own place and is refused too
        {4, false, Team::Red, false},  // 3 - 2
        {4, true, Team::Red, true},    // 3 - 2: a lead of two allows Blue 4 - Red 1; only the limit of three refuses
    };
    for (const Step& s : steps) {
        for (auto* cl : c) HudOf(*GameManagerIn(*cl->world)).notifText->text.clear();
        Choose(*c[s.who], s.blue);
        h.Step(40);
        for (auto* viewer : c)
            EXPECT_EQ(SideOf(*viewer, *c[s.who]), s.expected)
                << "client " << s.who << " as " << viewer->name << " sees it";
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Notice(*c[i]), s.refused && i == s.who ? kTooMany : "")
                << "the refusal shows on the requester only (client " << i << ")";
    }
    // Every client reported every side change it saw, and counts the sides the same.
    h.Step(15);
    for (auto* viewer : c) {
        EXPECT_EQ(EventsIn(*viewer->world, "team").size(), 5u) << viewer->name;
        EXPECT_EQ(HudOf(*GameManagerIn(*viewer->world)).BlueTeamNumber->text, "3/3") << viewer->name;
        EXPECT_EQ(HudOf(*GameManagerIn(*viewer->world)).RedTeamNumber->text, "2/3") << viewer->name;
    }
}

TEST_F(TeamTest, TwoRequestsInFlightTogetherAreBothCountedWithoutTheOther) {
    auto& a = Join("a");
    auto& b = Join("b");
    auto& c = Join("c");
    Choose(a, true);
    h.Step(40);
    ASSERT_EQ(SideOf(a, a), Team::Blue);
    // One after the other the second would be refused (3 - 0); together both see Blue 1.
    Choose(b, true);
    Choose(c, true);
    h.Step(40);
    for (auto* viewer : {&a, &b, &c}) {
        EXPECT_EQ(SideOf(*viewer, b), Team::Blue);
        EXPECT_EQ(SideOf(*viewer, c), Team::Blue);
    }
}

TEST_F(TeamTest, AnOverfullSideGivesBackOneHumanPerRoomCheck) {
    auto& a = Join("a");
    auto& b = Join("b");
    Choose(a, true);
    h.Step(40);
    Choose(b, true);
    h.Step(40);
    ASSERT_EQ(SideOf(a, b), Team::Blue);
    // Three bots on Blue as well: five in all. Bots are never moved; humans go one per check.
    for (int i = 0; i < 3; ++i) {
        NetworkObject* bot = a.runner->Spawn("PlayerTemplate", Vec3(10, 0, i), math::Identity());
        ASSERT_NE(bot, nullptr);
        bot->GetComponent<Player>()->TeamID = Team::Blue;
    }
    double aMoved = -1, bMoved = -1;
    for (int frame = 0; frame < 5 * 60; ++frame) {
        h.Step();
        if (aMoved < 0 && SideOf(a, a) == Team::Red) aMoved = h.Now();
        if (bMoved < 0 && SideOf(a, b) == Team::Red) bMoved = h.Now();
    }
    ASSERT_GT(aMoved, 0) << "the first active player on the full side moves first";
    ASSERT_GT(bMoved, 0);
    EXPECT_GT(bMoved - aMoved, 0.8) << "the second move waits for the next check";
    EXPECT_EQ(HudOf(*GameManagerIn(*b.world)).BlueTeamNumber->text, "3/3");
    EXPECT_EQ(HudOf(*GameManagerIn(*b.world)).RedTeamNumber->text, "2/3");
}

TEST_F(TeamTest, TheSessionClosesToNewcomersOnceAScorePassesEleven) {
    auto& a = Join("a");
    auto& b = Join("b");
    GameManager& master = *GameManagerIn(*a.world);
    master.ScoreBlue = 11;
    h.Step(2 * 60);
    EXPECT_TRUE(a.runner->GetSessionInfo().isOpen);
    EXPECT_TRUE(b.runner->GetSessionInfo().isVisible);
    master.ScoreBlue = 12;
    h.Step(90);
    for (auto* c : {&a, &b}) {
        EXPECT_FALSE(c->runner->GetSessionInfo().isVisible) << c->name;
        EXPECT_FALSE(c->runner->GetSessionInfo().isOpen) << c->name;
    }
    auto& late = AddGameClient(h, "late", NoAutoTeam(), LinkSettings::Symmetric(kLan));
    auto start = h.Start(late, SharedSession("room"));
    ASSERT_TRUE(h.StepUntil([&] { return start.done(); }));
    EXPECT_FALSE(start.value().ok);
    EXPECT_EQ(start.value().reason, ShutdownReason::GameClosed);
}

TEST_F(TeamTest, ThePortalInviteShowsWhileAPlaceIsFree) {
    auto join = [&](std::string name) -> Harness::Client& {
        auto& c = AddGameClient(h, std::move(name), NoAutoTeam(), LinkSettings::Symmetric(kLan));
        StartGameArgs args = SharedSession("private");
        args.playerCount = 2;
        args.isVisible = false;
        EXPECT_TRUE(h.StartAndWait(c, args));
        h.Step(20);
        return c;
    };
    const std::string invite = "ShowInviteButton region=eu roomId=private";
    auto& a = join("a");
    // The menu's own calls come first (the button hidden, no ad at launch, no portal user).
    EXPECT_EQ(PortalCalls(*a.world),
              (std::vector<std::string>{"Init", "HideInviteButton", "GetUser", "GameplayStart", invite}));
    h.Step(70);
    GameManager& gm = *GameManagerIn(*a.world);
    EXPECT_TRUE(gm.isPrivateRoom);
    EXPECT_TRUE(HudOf(gm).friendNotif->activeSelf()) << "alone in a private room: invite a friend";
    auto& b = join("b");
    h.Step(70);
    EXPECT_FALSE(HudOf(gm).friendNotif->activeSelf());
    for (auto* c : {&a, &b})
        EXPECT_EQ(PortalCalls(*c->world).back(), "HideInviteButton") << c->name << ": full";
    b.runner->Shutdown();
    h.Step(70);
    const auto calls = PortalCalls(*a.world);
    EXPECT_EQ(calls.back(), invite);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "HideInviteButton"), 2) << "the menu's and the full room's";
}

}  // namespace
}  // namespace hw::test
