// Career counters, the coins each match event pays and the OVR, on the real scene: against bots,
// alone in a shared session, with two clients on the in-process relay, and a real scripted goal.
#include <gtest/gtest.h>

#include "common/PrefKeys.h"
#include "economy/CurrencyManager.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/Services.h"
#include "platform/ui/Ui.h"
#include "player/Player.h"
#include "profile/CustomizationManager.h"
#include "scene/Court.h"
#include "support/GameRig.h"
#include "support/Harness.h"

namespace hw::test {
namespace {

Store& StoreOf(World& w) { return Services::Of(w).store(); }
int Coins(World& w) { return CurrencyManager::Instance(w)->currentMoney; }
CustomizationManager& Profile(World& w) { return *CustomizationManager::Instance(w); }

TEST(Career, TheOvrIsTheRootOfTheWeightedCountersHalvesToEven) {
    struct Row {
        int mvps, goals, assists, passes, intercepts, ovr;
    };
    for (const Row& r : {Row{0, 0, 0, 0, 0, 0}, Row{0, 1, 0, 0, 0, 6}, Row{0, 0, 0, 1, 0, 2},
                         Row{0, 0, 0, 9, 0, 8}, Row{1, 10, 5, 20, 3, 26}, Row{0, 0, 1, 0, 0, 5},
                         Row{0, 0, 0, 0, 1, 4}}) {
        SCOPED_TRACE(testing::Message() << r.mvps << " " << r.goals << " " << r.assists << " " << r.passes << " "
                                        << r.intercepts);
        EXPECT_EQ(CustomizationManager::OvrOf(r.mvps, r.goals, r.assists, r.passes, r.intercepts), r.ovr);
    }
}

// The labels and the rating come from the store; keeper saves show but never rate.
TEST(Career, TheLabelsReadTheStoreAndKeeperSavesNeverRaiseTheOvr) {
    SoloGame g;
    CustomizationManager& p = Profile(*g.world);
    EXPECT_EQ(p.ovrText->text, "OVR:\n0");
    Store& store = StoreOf(*g.world);
    for (auto [key, v] : {std::pair{keys::MVP, 1}, {keys::Goals, 10}, {keys::Assists, 5}, {keys::Passes, 20},
                          {keys::Intercepts, 3}, {keys::GKSaves, 40}})
        store.SetInt(key, v);
    p.CalculateOVR();
    EXPECT_EQ(p.curOVR, 26);
    EXPECT_EQ(p.ovrText->text, "OVR:\n26");
    EXPECT_EQ(p.goalsText->text, "SCORED: 10");
    EXPECT_EQ(p.assistsText->text, "ASSISTS: 5");
    EXPECT_EQ(p.passesText->text, "PASSES: 20");
    EXPECT_EQ(p.interceptsText->text, "INTERCEPTS: 3");
    EXPECT_EQ(p.gkSavesText->text, "GK SAVES: 40");
    EXPECT_EQ(p.MVPText->text, "MVPs: 1");
    store.SetInt(keys::GKSaves, 4000);
    p.CalculateOVR();
    EXPECT_EQ(p.curOVR, 26);
    EXPECT_EQ(p.gkSavesText->text, "GK SAVES: 4000");
}

// Against bots every event pays a third and the career does not move; penalties cost nothing.
TEST(Career, AgainstBotsEventsPayAThirdAndCountNothing) {
    struct Row {
        void (CustomizationManager::*event)();
        int coins;
    };
    SoloGame g;
    ASSERT_TRUE(g.Start());
    CustomizationManager& p = Profile(*g.world);
    for (const Row& r : {Row{&CustomizationManager::AddGoal, 13}, Row{&CustomizationManager::AddMVP, 33},
                         Row{&CustomizationManager::AddGKSave, 40}, Row{&CustomizationManager::AddPass, 3},
                         Row{&CustomizationManager::AddOwnGoal, 0},
                         Row{&CustomizationManager::AddIntercerptTeammate, 0}}) {
        const int before = Coins(*g.world);
        (p.*r.event)();
        EXPECT_EQ(Coins(*g.world), before + r.coins);
        EXPECT_EQ(StoreOf(*g.world).GetInt(keys::PlayerMoney), before + r.coins);
    }
    for (const char* key : {keys::Goals, keys::MVP, keys::GKSaves, keys::Passes})
        EXPECT_FALSE(StoreOf(*g.world).HasKey(key)) << key;
}

// Alone in a shared session nothing pays and nothing counts; with a second player everything does.
TEST(Career, ASharedSessionPaysOnlyWithAnotherPlayerIn) {
    Harness h(GameSchema());
    auto& a = AddGameClient(h, "a");
    ASSERT_TRUE(h.StartAndWait(a, SharedSession("career")));
    h.Step(20);
    CustomizationManager& p = Profile(*a.world);
    const int start = Coins(*a.world);
    p.AddGoal();
    p.AddOwnGoal();
    EXPECT_EQ(Coins(*a.world), start) << "alone: a goal pays 0, an own goal costs 0";
    EXPECT_FALSE(StoreOf(*a.world).HasKey(keys::Goals));

    auto& b = AddGameClient(h, "b");
    ASSERT_TRUE(h.StartAndWait(b, SharedSession("career")));
    h.Step(20);
    p.AddGoal();
    p.AddAssist();
    p.AddIntercerpts();
    p.AddOwnGoal();
    EXPECT_EQ(Coins(*a.world), start + 40 + 20 + 20 - 40);
    EXPECT_EQ(StoreOf(*a.world).GetInt(keys::Goals), 1);
    EXPECT_EQ(StoreOf(*a.world).GetInt(keys::Assists), 1);
    EXPECT_EQ(StoreOf(*a.world).GetInt(keys::Intercepts), 1);
    EXPECT_FALSE(StoreOf(*b.world).HasKey(keys::Goals)) << "only the scorer's own client counts";
}

// A real goal against bots: the scorer's notice pays 13 coins, the career stays; at the game's
// end the MVP pays 33.
TEST(Career, AScriptedGoalAgainstBotsPaysThirteenAndTheMvpThirtyThree) {
    SoloGame g;
    ASSERT_TRUE(g.Start());
    g.StepSeconds(4.2);
    Player* me = g.local();
    ASSERT_NE(me, nullptr);
    GameManager& gm = g.gm();
    gm.ScoreBlue = 13;  // the next goal decides the match
    const int start = Coins(*g.world);
    const Vec3 rim = RimCentre(false);
    me->RPC_Teleport(rim + Vec3(3.0f, -rim.y, 0.0f), rim);
    g.Step(2);
    g.ball().Rpc_ChangePossesorToAll(me->Object());
    g.Step(2);
    me->LeftClickCooldown = -1.0f;
    me->ShootBallLeftClick();
    for (int i = 0; i < 120 && !gm.GoalScored; ++i) g.Step();
    ASSERT_TRUE(gm.GoalScored.Get());
    EXPECT_EQ(Coins(*g.world), start + 13);
    g.StepSeconds(5.2);
    ASSERT_TRUE(gm.GameEnded.Get());
    EXPECT_EQ(Coins(*g.world), start + 13 + 33);
    EXPECT_FALSE(StoreOf(*g.world).HasKey(keys::Goals));
    EXPECT_FALSE(StoreOf(*g.world).HasKey(keys::MVP));
}

// A hand-edited counter of the wrong type or below zero is 0 with a warning; the others count.
TEST(Career, ABadStoredCounterIsZeroAndTheOthersStillRate) {
    SoloGame g;
    Store& store = StoreOf(*g.world);
    store.SetString(keys::Goals, "ten");
    store.SetInt(keys::Assists, -7);
    store.SetInt(keys::Passes, 9);
    Profile(*g.world).CalculateOVR();
    EXPECT_EQ(Profile(*g.world).goals, 0);
    EXPECT_EQ(Profile(*g.world).assists, 0);
    EXPECT_EQ(Profile(*g.world).curOVR, 8);
    EXPECT_TRUE(g.world->log().Contains("\"Goals\" is not a whole number"));
    EXPECT_TRUE(g.world->log().Contains("\"Assists\" = -7"));
}

}  // namespace
}  // namespace hw::test
