// The bot brain on a real single-player court: its decision timers, the shot range, pass
// requests and passes, the goal sequence, the direction keys and the autopilot's stick.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bots/AIBot.h"
#include "common/Team.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/kcc/KCC.h"
#include "player/Player.h"
#include "player/PlayerInput.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

AIBot* BrainOf(Player* p) {
    return p ? p->GetComponent<AIBot>() : nullptr;
}

std::vector<AIBot*> Brains(World& w) {
    return w.FindObjectsOfType<AIBot>();
}

AIBot* FirstOn(World& w, Team team) {
    for (AIBot* b : Brains(w))
        if (b->player->TeamID.Get() == team) return b;
    return nullptr;
}

// Only the chances a case asks for; the rest never happen.
AIDifficultySettings Only(float shoot, float dribble, float pass, float tackle, float dash) {
    AIDifficultySettings s;
    s.shootFreq = shoot, s.dribbleFreq = dribble, s.passFreq = pass, s.tackleFreq = tackle, s.dashfreq = dash;
    return s;
}

class BotCourt : public ::testing::Test {
protected:
    void StartWith(int allies, int enemies, int allyLevel = 1, int enemyLevel = 1) {
        g.allyBots = allies, g.enemyBots = enemies, g.allyDifficulty = allyLevel, g.enemyDifficulty = enemyLevel;
        ASSERT_TRUE(g.Start());
        g.StepSeconds(0.5);
    }
    void Hand(Player* p) {
        g.ball().Rpc_ChangePossesorToAll(p->Object());
        g.Step();
    }
    void Place(Player* p, Vec3 at) {
        p->kcc->SetPosition(at);
        p->transform().SetPosition(at);
    }
    // A clean record and no timer in the way of the next decision.
    static void Ready(AIBot& b, const AIDifficultySettings& s) {
        b.currentSettings = s;
        b.shootCooldown = 0.0f;
        b.shooting = false;
        b.playerInput->ResetInput();
    }
    SoloGame g;
};

TEST_F(BotCourt, EachDifficultyDecidesWhatToDoInItsOwnInterval) {
    StartWith(0, 3, 1, 1);
    const std::vector<AIBot*> bots = Brains(*g.world);
    ASSERT_EQ(bots.size(), 3u);
    struct Case {
        float difficulty, lo, hi;
    };
    const Case cases[] = {{0, 0.4f, 0.7f}, {1, 0.3f, 0.55f}, {2, 0.2f, 0.4f}};
    for (std::size_t i = 0; i < 3; ++i) {
        bots[i]->difficulty = cases[i].difficulty;
        const AIBot::Interval iv = AIBot::ActionInterval(cases[i].difficulty);
        EXPECT_FLOAT_EQ(iv.lo, cases[i].lo);
        EXPECT_FLOAT_EQ(iv.hi, cases[i].hi);
    }
    // Every re-arm of the real timers over twenty seconds lands in its difficulty's interval.
    std::vector<float> last(3), lo(3, 10.0f), hi(3, 0.0f);
    for (std::size_t i = 0; i < 3; ++i) last[i] = bots[i]->CheckActionTimer;
    for (int f = 0; f < 20 * 60; ++f) {
        g.Step();
        for (std::size_t i = 0; i < 3; ++i) {
            const float t = bots[i]->CheckActionTimer;
            if (t > last[i]) lo[i] = std::min(lo[i], t), hi[i] = std::max(hi[i], t);
            last[i] = t;
        }
    }
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_GE(lo[i], cases[i].lo - 1e-4f) << "difficulty " << cases[i].difficulty;
        EXPECT_LE(hi[i], cases[i].hi + 1e-4f) << "difficulty " << cases[i].difficulty;
        EXPECT_GT(hi[i] - lo[i], 0.3f * (cases[i].hi - cases[i].lo)) << "the draws spread over the interval";
    }
}

TEST_F(BotCourt, AHolderShootsFromJustInsideNineteenButNotFromNineteen) {
    StartWith(0, 1);
    AIBot* bot = FirstOn(*g.world, Team::Red);
    ASSERT_NE(bot, nullptr);
    Player* p = bot->player;
    const Vec3 hoop = p->GetTargetHoop()->position();
    Hand(p);
    ASSERT_TRUE(p->HoldsBall());
    for (float d : {18.9f, 19.0f}) {
        // Straight out from the hoop along the court's long axis, towards the centre line.
        Place(p, Vec3(hoop.x - d, 0.0f, hoop.z));
        Ready(*bot, Only(1.0f, 0.0f, 0.0f, 0.0f, 0.0f));
        bot->ActionDecision();
        EXPECT_EQ(bot->shooting, d < 19.0f) << "at " << d;
        EXPECT_EQ(bot->shootCooldown > 0.0f, d < 19.0f) << "at " << d;
    }
}

// A bot with no aim error puts its jump shots in, from the near end of the jump-shot band to
// the far end of its range, straight on and from the side.
TEST_F(BotCourt, AJumpShotWithoutAimErrorGoesIn) {
    StartWith(0, 1);
    g.StepSeconds(5.0);  // past the kick-off
    AIBot* bot = FirstOn(*g.world, Team::Red);
    ASSERT_NE(bot, nullptr);
    Player* p = bot->player;
    Place(g.local(), Vec3(-20.0f, 0.0f, 15.0f));  // the human well out of the way
    const Vec3 hoop = p->GetTargetHoop()->position();
    struct Case {
        float along, across;
    };
    for (const Case c : {Case{12.5f, 0.0f}, Case{15.0f, 6.0f}, Case{18.5f, 0.0f}}) {
        g.gm().ScoreRed = 0;
        g.ball().IFramesPossess = -1.0f;
        Hand(p);
        ASSERT_TRUE(p->HoldsBall());
        Place(p, Vec3(hoop.x - c.along, 0.0f, hoop.z + c.across));
        Ready(*bot, Only(1.0f, 0.0f, 0.0f, 0.0f, 0.0f));  // accuracy zero both ways
        bot->moveDir = Vec3(0.0f);
        bot->CheckActionTimer = bot->CheckMovementTimer = 100.0f;  // nothing but this shot
        bot->ShootAction();
        g.StepSeconds(4.0);
        EXPECT_GT(g.gm().ScoreRed, 0) << "from " << c.along << " along and " << c.across << " across";
        g.StepSeconds(6.0);  // the goal sequence and the restart
    }
}

TEST_F(BotCourt, RedBotsIgnoreAPassRequestWhileBlueBotsWithoutTheBallIdleAndAHolderAnswersIt) {
    StartWith(2, 1);
    AIBot* red = FirstOn(*g.world, Team::Red);
    ASSERT_NE(red, nullptr);
    std::vector<AIBot*> blue;
    for (AIBot* b : Brains(*g.world))
        if (b->player->TeamID.Get() == Team::Blue) blue.push_back(b);
    ASSERT_EQ(blue.size(), 2u);
    Hand(red->player);  // an opponent holds: a free Blue bot would dash and chase
    for (AIBot* b : Brains(*g.world)) b->PlayerRequestPass();
    EXPECT_LE(red->requestPass, 0.0f);
    AIBot* idle = blue[0];
    EXPECT_FLOAT_EQ(idle->requestPass, 2.5f);
    Ready(*idle, Only(1.0f, 1.0f, 1.0f, 1.0f, 1.0f));
    const Vec3 moveBefore = idle->moveDir;
    idle->ActionDecision();
    const GameplayInput in = idle->playerInput->CurrentInput();
    EXPECT_FALSE(in.RightClickUp || in.Shift || in.SpaceHold || in.QHold || in.EHold || in.XHold);
    EXPECT_EQ(idle->moveDir, moveBefore);

    // The Blue holder throws to the human at once and the request is spent.
    AIBot* holder = blue[1];
    Hand(holder->player);
    Ready(*holder, Only(0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
    holder->requestPass = 2.5f;
    holder->ActionDecision();
    EXPECT_LE(holder->requestPass, 0.0f);
    EXPECT_EQ(holder->player->BotTargetPass.get(), g.local());
    EXPECT_TRUE(holder->playerInput->CurrentInput().Shift);
    EXPECT_EQ(holder->lookPos, g.local()->transform().position());
}

TEST_F(BotCourt, AHolderWithoutATeamMateThatRollsAPassKeepsTheBall) {
    StartWith(0, 1);
    AIBot* bot = FirstOn(*g.world, Team::Red);
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->TeammateCloserToGoal(), nullptr);
    Hand(bot->player);
    for (int i = 0; i < 10; ++i) {
        Ready(*bot, Only(0.0f, 0.0f, 1.0f, 0.0f, 0.0f));
        bot->ActionDecision();
        EXPECT_EQ(bot->player->BotTargetPass.get(), nullptr);
        EXPECT_FALSE(bot->playerInput->CurrentInput().Shift);
        g.Step();
    }
    EXPECT_TRUE(bot->player->HoldsBall());
}

TEST_F(BotCourt, TheTeamMateCloserToGoalWeighsTheHoopOverThePasserAndTheNearestOpponentIsNearest) {
    StartWith(2, 2);
    std::vector<AIBot*> blue, red;
    for (AIBot* b : Brains(*g.world)) (b->player->TeamID.Get() == Team::Blue ? blue : red).push_back(b);
    ASSERT_EQ(blue.size(), 2u);
    ASSERT_EQ(red.size(), 2u);
    Player* passer = blue[0]->player;
    Player* human = g.local();
    const Vec3 hoop = passer->GetTargetHoop()->position();  // Blue attacks towards negative x
    Place(passer, Vec3(0.0f, 0.0f, 0.0f));
    // Values 0.5 x from-passer - to-hoop: the human near the hoop wins over the far team-mate.
    Place(human, Vec3(hoop.x + 4.0f, 0.0f, hoop.z));
    Place(blue[1]->player, Vec3(20.0f, 0.0f, 0.0f));
    Place(red[0]->player, Vec3(-3.0f, 0.0f, 0.0f));
    Place(red[1]->player, Vec3(hoop.x + 3.0f, 0.0f, hoop.z));
    EXPECT_EQ(blue[0]->TeammateCloserToGoal(), human);
    EXPECT_EQ(blue[0]->NearestOpponent(), red[0]->player);
}

TEST_F(BotCourt, DuringAGoalSequenceBotsStandStillAndTakeNoActions) {
    StartWith(1, 2);
    g.StepSeconds(5.0);  // past the kick-off
    ASSERT_TRUE(g.gm().GameStarted);
    g.gm().GoalScored = true;
    for (AIBot* b : Brains(*g.world)) b->moveDir = Vec3(5.0f, 0.0f, 5.0f);
    g.StepSeconds(1.5);
    for (AIBot* b : Brains(*g.world)) {
        const Vec3 v = b->player->_moveVelocity;
        EXPECT_LT(glm::length(Vec3(v.x, 0.0f, v.z)), 0.5f) << b->player->Nickname.Get();
        EXPECT_EQ(b->moveDir, Vec3(0.0f));
        Ready(*b, Only(1.0f, 1.0f, 1.0f, 1.0f, 1.0f));
        b->ActionDecision();
        const GameplayInput in = b->playerInput->CurrentInput();
        EXPECT_FALSE(in.RightClickUp || in.Shift || in.SpaceHold || in.LeftClick);
        EXPECT_FALSE(b->shooting);
    }
}

TEST_F(BotCourt, TheBotsAnswerTheHumansPassMovesButNotEachOthers) {
    StartWith(2, 0);
    std::vector<AIBot*> bots = Brains(*g.world);
    ASSERT_EQ(bots.size(), 2u);
    Player* human = g.local();
    bots[0]->player->PlayAnimation("Skill_PerfectPass", 0.1f);
    for (AIBot* b : bots) EXPECT_LE(b->player->PerfectPassTimer, 0.0f);
    human->PlayAnimation("Skill_PerfectPass", 0.1f);
    for (AIBot* b : bots) EXPECT_FLOAT_EQ(b->player->PerfectPassTimer, 3.0f);
    human->PlayAnimation("OneTwo_Left", 0.1f);
    for (AIBot* b : bots) {
        EXPECT_FLOAT_EQ(b->player->OneTwoTimer, 1.5f);
        EXPECT_EQ(b->player->OneTwoInititor.get(), human);
    }
    EXPECT_FLOAT_EQ(g.ball().IFramesPossess, 0.5f);
    g.ball().IFramesPossess = 0.0f;
    human->PlayAnimation("OneTwo_Right_E", 0.1f);
    EXPECT_FLOAT_EQ(human->OneTwoTimer, 1.5f);
    EXPECT_EQ(human->OneTwoInititor.get(), nullptr);
    EXPECT_FLOAT_EQ(g.ball().IFramesPossess, 0.5f);
}

TEST(DirectionKeys, TheWeightsPickOneKeyByTheDraw) {
    using K = AIBot::DirKey;
    struct Case {
        float up, down, left, right, r;
        K key;
    };
    const Case cases[] = {
        {0, 0, 0.2f, 0.2f, 0.0f, K::Left},   {0, 0, 0.2f, 0.2f, 0.19f, K::Left},
        {0, 0, 0.2f, 0.2f, 0.2f, K::Right},  {0, 0, 0.2f, 0.2f, 0.39f, K::Right},
        {0, 0, 0.2f, 0.2f, 0.4f, K::None},   {0, 0, 0.2f, 0.2f, 1.0f, K::None},
        {1, 0, 0, 0, 0.0f, K::Up},           {1, 0, 0, 0, 0.999f, K::Up},
        {0, 0.2f, 0, 0, 0.1f, K::Down},      {0, 0.2f, 0, 0, 0.2f, K::None},
        {0.25f, 0.25f, 0.25f, 0.25f, 0.3f, K::Left}, {0.25f, 0.25f, 0.25f, 0.25f, 0.8f, K::Down},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AIBot::DirectionKey(c.up, c.down, c.left, c.right, c.r), c.key)
            << c.up << " " << c.down << " " << c.left << " " << c.right << " r=" << c.r;
}

// The autopilot's pass is the human's aimed pass, which flies 18 ahead: a near team-mate would see
// it sail past into a corner, so the autopilot keeps the ball; a team-mate farther off takes it.
TEST(Autopilot, PassesOnlyToATeamMateItsAimedPassCanReach) {
    struct Case {
        float distance;
        bool passes;
    };
    for (const Case c : {Case{6.0f, false}, Case{16.0f, true}}) {
        GameOptions o;
        o.autopilot = 1;
        SoloGame g(o);
        g.allyBots = 1;
        ASSERT_TRUE(g.Start());
        g.StepSeconds(5.0);  // past the kick-off
        Player* me = g.local();
        AIBot* brain = BrainOf(me);
        AIBot* mate = nullptr;
        for (AIBot* b : Brains(*g.world))
            if (!b->autopilot) mate = b;
        ASSERT_NE(brain, nullptr);
        ASSERT_NE(mate, nullptr);
        g.ball().IFramesPossess = -1.0f;
        g.ball().Rpc_ChangePossesorToAll(me->Object());
        for (auto [p, at] : {std::pair{me, Vec3(0.0f)}, std::pair{mate->player, Vec3(-c.distance, 0.0f, 2.0f)}}) {
            p->kcc->SetPosition(at);
            p->transform().SetPosition(at);
        }
        for (AIBot* b : {brain, mate}) {  // both stand and decide nothing of their own
            b->currentSettings = Only(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
            b->moveDir = Vec3(0.0f);
            b->CheckActionTimer = b->CheckMovementTimer = 100.0f;
        }
        g.StepSeconds(0.5);
        ASSERT_TRUE(me->HoldsBall());
        brain->PassAction();
        g.StepSeconds(2.0);
        const Player* holder = g.ball().curPossesor();
        EXPECT_EQ(holder, c.passes ? mate->player : me) << "a team-mate " << c.distance << " away";
    }
}

// The autopilot steers the human character through the stick: the tick turns the stick by the
// look's yaw, and the character runs the way the brain wanted in the world.
TEST(Autopilot, TheLocalCharacterStaysHumanAndRunsTheBrainsWorldDirection) {
    GameOptions o;
    o.autopilot = 2;
    SoloGame g(o);
    ASSERT_TRUE(g.Start());
    Player* me = g.local();
    ASSERT_NE(me, nullptr);
    AIBot* brain = BrainOf(me);
    ASSERT_NE(brain, nullptr);
    EXPECT_TRUE(brain->autopilot);
    EXPECT_FALSE(me->isBot);
    EXPECT_FLOAT_EQ(brain->difficulty, 2.0f);
    g.StepSeconds(5.0);
    ASSERT_TRUE(g.gm().GameStarted);
    for (float yaw : {0.0f, 90.0f, -135.0f}) {
        brain->lookPos = me->transform().position() + math::AngleAxis(yaw, math::kUp) * Vec3(0, 0, 10);
        brain->moveDir = Vec3(-3.0f, 0.0f, 4.0f);
        brain->CheckMovementTimer = brain->CheckActionTimer = 10.0f;  // hold the decision
        g.Step(2);
        const Vec3 d = math::Normalized(me->moveDirection);
        EXPECT_NEAR(d.x, -0.6f, 1e-3f) << "yaw " << yaw;
        EXPECT_NEAR(d.z, 0.8f, 1e-3f) << "yaw " << yaw;
    }
}

}  // namespace
}  // namespace hw::test
