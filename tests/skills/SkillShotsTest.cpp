// Skill shots and the back pass: every style's close and long shot plays its own animation and
// throws, a shot whose holder lost the ball throws nothing, the aim errors, and the back pass's
// three heights.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/Team.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/engine/GameObject.h"
#include "player/Player.h"
#include "skills/SkillPlayer.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

const Vec3 kRim(-27.0f, 3.05f, 0.0f);  // the Red hoop, which the Blue side attacks

struct Shooter {
    explicit Shooter(std::optional<SkillStyle> style = std::nullopt) : g(WithStyle(style)) {}
    static GameOptions WithStyle(std::optional<SkillStyle> style) {
        GameOptions o;
        o.style = style;
        return o;
    }
    bool Begin() {
        if (!g.Start()) return false;
        g.StepSeconds(0.3);
        me = g.local();
        return me && me->TeamID.Get() == Team::Blue;
    }
    Ball& ball() { return g.ball(); }
    Vec3 Feet() { return me->transform().position(); }
    void Put(Vec3 feet) {
        me->RPC_Teleport(feet, kRim);
        g.Step();
    }
    void Hold() {
        ball().Rpc_ChangePossesorToAll(me->Object());
        g.Step(2);
    }
    void AimAt(Vec3 at) {
        const Vec3 back = -glm::normalize(Vec3(at.x - Feet().x, 0.0f, at.z - Feet().z));
        const Vec3 eye = Feet() + back * 2.0f + Vec3(0, 2.5f, 0);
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
    // The animations this client's `anim` events named (played here, not replayed), oldest first.
    std::vector<std::string> Anims() {
        std::vector<std::string> out;
        for (const std::string& line : EventsIn(*g.world, "anim")) {
            const auto j = nlohmann::json::parse(line);
            if (!j.value("replay", true)) out.push_back(j.value("name", ""));
        }
        return out;
    }
    SoloGame g;
    Player* me = nullptr;
};

const char* CloseShotOf(SkillStyle s) {
    switch (s) {
        case SkillStyle::Marksman:
        case SkillStyle::AngkleBreaker:
            return "AS_Shot_Roll";
        case SkillStyle::Trickster:
            return "AS_Shot_Hook";
        case SkillStyle::Fakeout:
            return "AS_Shot_PumpFake";
        default:
            return "ShotFloat";
    }
}

const char* LongShotOf(SkillStyle s) {
    switch (s) {
        case SkillStyle::Clutch:
        case SkillStyle::Marksman:
        case SkillStyle::Phantom:
        case SkillStyle::Zone:
            return "AS_Shot_FadeAway";
        default:
            return "Shoot";
    }
}

// The session's style, as `--style NAME` sets it, through the real scene: no style's close or
// long shot throws nothing.
TEST(SkillShots, EveryStylesCloseAndLongShotPlaysItsOwnAnimationAndThrows) {
    for (int i = 0; i < 15; ++i) {
        const auto style = static_cast<SkillStyle>(i);
        for (const bool close : {true, false}) {
            SCOPED_TRACE(std::string(SkillStyleName(style)) + (close ? ", close" : ", long"));
            Shooter s(style);
            ASSERT_TRUE(s.Begin());
            ASSERT_EQ(s.me->skill->currentStyle, style);
            s.Put(kRim + Vec3(close ? 7.0f : 17.0f, -3.05f, 0.0f));
            s.Hold();
            s.AimAt(kRim);
            s.Release();
            int frames = 0;
            while (s.ball().curPossesor() && frames < 90) {
                s.g.Step();
                ++frames;
            }
            EXPECT_EQ(s.ball().curPossesor(), nullptr) << "thrown within 1.5 s";
            s.g.Step(3);
            EXPECT_GT(glm::length(s.ball().vel), 5.0f) << "the ball flies";
            const auto anims = s.Anims();
            const char* expected = close ? CloseShotOf(style) : LongShotOf(style);
            EXPECT_NE(std::find(anims.begin(), anims.end(), expected), anims.end()) << expected;
        }
    }
}

TEST(SkillShots, AShotWhoseHolderLostTheBallBeforeItsReleaseThrowsNothing) {
    struct Row {
        SkillStyle style;
        float out;
    } rows[] = {{SkillStyle::Clutch, 17}, {SkillStyle::Fakeout, 7}, {SkillStyle::Marksman, 7},
                {SkillStyle::Trickster, 7}, {SkillStyle::None, 7}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(SkillStyleName(r.style)));
        Shooter s(r.style);
        ASSERT_TRUE(s.Begin());
        Player* thief = s.g.SpawnCharacter(kRim + Vec3(r.out + 1.5f, -3.05f, 2.0f), Team::Red);
        ASSERT_NE(thief, nullptr);
        thief->CancelInvoke(&Player::SetSinglePlayerTeam);
        s.Put(kRim + Vec3(r.out, -3.05f, 0.0f));
        s.Hold();
        s.AimAt(kRim);
        s.Release();
        s.g.StepSeconds(0.1);  // before any release
        s.ball().Rpc_ChangePossesorToAll(thief->Object());
        s.g.StepSeconds(1.0);
        EXPECT_EQ(s.ball().curPossesor(), thief);
        EXPECT_LT(s.me->ActionTimer, 0.0f) << "the start's timers still run out";
    }
}

TEST(SkillShots, RollAndFloatErrOnlyAsFarAsTheCameraLooksAwayAndAHookOnlyFacingTheHoop) {
    Shooter s(SkillStyle::Marksman);
    ASSERT_TRUE(s.Begin());
    s.Put(kRim + Vec3(7.0f, -3.05f, 0.0f));
    SkillPlayer& sk = *s.me->skill;
    s.AimAt(kRim);  // the look is judged from the camera: here straight behind the character
    sk.GetInaccuracy(Vec3(-1, 0, 0), 3.0f);  // straight at the hoop
    EXPECT_EQ(sk.randomOffset, Vec3(0.0f));
    float biggest = 0;
    for (int i = 0; i < 40; ++i) {
        sk.GetInaccuracy(Vec3(0, 0, 1), 3.0f);  // 90 degrees away
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE(std::abs(sk.randomOffset[k]), 3.0f + 1e-4f);
            biggest = std::max(biggest, std::abs(sk.randomOffset[k]));
        }
    }
    EXPECT_GT(biggest, 2.0f);
}

// Looking 30 degrees down keeps it low, 30 up lobs it, level is the flat pass; a team-mate in the
// box is homed on.
TEST(SkillShots, ABackPassTakesItsHeightFromTheCameraAndHomesOnTheTeamMateAhead) {
    struct Row {
        float pitch;
        float along, up;
    } rows[] = {{30.0f, 27.0f, -0.5f}, {-30.0f, 30.0f, 10.0f}, {0.0f, 33.0f, 5.5f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pitch);
        Shooter s(SkillStyle::Playmaker);
        ASSERT_TRUE(s.Begin());
        s.Put(kRim + Vec3(15.0f, -3.05f, 0.0f));
        s.Hold();
        s.me->camHolder->transform().SetLocalRotation(math::FromEuler(r.pitch, 0.0f, 0.0f));
        s.me->skill->BackPass(true);
        const Vec3 f = s.me->tempForce;
        // The aim point is half a unit up, 20 ahead: the direction rises a little.
        EXPECT_NEAR(glm::length(Vec2(f.x, f.z)), r.along, 0.1f);
        EXPECT_NEAR(f.y, r.up, 1.0f);
        EXPECT_EQ(s.me->tempAnimCurve, 1);
        EXPECT_TRUE(s.me->tempPass);
        EXPECT_EQ(s.ball().TargetPos.get(), nullptr) << "nobody in the box: no homing";
    }
    Shooter s(SkillStyle::Playmaker);
    ASSERT_TRUE(s.Begin());
    s.Put(kRim + Vec3(15.0f, -3.05f, 0.0f));
    Player* mate = s.g.SpawnCharacter(kRim + Vec3(8.0f, -3.05f, 0.0f), Team::Blue);
    mate->CancelInvoke(&Player::SetSinglePlayerTeam);
    s.Hold();
    s.AimAt(kRim);
    s.me->skill->BackPass(false);
    EXPECT_EQ(s.ball().TargetPos.get(), mate);
    EXPECT_EQ(s.ball().TargetPosForce, 15.0f);
}

}  // namespace
}  // namespace hw::test
