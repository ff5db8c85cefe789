// What a goal means for this client's own character (its notice, points and celebration), the
// crowd's cheer, quick chat, the music's intensity and the MVP the points make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bots/AIBot.h"
#include "common/TextLabel.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/engine/GameObject.h"
#include "player/GameplayInput.h"
#include "player/Player.h"
#include "presentation/AdaptiveMusicManager.h"
#include "presentation/AudioManager.h"
#include "platform/Services.h"
#include "profile/CustomizationManager.h"
#include "scene/Court.h"
#include "support/GameRig.h"
#include "support/Harness.h"

namespace hw::test {
namespace {

// Every notice this client's match put up, as the HUD hears it.
struct Notices {
    explicit Notices(GameManager& gm) {
        link += gm.events.notice.Connect([this](const std::string& text, float) { texts.push_back(text); });
    }
    std::vector<std::string> texts;
    Connections link;
};

int Played(World& w, const std::string& sound) {
    const auto& played = AudioManager::instance(w)->played();
    return static_cast<int>(std::count(played.begin(), played.end(), sound));
}

class NoticesSolo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g.Start());
        g.StepSeconds(4.2);
        me = g.local();
        ASSERT_NE(me, nullptr);
        ASSERT_EQ(me->TeamID.Get(), Team::Blue);
        me->Nickname = "Ann";
        mate = Bot(Vec3(2, 0, 10), Team::Blue, "Cy");
        foe = Bot(Vec3(0, 0, 10), Team::Red, "Bo");
    }
    Player* Bot(Vec3 at, Team team, const char* name) {
        Player* p = g.SpawnCharacter(at, team);
        EXPECT_NE(p, nullptr);
        p->gameObject().AddComponent<AIBot>();
        p->isBot = true;
        p->CancelInvoke(&Player::SetSinglePlayerTeam);
        p->Nickname = name;
        return p;
    }
    SoloGame g;
    Player *me = nullptr, *mate = nullptr, *foe = nullptr;
};

// A real goal: the holder dunks it, the report arrives, the scorer's notice names the shot's
// value, the points go on his match score, the crowd cheers and he celebrates.
TEST_F(NoticesSolo, AScriptedGoalGivesTheScorerHisNoticePointsCheerAndCelebration) {
    Notices heard(g.gm());
    const Vec3 rim = RimCentre(false);
    me->RPC_Teleport(rim + Vec3(3.0f, -rim.y, 0.0f), rim);
    g.Step(2);
    g.ball().Rpc_ChangePossesorToAll(me->Object());
    g.Step(2);
    ASSERT_EQ(g.ball().LastTouchedBlue.get(), me);
    me->LeftClickCooldown = -1.0f;
    me->ShootBallLeftClick();
    for (int i = 0; i < 120 && !g.gm().GoalScored; ++i) g.Step();
    ASSERT_TRUE(g.gm().GoalScored.Get());
    ASSERT_EQ(heard.texts.size(), 1u);
    EXPECT_EQ(heard.texts[0], "2 POINTER +400\n\n") << "alone the scorer line is empty";
    EXPECT_EQ(me->score.Get(), 400);
    EXPECT_EQ(Played(*g.world, "Cheer"), 1);
    EXPECT_TRUE(me->Celebrating);
    const auto notices = EventsIn(*g.world, "notice");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("\"text\":\"2 POINTER +400\\n\\n\""), std::string::npos) << notices[0];
}

// The judgement for the local character from the ball's touch record, one row a case.
TEST_F(NoticesSolo, EachCaseGetsItsNoticeAndPoints) {
    Ball& ball = g.ball();
    struct Row {
        const char* what;
        Team side;
        bool blueScored;
        Player *lastBlue, *secondBlue, *lastRed, *secondRed, *last;
        float passTimer;
        int goalValue;
        std::vector<std::string> notices;
        int points;
        bool celebrates;
    } rows[] = {
        {"Blue scorer from behind the line", Team::Blue, true, me, mate, nullptr, nullptr, me, 0, 3,
         {"3 POINTER +400\n\n"}, 400, true},
        {"Blue second-last toucher assists", Team::Blue, true, mate, me, nullptr, nullptr, mate, 0, 2,
         {"ASSIST +300\n\n"}, 300, false},
        {"Blue passer within ten seconds assists", Team::Blue, true, mate, nullptr, nullptr, nullptr, mate, 4, 2,
         {"ASSIST +300\n\n"}, 300, false},
        {"a Red passer gets no assist for the pass alone", Team::Red, false, nullptr, nullptr, foe, nullptr, foe, 4,
         2, {""}, 0, false},
        {"Red second-last toucher assists", Team::Red, false, nullptr, nullptr, foe, me, foe, 0, 2,
         {"ASSIST +300\n\n"}, 300, false},
        {"Red scorer", Team::Red, false, nullptr, nullptr, me, nullptr, me, 0, 2, {"2 POINTER +400\n\n"}, 400, true},
        {"own goal alone costs nothing and says nothing", Team::Red, true, nullptr, nullptr, me, nullptr, me, 0, 2,
         {}, 0, false},
        {"a bystander hears who scored", Team::Blue, true, mate, nullptr, nullptr, nullptr, mate, 0, 2, {""}, 0,
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        me->TeamID = r.side;
        me->score = 0;
        me->PassSuccessTimer = r.passTimer;
        me->currentGoalScore = r.goalValue;
        ball.LastTouchedBlue = r.lastBlue;
        ball.SecondLastTouchedBlue = r.secondBlue;
        ball.LastTouchedRed = r.lastRed;
        ball.SecondLastTouchedRed = r.secondRed;
        ball.LastTouched = r.last;
        Notices heard(g.gm());
        const int cheers = Played(*g.world, "Cheer");
        me->ScoredGoalCheck(r.blueScored);
        EXPECT_EQ(heard.texts, r.notices);
        EXPECT_EQ(me->score.Get(), r.points);
        EXPECT_EQ(me->Celebrating, r.celebrates);
        EXPECT_EQ(Played(*g.world, "Cheer") - cheers, r.notices.empty() ? 0 : 1) << "the crowd cheers a notice";
        if (me->Celebrating) me->FinishCelebrate();
    }
}

// Pressing 1 and 2 in one tick sends both calls; the next needs two seconds.
TEST_F(NoticesSolo, TwoQuickChatCallsInOneTickThenTwoSecondsOfQuiet) {
    AIBot* bot = mate->GetComponent<AIBot>();
    GameplayInput both;
    both.A1 = both.A2 = 1;
    me->QuickChat(both);
    EXPECT_TRUE(bot->passRequested) << "PASS went out and asked the bots for the ball";
    EXPECT_EQ(me->commsText->text, "NICE") << "NICE went out in the same tick";
    EXPECT_FLOAT_EQ(me->commCD, 2.0f);
    GameplayInput sorry;
    sorry.A3 = 1;
    g.StepSeconds(1.9);
    me->QuickChat(sorry);
    EXPECT_EQ(me->commsText->text, "NICE") << "still cooling down";
    g.StepSeconds(0.1);
    me->QuickChat(sorry);
    EXPECT_EQ(me->commsText->text, "SORRY");
}

// The music's target from where the ball is and which side had it last, for either side.
TEST_F(NoticesSolo, TheMusicFollowsTheBallTowardsEitherHoop) {
    Ball& ball = g.ball();
    AdaptiveMusicManager& music = *AdaptiveMusicManager::Instance(*g.world);
    struct Row {
        Team side;
        Player* had;
        float x;
        float want;
    } rows[] = {
        {Team::Blue, mate, -13, 1.0f}, {Team::Blue, mate, 0, 0.5f},  {Team::Blue, mate, 13, 0.0f},
        {Team::Blue, foe, 13, 1.0f},   {Team::Blue, foe, 0, 0.5f},   {Team::Blue, foe, -13, 0.0f},
        {Team::Red, foe, 13, 1.0f},    {Team::Red, foe, -11, 0.5f},  {Team::Red, mate, -13, 1.0f},
        {Team::Red, mate, 11, 0.5f},   {Team::Blue, nullptr, -13, 0.0f}, {Team::None, mate, -13, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << ToString(r.side) << " x " << r.x);
        me->TeamID = r.side;
        ball.lastPossesedByClientSide = r.had;
        ball.SetKinematic(true);
        ball.MoveTo(Vec3(r.x, 1.0f, 5.0f));
        music.SetIntensity(0.25f);
        me->MusicIntensityUpdate();
        EXPECT_FLOAT_EQ(music.targetIntensity, r.want);
    }
}

// A match's points make its MVP: the scorer of the deciding goal has the most.
TEST_F(NoticesSolo, AfterAMatchTheMvpIsThePlayerWithTheMostPoints) {
    GameManager& gm = g.gm();
    gm.ScoreBlue = 13;
    const Vec3 rim = RimCentre(false);
    me->RPC_Teleport(rim + Vec3(3.0f, -rim.y, 0.0f), rim);
    g.Step(2);
    g.ball().Rpc_ChangePossesorToAll(me->Object());
    g.Step(2);
    me->LeftClickCooldown = -1.0f;
    me->ShootBallLeftClick();
    for (int i = 0; i < 120 && !gm.GoalScored; ++i) g.Step();
    ASSERT_TRUE(gm.GoalScored.Get());
    g.StepSeconds(5.2);
    ASSERT_TRUE(gm.GameEnded.Get());
    EXPECT_EQ(me->MVPTEXT->text, "MVP\nSCORE:\n400");
    EXPECT_EQ(foe->MVPTEXT->text, "SCORE:\n0");
    const auto ended = EventsIn(*g.world, "game_ended");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_NE(ended[0].find("\"mvp\":[\"Ann\"]"), std::string::npos) << ended[0];
}

// Online the own goal costs 500 and names the culprit in his side's colour and rating; a
// scorer's name on the other client comes in his own side's colour.
TEST(NoticesOnline, AnOwnGoalCostsFiveHundredAndTheScorerLineNamesTheGoaler) {
    Harness h(GameSchema());
    auto join = [&h](const char* name) -> Harness::Client& {
        auto& c = AddGameClient(h, name, NoAutoTeam(), LinkSettings::Symmetric({0.01, 0, 0}));
        EXPECT_TRUE(h.StartAndWait(c, SharedSession("room")));
        h.Step(20);
        return c;
    };
    auto& a = join("a");
    auto& b = join("b");
    Player* red = LocalPlayerIn(*a.world);
    Player* blue = LocalPlayerIn(*b.world);
    red->Nickname = "Rae";
    // Each notice recomputes the rating from the stored career and publishes it: 119 goals are 61.
    Services::Of(*a.world).store().SetInt("Goals", 119);
    red->RPC_SetTeam(Team::Red);
    blue->Nickname = "Bea";
    blue->RPC_SetTeam(Team::Blue);
    h.Step(30);
    Player* redOnB = CharacterIn(*b.world, red->Object()->Id());
    ASSERT_NE(redOnB, nullptr);
    ASSERT_EQ(redOnB->TeamID.Get(), Team::Red);

    Ball& ballA = *BallIn(*a.world);
    ballA.LastTouchedRed = red;
    ballA.LastTouched = red;
    Notices onA(*GameManagerIn(*a.world));
    red->score = 100;
    red->ScoredGoalCheck(true);  // Blue scored off Red's last touch
    ASSERT_EQ(onA.texts.size(), 1u);
    EXPECT_EQ(onA.texts[0], "SABOTAGE -500\n\nSCORED BY: \n<color=#FF3A30>Rae</color>\n61 OVR");
    EXPECT_EQ(red->score.Get(), -400);
    EXPECT_FALSE(red->Celebrating);
    h.Step(10);

    Ball& ballB = *BallIn(*b.world);
    ballB.LastTouched = redOnB;
    Notices onB(*GameManagerIn(*b.world));
    blue->ScoredGoalCheck(true);  // a bystander: nobody of Blue touched it
    ASSERT_EQ(onB.texts.size(), 1u);
    EXPECT_EQ(onB.texts[0], "SCORED BY: \n<color=#FF3A30>Rae</color>\n61 OVR");
    EXPECT_EQ(blue->score.Get(), 0);
    EXPECT_EQ(redOnB->score.Get(), -400) << "the points are the character's networked score";
}

}  // namespace
}  // namespace hw::test
