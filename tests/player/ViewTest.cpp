// What a character shows: animation replays and their throw graces on the other clients, the
// animator parameters of a remote character, the ping icon, the owner's camera, aim assist, the
// possession ring and the HUD.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/kcc/KCC.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SceneCamera.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiModel.h"
#include "player/Player.h"
#include "player/PlayerInput.h"
#include "scene/MatchHud.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

bool Has(const std::string& line, const std::string& part) {
    return line.find(part) != std::string::npos;
}

// ------------------------------------------------------------------------- two clients' view
class ViewNetTest : public ::testing::Test {
protected:
    ViewNetTest() : h(GameSchema()) {}
    // Joins the clients one after the other, so a has its own character before b starts. The last
    // wait asks for the other's copy in both worlds, which lets the tests dereference Seen without
    // a null check. A failed ASSERT here makes googletest skip the test body.
    void SetUp() override {
        const LinkSettings link = LinkSettings::Symmetric({0.02, 0, 0});
        a = &AddGameClient(h, "a", NoAutoTeam(), link);
        b = &AddGameClient(h, "b", NoAutoTeam(), link);
        for (Harness::Client* c : {a, b}) {
            ASSERT_TRUE(h.StartAndWait(*c, SharedSession("room")));
            ASSERT_TRUE(h.StepUntil([&] { return LocalPlayerIn(*c->world) != nullptr; }));
        }
        ASSERT_TRUE(h.StepUntil([&] { return Seen(*a, *b) && Seen(*b, *a); }));
    }
    Player* Own(Harness::Client& c) { return LocalPlayerIn(*c.world); }
    // Takes the network id from the owner's world and looks it up in the viewer's, so the result
    // is a different Player object from Own(whose). Own is dereferenced without a check, which is
    // why SetUp waits for both local characters first.
    Player* Seen(Harness::Client& viewer, Harness::Client& whose) {
        return CharacterIn(*viewer.world, Own(whose)->Object()->Id());
    }
    std::vector<std::string> Anims(Harness::Client& c) { return EventsIn(*c.world, "anim"); }
    // b plays `name`; steps until a has replayed it.
    void PlayOnB(const char* name) {
        // The count is taken before the call, so events from earlier plays cannot end the wait.
        // With one event already recorded on a, the wait needs a second. Only the number is
        // compared, so a must not play an animation of its own meanwhile.
        const std::size_t before = Anims(*a).size();
        Own(*b)->PlayAnimation(name, 0.1f);
        ASSERT_TRUE(h.StepUntil([&] { return Anims(*a).size() > before; }, 60)) << name;
    }
    // The choice is made in c's own world, but the wait reads c's character in both worlds. A test
    // that compares teams on a can therefore rely on the new side as soon as this returns.
    void Side(Harness::Client& c, bool blue) {
        GameManagerIn(*c.world)->SelectTeam(blue);
        const Team want = blue ? Team::Blue : Team::Red;
        ASSERT_TRUE(h.StepUntil(
            [&] { return Seen(*a, c)->TeamID.Get() == want && Seen(*b, c)->TeamID.Get() == want; }));
        h.Step(30);  // placed on its spawn point everywhere
    }

    Harness h;
    Harness::Client* a = nullptr;
    Harness::Client* b = nullptr;
};

TEST_F(ViewNetTest, AnAnimationIsReplayedByTheOthersAndNeverByItsOwner) {
    Player* thrower = Own(*b);
    Ball& ownBall = *GameManagerIn(*b->world)->currentBall;
    // Starts at zero so that a positive value at the end could only come from the throw played
    // below. Counting down can only take it lower, hence the check for at most zero.
    ownBall.IFramesPossess = 0.0f;
    thrower->PlayAnimation("CrossL", 0.1f);
    EXPECT_TRUE(thrower->leftHolding) << "the hand changes on the sender too";
    PlayOnB("PassNormal");
    // By now a has replayed both calls. The extra steps leave time for a stray replay to come back
    // to b, which would push its count past two.
    h.Step(10);

    const std::vector<std::string> own = Anims(*b);
    ASSERT_EQ(own.size(), 2u) << "the owner reports each call once and replays none";
    for (const std::string& line : own) EXPECT_TRUE(Has(line, "\"replay\":false")) << line;
    EXPECT_LE(ownBall.IFramesPossess, 0.0f) << "no grace from its own throw";

    const std::vector<std::string> seen = Anims(*a);
    ASSERT_EQ(seen.size(), 2u);
    // The event names the character by b's player number although it is recorded in a's world, so
    // the replay is tied to the thrower and not to the viewer.
    const std::string who = "\"player\":" + std::to_string(b->runner->LocalPlayer().raw);
    EXPECT_TRUE(Has(seen[0], "\"name\":\"CrossL\"") && Has(seen[0], "\"replay\":true") && Has(seen[0], who))
        << seen[0];
    EXPECT_TRUE(Has(seen[1], "\"name\":\"PassNormal\"")) << seen[1];
    Player* proxy = Seen(*a, *b);
    EXPECT_TRUE(proxy->leftHolding);
    EXPECT_EQ(proxy->anim->animator().CurrentStateInfo(0).name, "PassNormal");
}

TEST_F(ViewNetTest, AnOpponentsThrowGivesTheBallAGraceHereATeamMatesDoesNot) {
    Side(*a, true);
    Side(*b, true);
    Ball& ball = *GameManagerIn(*a->world)->currentBall;
    // Both timers belong to a's copy of the ball. Below, the possession timer must merely not be
    // positive, while the block timer must have fallen under zero, which shows that it kept
    // counting and was not set by the pass.
    ball.IFramesPossess = ball.IframesBlockClientSided = 0.0f;
    PlayOnB("PassNormal");
    EXPECT_LE(ball.IFramesPossess, 0.0f) << "a team-mate's pass stays catchable";
    EXPECT_LT(ball.IframesBlockClientSided, 0.0f);

    // Only b changes sides. The PassNormal that gave no grace a moment ago is now an opponent's
    // throw, and its row below expects 0.7 and 0.5.
    Side(*b, false);
    const struct {
        const char* anim;
        float possess, block;
    } rows[] = {{"AS_BackPassToLeft", 0.5f, 0.5f}, {"AS_BackPassToRight", 0.5f, 0.5f},
                {"PassNormal", 0.7f, 0.5f},        {"PassOverhead", 1.0f, 0.3f},
                {"PassDown", 0.5f, 0.5f},          {"Shoot", 1.0f, 0.2f},
                {"ShotFloat", 0.7f, 0.2f},         {"Shot_Dunk", 1.0f, 0.2f}};
    // Both timers are cleared for each row, so a value can only come from that row's animation and
    // not from what the previous throw left over. For Shoot the possession timer may read from 1.0
    // down to about 0.967 after two frames of 1/60 s.
    for (const auto& r : rows) {
        ball.IFramesPossess = 0.0f;
        ball.IframesBlockClientSided = 0.0f;
        PlayOnB(r.anim);
        // Counted down by at most this frame's steps.
        EXPECT_NEAR(ball.IFramesPossess, r.possess, 2.0f * kFrame) << r.anim;
        EXPECT_NEAR(ball.IframesBlockClientSided, r.block, 2.0f * kFrame) << r.anim;
    }
    ball.IFramesPossess = ball.IframesBlockClientSided = 0.0f;
    PlayOnB("CrossR");
    EXPECT_LE(ball.IFramesPossess, 0.0f) << "a dribble move is no throw";
    EXPECT_LT(ball.IframesBlockClientSided, 0.0f);
}

TEST_F(ViewNetTest, AnOpponentsNutmegCloseByLeavesTheLocalPlayerStanding) {
    Side(*a, true);
    Side(*b, false);
    Player* me = Own(*a);
    // Taken once, since the local character stays where it is and the opponent is moved around it.
    // The rows put b at 3, 4 and 7 units; the nutmeg counts at 3 and no longer at 7.
    const Vec3 at = me->transform().position();
    const struct {
        const char* anim;
        Vec3 offset;
        bool debuffed;
    } rows[] = {{"Skill_TechNutmeg", Vec3(0, 0, 3), true},
                {"Armature_BackDribble", Vec3(4, 0, 0), true},
                {"Skill_TechNutmeg", Vec3(0, 0, 7), false}};
    for (const auto& r : rows) {
        Own(*b)->RPC_Teleport(at + r.offset, at);
        // Gives the teleport time to reach a's copy of b. The assertion that follows makes sure a
        // really draws b at the row's distance before the move is played, as otherwise a row could
        // pass or fail for the wrong reason.
        h.Step(40);
        ASSERT_NEAR(glm::distance(Seen(*a, *b)->transform().position(), at + r.offset), 0.0f, 0.05f);
        // Starts below zero so that the far row can tell an untouched timer from one that was set.
        // A close move lifts it to 2 seconds, less the frames that have passed since.
        me->GKTeleportMovementDebuff = -1.0f;
        PlayOnB(r.anim);
        if (r.debuffed)
            EXPECT_NEAR(me->GKTeleportMovementDebuff, 2.0f, 2.0f * kFrame) << r.anim;
        else
            EXPECT_LT(me->GKTeleportMovementDebuff, 0.0f) << r.anim;
    }
}

TEST_F(ViewNetTest, ARemoteCharactersIconShowsItsPing) {
    Player* remote = Own(*b);
    // Stops the scheduled ping check on the owner, so that it cannot replace the values written by
    // hand in the loop.
    remote->CancelInvoke(&Player::CheckPing);
    const Color yellow(1, 0.92156863f, 0.015686275f, 1), red(1, 0, 0, 1), black(0, 0, 0, 1),
        green(0, 1, 0, 1);
    // The rows sit on both sides of each limit: green up to 69, yellow from 70 to 150, red from
    // 151 to 250 and black from 251.
    const struct {
        int ping;
        Color color;
    } rows[] = {{0, green}, {69, green}, {70, yellow}, {150, yellow}, {151, red}, {250, red}, {251, black}};
    render::Material& icon = *Seen(*a, *b)->WifiPing->GetComponent<render::MeshRenderer>()->materials[0];
    for (const auto& r : rows) {
        remote->playerPing = r.ping;
        ASSERT_TRUE(h.StepUntil([&] { return Seen(*a, *b)->playerPing.Get() == r.ping; }, 60));
        // The wait ends as soon as the value has arrived. One more step gives a's copy a frame in
        // which to colour the icon from it.
        h.Step();
        EXPECT_EQ(icon.GetColor("_Color", Color(0.5f)), r.color) << r.ping;
    }
    const render::Material& mine = *remote->WifiPing->GetComponent<render::MeshRenderer>()->materials[0];
    // The grey passed as the fallback comes back, so no colour was ever set on the owner's
    // material. It matches none of the four ping colours, so it cannot be mistaken for one.
    EXPECT_EQ(mine.GetColor("_Color", Color(0.5f)), Color(0.5f)) << "nobody colours their own icon";
}

TEST_F(ViewNetTest, ARemoteCharactersAnimatorFollowsItsDrawnMotion) {
    Side(*b, true);  // on the court, with room to run ahead
    Player* runner = Own(*b);
    Vec3 at = runner->transform().position();
    // At 60 frames a second this is 0.05 m a step, so the 90 steps cover 4.5 m in 1.5 s. The
    // position is set directly on the owner without any input, so a has only the movement itself
    // from which to work out the parameters.
    const Vec3 step = runner->transform().forward() * (3.0f * kFrame);  // 3 m/s straight ahead
    for (int i = 0; i < 90; ++i) {
        at += step;
        runner->kcc->SetPosition(at);
        h.Step();
    }
    const anim::Animator& shown = Seen(*a, *b)->anim->animator();
    // 3 m/s over 7 gives about 0.43. TackleX stays near zero because the run is straight along the
    // character's forward axis, with no sideways part.
    EXPECT_NEAR(shown.GetFloat("Speed"), 3.0f / 7.0f, 0.03f);
    EXPECT_NEAR(shown.GetFloat("TackleY"), 1.5f, 0.1f);
    EXPECT_NEAR(shown.GetFloat("TackleX"), 0.0f, 0.1f);
    EXPECT_NEAR(shown.GetFloat("Transition"), 0.01f, 0.005f) << "moving without the ball: the right hand";
}

// --------------------------------------------------------------------------- the owner's view
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g.Start());
        me = g.local();
        ASSERT_NE(me, nullptr);
    }
    SceneCamera& Lens() { return *me->cam->GetComponent<SceneCamera>(); }
    Transform& Holder() { return me->camHolder->transform(); }
    // Places the character and lets the camera settle behind it.
    void PlaceAt(Vec3 pos, Vec3 lookAt) {
        me->RPC_Teleport(pos, lookAt);
        g.StepSeconds(0.5);
    }
    // Writes the possessor on the ball directly, without going through a pickup. A default
    // NetworkId stands for nobody holding it.
    void Hold(bool held) { g.ball().CurPossessorNO = held ? me->Object()->Id() : NetworkId{}; }

    SoloGame g;
    Player* me = nullptr;
};

TEST_F(ViewTest, TheCameraEasesInOverHalfASecondThenFollowsTheHandle) {
    const float start = me->lerp_default;
    ASSERT_LT(start, 0.1f);
    g.Step();
    // The factor grows by 2 per second, or about 0.033 a frame, which takes it from 0 to 1 in half
    // a second.
    EXPECT_NEAR(me->lerp_default, start + 2.0f * kFrame, 1e-5f);
    const Transform& handle = me->CameraHandle->transform();
    while (me->lerp_default < 0.4f) g.Step();
    EXPECT_GT(glm::distance(Holder().position(), handle.position()), 0.05f) << "still easing in";
    // Thirty frames are worth another 1.0 on top of the 0.4 reached above, so the ease is over and
    // the holder must sit on the handle.
    g.StepSeconds(0.5);
    EXPECT_LT(glm::distance(Holder().position(), handle.position()), 1e-4f);
    EXPECT_LT(math::QuatAngle(Holder().rotation(), handle.rotation()), 0.05f);
    // LookRotation holds the pitch in x and the yaw in y, both in degrees, as the Euler angles
    // expected below show. A single step has to be enough for the pivot to turn and for the holder
    // to follow, because the easing is over.
    me->playerInput->_input.LookRotation = Vec2(10.0f, 45.0f);
    g.Step();
    EXPECT_LT(math::QuatAngle(me->CameraPivot->transform().rotation(), math::FromEuler(10.0f, 45.0f, 0.0f)),
              0.01f);
    EXPECT_LT(glm::distance(Holder().position(), handle.position()), 1e-4f) << "followed rigidly";
}

TEST_F(ViewTest, TheFieldOfViewIsWiderWithAwarenessAndFixedOnTheEndScreen) {
    // The last row repeats the first, to show that the wider view goes away again with the
    // ability. Each row gets a second to settle within 0.01 degrees.
    const struct {
        AbilityFlags abilities;
        float fov;
    } rows[] = {{AbilityFlags::None, 55.0f}, {AbilityFlags::Awareness, 65.0f}, {AbilityFlags::None, 55.0f}};
    for (const auto& r : rows) {
        me->abilities = r.abilities;
        g.StepSeconds(1.0);
        EXPECT_NEAR(Lens().fieldOfView, r.fov, 0.01f);
    }
    me->IsGameEndCam = true;
    // One step must do it: position and field of view are compared exactly, so the end camera
    // jumps to its place and does not ease there.
    g.Step();
    const Transform& spot = g.gm().GameEndCamPos->transform();
    EXPECT_EQ(Holder().position(), spot.position());
    EXPECT_LT(math::QuatAngle(Holder().rotation(), spot.rotation()), 0.01f);
    EXPECT_EQ(Lens().fieldOfView, 60.0f);
}

TEST_F(ViewTest, AimAssistTurnsTheLookTowardsTheHoopOnlyNearItWithAShotCharged) {
    g.StepSeconds(0.3);
    ASSERT_EQ(me->TeamID.Get(), Team::Blue);
    // The rows below dereference the hoop, so without one the test is skipped before it gets that
    // far.
    if (!me->GetTargetHoop()) GTEST_SKIP() << "the character does not know its target hoop yet";
    const Vec3 hoop = me->GetTargetHoop()->position();
    // The second and third rows each change one condition of the first: the same place without a
    // charge, then the same charge at a place out of reach of the assist.
    const struct {
        Vec3 at;
        float charge;
        bool assisted;
    } rows[] = {{Vec3(-12, 0, 0), 0.8f, true}, {Vec3(-12, 0, 0), 0.0f, false}, {Vec3(1, 0, 0), 0.8f, false}};
    for (const auto& r : rows) {
        PlaceAt(r.at, hoop);
        ASSERT_GT(glm::distance(me->transform().position(), hoop), 0.0f);
        // A reference to the live input, so the change made by ViewUpdate can be read from it. The
        // copy in before is what it is compared with.
        Vec2& look = me->playerInput->_input.LookRotation;
        look = Vec2(10.0f, look.y + 15.0f);  // low and to the right of the hoop
        g.Step();                            // the camera takes that look
        const Vec2 before = look;
        // The charge is set only after the step, and ViewUpdate is called by hand, so turn holds
        // the work of exactly one update. With the look 15 degrees off, 2 x 1/60 of the angle is
        // about 0.5 degrees, inside the limits of 0.2 and 1.0.
        me->leftClickHoldTimer = r.charge;
        me->ViewUpdate();
        const Vec2 turn = look - before;
        if (r.assisted) {
            EXPECT_LT(turn.y, -0.2f) << "back to the left";
            EXPECT_LT(turn.x, 0.0f) << "and up";
            EXPECT_GT(turn.y, -1.0f) << "by 2 x frame time of the angle";
        } else {
            EXPECT_EQ(turn, Vec2(0.0f)) << r.at.x << " " << r.charge;
        }
        // Cleared so that no assist turns the look while the next row is being placed.
        me->leftClickHoldTimer = 0.0f;
    }
}

TEST_F(ViewTest, TheHudShowsTheCharactersState) {
    GameManager& gm = g.gm();
    g.StepSeconds(0.1);
    EXPECT_FALSE(HudOf(gm).TeamSelectionUI->activeSelf()) << "alone, the side is chosen without asking";
    HudOf(gm).TeamSelectionUI->SetActive(true);  // as an online start opens it, still in the lobby
    g.Step();
    EXPECT_TRUE(HudOf(gm).TeamSelectionUI->activeSelf()) << "still in the lobby, above the court";
    g.StepSeconds(0.3);
    ASSERT_LT(me->transform().position().y, 5.0f);
    EXPECT_FALSE(HudOf(gm).TeamSelectionUI->activeSelf()) << "placed on the court: the side choice closes";

    // Holding the ball decides the text and wins over the stance, while the stance alone decides
    // the colour. The goalkeeper cooldown is cut to whole seconds, so 3.7 reads 3 and 9.99 reads
    // 9; zero still counts as a cooldown and only the negative row is ready. Stamina of 99.5
    // already turns the bar red, and 120 is shown as 100.
    const struct {
        bool stance, holds;
        float charge, gkCooldown, stamina;
        const char* tackle;
        Color tackleColor;
        const char* gk;
        Color fill;
    } rows[] = {
        {false, false, 0.0f, -0.1f, 100.0f, "Tackle Off", Color(1, 1, 1, 1), "Teleport GK",
         Color(0, 1, 1, 1)},
        {true, false, 0.5f, 3.7f, 99.5f, "Tackle On", Color(0, 1, 0, 1), "Cooldown 3", Color(1, 0, 0, 1)},
        {true, true, 0.0f, 0.0f, 40.0f, "Pass", Color(0, 1, 0, 1), "Cooldown 0", Color(1, 0, 0, 1)},
        {false, true, 0.0f, 9.99f, 120.0f, "Pass", Color(1, 1, 1, 1), "Cooldown 9", Color(0, 1, 1, 1)},
    };
    for (const auto& r : rows) {
        me->TackleStance = r.stance;
        Hold(r.holds);
        // Both timers get the same charge, so the crosshair and the hold slider are checked
        // against one number.
        me->leftClickHoldTimer = r.charge;
        me->currentTimer = r.charge;
        me->GKReturnCooldown = r.gkCooldown;
        me->Stamina = r.stamina;
        // Switched on before each update, so a hidden triangle was hidden by this very update.
        // Without a charge the update has to leave it on.
        HudOf(gm).triangleDir->SetActive(true);
        // Called directly, with no step after the state is written, so the simulation cannot
        // change the timers or the stamina before the HUD reads them.
        me->ViewUpdate();
        EXPECT_EQ(HudOf(gm).TackleText->text, r.tackle);
        EXPECT_EQ(HudOf(gm).TackleText->color, r.tackleColor) << r.tackle;
        EXPECT_EQ(HudOf(gm).GKreturnText->text, r.gk);
        EXPECT_EQ(HudOf(gm).staminaFill->color, r.fill) << r.stamina;
        EXPECT_FLOAT_EQ(HudOf(gm).staminaSlider->value(), std::min(r.stamina, 100.0f));
        EXPECT_FLOAT_EQ(HudOf(gm).holdTimerSlider->value(), r.charge);
        EXPECT_EQ(HudOf(gm).crosshairUI->activeSelf(), r.charge > 0.0f) << r.charge;
        EXPECT_EQ(HudOf(gm).triangleDir->activeSelf(), r.charge <= 0.0f) << "hidden only while charging";
        EXPECT_FALSE(me->DirectionIndicator->activeSelf());
    }
    Hold(false);
}

TEST_F(ViewTest, TheBallMarkerSitsOnTheBallWhileItIsInReach) {
    g.StepSeconds(0.5);
    Ball& ball = g.ball();
    ball.IFramesPossess = 100.0f;  // nobody picks it up while we look at it
    me->KickCooldownTimer = -1.0f;
    const Vec3 spot = me->transform().position() + me->transform().forward() * 1.2f + Vec3(0, 0.15f, 0);
    ball.MoveTo(spot);
    ball.SetVelocity(Vec3(0.0f));
    g.StepSeconds(1.0);
    // Set once more because a second of simulation has passed since the first time, and the marker
    // is only expected while the cooldown has run out.
    me->KickCooldownTimer = -1.0f;
    // Refreshes the marker from where the ball and the camera are now. Both screen points below
    // then describe the same moment and may differ by no more than half a pixel.
    me->ViewUpdate();
    ASSERT_TRUE(me->BallNearby);
    Widget& marker = *HudOf(g.gm()).ballPredictionUI;
    EXPECT_TRUE(marker.activeSelf());
    const Vec3 onScreen = Lens().WorldToScreen(ball.transform().position());
    const Vec2 markerAt = Services::Of(*g.world).ui().ScreenPosition(marker, Lens().ScreenSize());
    EXPECT_NEAR(markerAt.x, onScreen.x, 0.5f);
    EXPECT_NEAR(markerAt.y, onScreen.y, 0.5f);

    // The ball and the camera have not moved since the last update, so the running cooldown alone
    // must hide the marker.
    me->KickCooldownTimer = 0.3f;
    me->ViewUpdate();
    EXPECT_FALSE(marker.activeSelf());
}

TEST_F(ViewTest, TheRingMarksABotHolderButNotOnesOwnCharacter) {
    g.StepSeconds(0.3);
    GameObject& ring = *me->ballPossessSphere;
    Hold(true);
    g.Step();
    EXPECT_FALSE(ring.activeSelf()) << "one's own character needs no ring";

    Player* bot = g.SpawnCharacter(Vec3(-8, 0, 4), Team::Red);
    ASSERT_NE(bot, nullptr);
    bot->isBot = true;
    g.ball().CurPossessorNO = bot->Object()->Id();
    // Close enough to a full turn for seven frames to cross it: 350 + 7 x 100/60 is about 361.67,
    // which wraps to 1.67.
    bot->spinAngle = 350.0f;
    g.Step(7);  // 100 degrees per second
    GameObject& botRing = *bot->ballPossessSphere;
    EXPECT_TRUE(botRing.activeSelf());
    EXPECT_NEAR(bot->spinAngle, 350.0f + 700.0f / 60.0f - 360.0f, 0.01f) << "wrapped past a full turn";
    // The ring is turned by the same angle as its yaw, on top of a fixed pitch of -90 degrees.
    EXPECT_LT(math::QuatAngle(botRing.transform().rotation(), math::FromEuler(-90.0f, bot->spinAngle, 0.0f)),
              0.01f);
    // With nobody in possession, the bot's ring must go out within one step.
    g.ball().CurPossessorNO = NetworkId{};
    g.Step();
    EXPECT_FALSE(botRing.activeSelf());
}

}  // namespace
}  // namespace hw::test
