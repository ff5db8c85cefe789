// Lag compensation on the owner's client: the lagging box trails the body box by the round trip,
// a laggy owner's boxes are rescaled from the template sizes, and the ball-nearby sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/kcc/KCC.h"
#include "player/Player.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

class LagCompTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g.Start());
        g.StepSeconds(0.3);  // placed on the court
        me = g.local();
        ASSERT_NE(me, nullptr);
        me->CancelInvoke(&Player::CheckPing);  // the ping stays as each test sets it
    }
    Vec3 Body() const { return me->PlayerHitbox->transform().position(); }
    Vec3 Lagging() const { return me->LaggingHitbox->transform().position(); }
    // Walks the character along z at `speed` for `frames` frames; returns the z of every frame.
    std::vector<float> Walk(int frames, float speed) {
        std::vector<float> zs;
        float z = -4.0f;
        for (int i = 0; i < frames; ++i, z += speed * kFrame) {
            me->kcc->SetPosition(Vec3(10.0f, 0.0f, z));
            g.Step();
            zs.push_back(Body().z);
        }
        return zs;
    }

    SoloGame g;
    Player* me = nullptr;
};

TEST_F(LagCompTest, WithAnEmptyHistoryTheLaggingBoxSitsOnTheBody) {
    me->positionHistory.clear();
    EXPECT_EQ(me->GetPastPosition(0.5f), Body());
    me->playerPing = 300;
    me->LaggingHitbox->transform().SetPosition(Vec3(0.0f, 50.0f, 0.0f));
    me->UpdatePlayerHitbox();  // its only record is the present one
    ASSERT_EQ(me->positionHistory.size(), 1u);
    EXPECT_EQ(Lagging(), Body());
}

TEST_F(LagCompTest, TheLaggingBoxTrailsByTheRoundTripAndTheHistoryKeepsOneSecond) {
    const struct {
        int ping;
        int framesBack;  // the newest record at least ping + 20 ms old
    } rows[] = {{30, 0}, {41, 4}, {500, 32}};
    for (const auto& r : rows) {
        me->playerPing = r.ping;
        const std::vector<float> zs = Walk(90, 3.0f);
        EXPECT_NEAR(Lagging().z, zs[zs.size() - 1 - static_cast<std::size_t>(r.framesBack)], 1e-3f)
            << r.ping << " ms";
        EXPECT_NEAR(Lagging().x, Body().x, 1e-4f);
    }

    // 1.22 s is further back than the history reaches: its oldest record stands in.
    me->playerPing = 1200;
    const std::vector<float> zs = Walk(150, 3.0f);
    const float oldestAge = static_cast<float>(g.Now()) - me->positionHistory.front().time;
    EXPECT_LE(oldestAge, 1.0f + 1e-4f);
    EXPECT_GT(oldestAge, 1.0f - 1.5f * kFrame);
    EXPECT_LT(glm::distance(Lagging(), me->positionHistory.front().position), 1e-4f);
    EXPECT_NEAR(Lagging().z, zs[zs.size() - 60], 3.0f * kFrame + 1e-3f);
    EXPECT_LE(me->positionHistory.size(), 61u);
}

TEST_F(LagCompTest, ALaggyOwnersBoxesAreRescaledFromTheTemplateSizes) {
    const Vec3 body = me->PlayerHitboxScale, middle = me->BlockingHitboxScale, up = me->BlockingJumpScale;
    ASSERT_EQ(body, me->PlayerHitbox->transform().localScale());
    const struct {
        int ping;
        float bodyFactor, middleX, upXZ;
    } rows[] = {{40, 1.0f, 1.0f, 1.0f},   {41, 1.0f, 1.0f, 1.0f},  {50, 1.0f, 1.0f, 1.0f},
                {175, 1.35f, 0.8f, 0.7f}, {300, 1.7f, 0.6f, 0.4f}, {900, 1.7f, 0.6f, 0.4f}};
    for (const auto& r : rows) {
        me->playerPing = r.ping;
        g.Step(3);  // several steps: the scaling starts from the template each time
        const Vec3 b = me->PlayerHitbox->transform().localScale();
        const Vec3 m = me->BlockMiddleHitbox->transform().localScale();
        const Vec3 u = me->BlockUpHitbox->transform().localScale();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i], body[i] * r.bodyFactor, 1e-5f) << r.ping;
        EXPECT_NEAR(m.x, middle.x * r.middleX, 1e-5f) << r.ping;
        EXPECT_EQ(m.y, middle.y);
        EXPECT_EQ(m.z, middle.z);
        EXPECT_NEAR(u.x, up.x * r.upXZ, 1e-5f) << r.ping;
        EXPECT_EQ(u.y, up.y);
        EXPECT_NEAR(u.z, up.z * r.upXZ, 1e-5f) << r.ping;
        EXPECT_EQ(me->LaggingHitbox->transform().localScale(), b) << r.ping;
    }
}

TEST_F(LagCompTest, BotsKeepTheirBoxesAndNoHistory) {
    Player* bot = g.SpawnCharacter(Vec3(-8.0f, 0.0f, 4.0f), Team::Red);
    ASSERT_NE(bot, nullptr);
    bot->isBot = true;
    bot->CancelInvoke(&Player::CheckPing);
    bot->playerPing = 300;
    const Vec3 base = bot->PlayerHitbox->transform().localScale();
    g.Step(5);
    EXPECT_TRUE(bot->positionHistory.empty());
    EXPECT_EQ(bot->PlayerHitbox->transform().localScale(), base);
}

// ------------------------------------------------------------------------- ball-nearby sphere
class BallNearbyTest : public LagCompTest {
protected:
    void SetUp() override {
        LagCompTest::SetUp();
        ball = &g.ball();
        ball->IFramesPossess = 100.0f;  // nobody picks it up while we look at it
        me->KickCooldownTimer = -1.0f;
    }
    // One ball-nearby step from a fresh smoothing state.
    void FreshStep() {
        me->smoothedPredictionRadius = 0.0f;
        me->smoothedOffsetBall = Vec3(0.0f);
        me->PredictionCheckUpdate();
    }
    Ball* ball = nullptr;
};

TEST_F(BallNearbyTest, AChargedShotDoublesTheRadiusTargetAndAbilitiesWidenIt) {
    FreshStep();
    const float uncharged = me->smoothedPredictionRadius;
    ASSERT_GT(uncharged, 0.0f);
    me->leftClickHoldTimer = 1.5f;
    FreshStep();
    EXPECT_FLOAT_EQ(me->smoothedPredictionRadius, 2.0f * uncharged);
    me->leftClickHoldTimer = 0.0f;

    const struct {
        AbilityFlags abilities;
        float ballY, radius, offset;
    } rows[] = {{AbilityFlags::None, 3.0f, 1.0f, 1.0f},
                {AbilityFlags::Playmaker, 0.15f, 1.2f, 1.1f},
                {AbilityFlags::AntiAir, 3.0f, 1.2f, 1.0f},
                {AbilityFlags::AntiAir, 1.0f, 1.0f, 1.0f},
                {AbilityFlags::Playmaker | AbilityFlags::AntiAir, 3.0f, 1.44f, 1.1f}};
    for (const auto& r : rows) {
        me->abilities = r.abilities;
        ball->MoveTo(Vec3(0.0f, r.ballY, 0.0f));
        ball->SetVelocity(Vec3(2.0f, 0.0f, 0.0f));
        FreshStep();
        EXPECT_FLOAT_EQ(me->PredictionRadius, me->smoothedPredictionRadius * r.radius) << r.ballY;
        EXPECT_NEAR(me->offsetBall.x, me->smoothedOffsetBall.x * r.offset, 1e-6f) << r.ballY;
        EXPECT_LT(me->smoothedOffsetBall.x, 0.0f) << "the sphere leans towards where the ball comes from";
    }
}

TEST_F(BallNearbyTest, TheBallIsNearbyOnlyWhenFreeInsideTheSphereAndNoKickIsCoolingDown) {
    const Vec3 at = me->transform().position();
    ball->MoveTo(at + Vec3(1.2f, 0.15f, 0.0f));
    ball->SetVelocity(Vec3(0.0f));
    g.StepSeconds(1.0);  // the sphere grows to its target
    ball->SetVelocity(Vec3(0.0f));
    me->PredictionCheckUpdate();
    EXPECT_TRUE(me->BallNearby);

    me->KickCooldownTimer = 0.2f;
    me->PredictionCheckUpdate();
    EXPECT_FALSE(me->BallNearby) << "just after a kick the marker stays off";
    me->KickCooldownTimer = -1.0f;

    ball->MoveTo(at + Vec3(4.0f, 0.15f, 0.0f));
    g.Step();  // the ball's visual follows at the next physics step
    me->KickCooldownTimer = -1.0f;
    me->PredictionCheckUpdate();
    EXPECT_FALSE(me->BallNearby);
}

}  // namespace
}  // namespace hw::test
