// Dunks on the real court: the slam carries the held ball over the rim and it drops through the
// goal volume for a counted goal; the held ball stays in the drawn hands while dribbling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "match/Ball.h"
#include "match/GKBox.h"
#include "match/GameManager.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/GameObject.h"
#include "player/GameplayInput.h"
#include "player/Player.h"
#include "support/GameRig.h"
#include "support/Harness.h"

namespace hw::test {
namespace {

const Vec3 kRim(-27.0f, 3.05f, 0.0f);  // the Red hoop, which the Blue side attacks

// The local Blue character alone on the court after the first kick-off.
struct Court {
    SoloGame g;
    Player* me = nullptr;

    bool Begin() {
        if (!g.Start()) return false;
        g.StepSeconds(4.2);
        me = g.local();
        return me && me->TeamID.Get() == Team::Blue;
    }
    Ball& ball() { return g.ball(); }
    void HoldAt(Vec3 feet, Vec3 facing) {
        me->RPC_Teleport(feet, facing);
        g.Step(2);
        ball().Rpc_ChangePossesorToAll(me->Object());
        g.Step(2);
    }
    // The camera behind the character, looking at `at` (no shake, the view rig not needed).
    void AimFromBehind(Vec3 at) {
        const Vec3 feet = me->transform().position();
        const Vec3 back = -glm::normalize(Vec3(at.x - feet.x, 0.0f, at.z - feet.z));
        const Vec3 eye = feet + back * 2.0f + Vec3(0.0f, 2.5f, 0.0f);
        me->camHolder->transform().SetPosition(eye);
        me->camHolder->transform().SetRotation(math::LookRotation(at - eye));
        me->cam->transform().SetLocalPosition(Vec3(0.0f));
        me->cam->transform().SetLocalRotation(math::Identity());
    }
    void Release() {
        me->LeftClickCooldown = -1.0f;
        me->leftClickHoldTimer = 0.8f;
        me->ShootBallLeftClick();
    }
    // A joint of the drawn body's current pose, in the world.
    Vec3 Joint(anim::Humanoid joint) {
        std::vector<anim::JointTransform> xf;
        me->anim->animator().ModelSpace(xf);
        return me->anim->transform().TransformPoint(
            xf[static_cast<std::size_t>(anim::Index(joint))].position);
    }
};

// Feet `out` units from under the rim, `degrees` off the court axis (90: beside the rim).
Vec3 FeetOut(float out, float degrees) {
    const float a = glm::radians(degrees);
    return kRim + Vec3(out * std::cos(a), -3.05f, out * std::sin(a));
}

// Wherever the holder stands within the dunk band, the slam reaches the rim: the drawn body's
// fixed leap would carry the ball past it from under the rim or from the side.
TEST(Dunk, FromAnywhereInTheBandTheSlamDropsTheBallThroughTheRimForTwoPoints) {
    struct Row {
        const char* what;
        Vec3 feet;
        Vec3 look;  // where the camera looks
    } rows[] = {
        {"0.3 out, under the rim", FeetOut(0.3f, 0), kRim},
        {"0.8 out", FeetOut(0.8f, 0), kRim},
        {"1.5 out", FeetOut(1.5f, 0), kRim},
        {"two units out", FeetOut(2.0f, 0), kRim},
        {"three units out, looking above the rim", FeetOut(3.0f, 0), kRim + Vec3(0, 1, 0)},
        {"3.9 out, the edge of the dunk band", FeetOut(3.9f, 0), kRim},
        {"three units out, 15 degrees off the court axis", FeetOut(3.0f, 15), kRim},
        {"one unit out beside the rim (90 degrees)", FeetOut(1.0f, 90), kRim},
        {"two units out at 80 degrees", FeetOut(2.0f, 80), kRim},
        {"two units out at -80 degrees", FeetOut(2.0f, -80), kRim},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Court c;
        ASSERT_TRUE(c.Begin());
        c.HoldAt(r.feet, kRim);
        c.AimFromBehind(r.look);
        c.Release();
        ASSERT_EQ(c.me->anim->animator().CurrentStateInfo(0).name, "Shot_Dunk");
        const GKBox& watch = *c.g.world->Find("RedHoop")->GetComponent<GKBox>();
        float highestHeld = 0.0f, releasedAt = -1.0f;
        Vec3 release(0.0f);
        bool entered = false;
        for (int i = 0; i < 150 && !c.g.gm().GoalScored; ++i) {
            c.g.Step();
            const Vec3 at = c.ball().transform().position();
            if (c.ball().curPossesor()) highestHeld = std::max(highestHeld, at.y);
            if (!c.ball().curPossesor() && releasedAt < 0.0f) {
                releasedAt = static_cast<float>(i + 1) / 60.0f;
                release = at;
            }
            entered |= watch.inGoalTimer > 0.0f;
        }
        ASSERT_GT(releasedAt, 0.0f) << "the dunk never let go";
        EXPECT_NEAR(releasedAt, 0.423f, 0.04f) << "after the dunk's wind-up";
        EXPECT_GT(release.y, kRim.y + 0.1f) << "the slam holds the ball above the rim";
        EXPECT_LT(glm::length(Vec2(release.x - kRim.x, release.z - kRim.z)), 0.46f)
            << "the hands come up over the ring, not past it or short of it";
        EXPECT_GT(highestHeld, kRim.y) << "the ball rose in the hands";
        EXPECT_TRUE(entered) << "the ball passed through the goal volume";
        EXPECT_TRUE(c.g.world->log().Contains("goal volume of Red's hoop: report in"));
        EXPECT_TRUE(c.g.gm().GoalScored.Get());
        EXPECT_EQ(c.g.gm().ScoreBlue.Get(), 2);
    }
}

TEST(Dunk, TheHeldBallStaysInTheDrawnHandThroughTheDribble) {
    for (const bool left : {false, true}) {
        SCOPED_TRACE(left ? "dribbling with the left hand" : "dribbling with the right hand");
        Court c;
        ASSERT_TRUE(c.Begin());
        c.me->leftHolding = left;
        c.HoldAt(Vec3(0.0f, 0.0f, 5.0f), Vec3(0.0f, 0.0f, 10.0f));
        c.g.StepSeconds(0.5);  // the hand parameter settles on the dribble
        const anim::Humanoid hand = left ? anim::Humanoid::HandL : anim::Humanoid::HandR;
        float farthest = 0.0f, low = std::numeric_limits<float>::infinity(), high = -low;
        for (int i = 0; i < 60; ++i) {
            c.g.Step();
            const Vec3 ball = c.ball().transform().position();
            farthest = std::max(farthest, glm::distance(ball, c.Joint(hand)));
            low = std::min(low, ball.y);
            high = std::max(high, ball.y);
        }
        ASSERT_EQ(c.ball().curPossesor(), c.me);
        EXPECT_LT(farthest, 0.25f) << "a ball's radius and a palm from the wrist at most";
        EXPECT_GT(high - low, 0.15f) << "the ball rides the dribbling hand up and down";
    }
}

// The anchor follows each screen's own drawing of the character: another client replays the
// slam and shows the held ball up at the rim in the replayed hand.
TEST(Dunk, OnAnotherScreenTheHeldBallRidesTheReplayedSlam) {
    Harness h(GameSchema());
    auto join = [&h](const char* name) -> Harness::Client& {
        auto& c = AddGameClient(h, name, NoAutoTeam(), LinkSettings::Symmetric({0.02, 0, 0}));
        EXPECT_TRUE(h.StartAndWait(c, SharedSession("room")));
        h.Step(20);
        return c;
    };
    auto& a = join("a");
    auto& b = join("b");
    Player* holder = LocalPlayerIn(*b.world);
    Ball& ball = *BallIn(*b.world);
    StandByTheBall(h, b);
    ball.Object()->RequestStateAuthority();
    ASSERT_TRUE(h.StepUntil([&] { return ball.HasStateAuthority(); }, 60));
    ball.Rpc_ChangePossesorToAll(holder->Object());
    holder->RPC_Teleport(Vec3(-12, 0, 6), Vec3(-20, 0, 6));
    h.Step(40);
    Player* seen = CharacterIn(*a.world, holder->Object()->Id());
    ASSERT_NE(seen, nullptr);
    holder->PlayAnimation("Shot_Dunk", 0.1f);
    const Ball& shown = *BallIn(*a.world);
    float highest = 0.0f, farthest = 0.0f;
    for (int i = 0; i < 45; ++i) {
        h.Step();
        std::vector<anim::JointTransform> xf;
        seen->anim->animator().ModelSpace(xf);
        const Vec3 hand = seen->anim->transform().TransformPoint(
            xf[static_cast<std::size_t>(anim::Index(anim::Humanoid::HandR))].position);
        ASSERT_EQ(shown.CurPossessorNO.Get(), holder->Object()->Id());
        highest = std::max(highest, shown.transform().position().y);
        farthest = std::max(farthest, glm::distance(shown.transform().position(), hand));
    }
    EXPECT_EQ(seen->anim->animator().CurrentStateInfo(0).name, "Shot_Dunk");
    EXPECT_GT(highest, kRim.y) << "the slam lifts the ball above the rim on this screen too";
    EXPECT_LT(farthest, 0.45f) << "within the reach of the hands carrying it";
}

// Shots and passes launch from fixed points of the character: the hands bring the ball there
// by the release, so it does not jump out of them.
TEST(Dunk, ThrowsLeaveFromWhereTheHandsHoldTheBall) {
    struct Row {
        const char* what;
        float pitch;  // of the camera for a pass; up is negative
        bool jumpShot;
    } rows[] = {
        {"a jump shot from kickPos", 0, true},
        {"a chest pass from passPos", 0, false},
        {"a lob from overheadPos", -16, false},
        {"a bounce pass from downPassPos", 25, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Court c;
        ASSERT_TRUE(c.Begin());
        if (r.jumpShot) {
            c.HoldAt(kRim + Vec3(17.0f, -3.05f, 0.0f), kRim);
            c.AimFromBehind(kRim);
            c.Release();
        } else {
            c.HoldAt(Vec3(6.0f, 0.0f, 0.0f), Vec3(-27.0f, 0.0f, 0.0f));
            c.me->camHolder->transform().SetRotation(math::FromEuler(r.pitch, -90, 0));  // facing -x
            c.me->cam->transform().SetLocalRotation(math::Identity());
            c.me->ShootBallPass(GameplayInput{}, true);
        }
        Vec3 lastHeld = c.ball().transform().position();
        for (int i = 0; i < 60 && c.ball().curPossesor(); ++i) {
            c.g.Step();
            if (c.ball().curPossesor()) lastHeld = c.ball().transform().position();
        }
        ASSERT_EQ(c.ball().curPossesor(), nullptr);
        ASSERT_NE(c.me->startPosTemp, nullptr);
        const Vec3 from = c.me->startPosTemp->transform().position();
        EXPECT_LT(glm::distance(lastHeld, from), 0.3f) << "released from " << c.me->startPosTemp->name();
    }
}

}  // namespace
}  // namespace hw::test
