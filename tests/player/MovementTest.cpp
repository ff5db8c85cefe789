// The simulating client's tick: the order and gates of the input handling, run speeds, the action
// lock and its brakes, the shot charge, the fake shot, facing, and a scripted character seen
// moving by another client.
#include <gtest/gtest.h>

#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/input/Input.h"
#include "platform/kcc/KCC.h"
#include "player/Player.h"
#include "profile/CustomizationManager.h"
#include "player/PlayerInput.h"
#include "skills/SkillPlayer.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

// Drives a character's per-tick input handling in two ways: by setting fields and calling
// ProcessInput once, so one tick's arithmetic can be checked, or by holding keys and stepping the
// world, so sampling, timers and physics take part too. The Movement fixture starts a solo game
// for each test and keeps the local Blue character, its input component and a key device under the
// test's control. Table rows share a character, so each row first resets the state it depends on.
// The last test runs two linked clients instead and compares the character on both screens.
constexpr float kTick = NetworkRunner::DeltaTime();

// A device whose held keys the test sets.
class HeldKeys : public InputSource {
public:
    // Stays in force until the test replaces it, so a held key is down in every frame sampled in
    // between.
    InputFrame next;
    void Sample(const InputContext&, InputFrame& frame) override {
        // Merged with OR rather than assigned, so keys already put into this frame by another
        // source survive.
        frame.keys |= next.keys;
        frame.buttons |= next.buttons;
    }
};

// Compares axis by axis, so a failure shows which component is off. The tolerance is absolute, not
// relative to the speed.
void ExpectNear(Vec3 got, Vec3 want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Drops the height, so distances count ground travel only and a camera direction becomes level.
Vec3 Flat(Vec3 v) {
    return Vec3(v.x, 0.0f, v.z);
}

// GoogleTest builds a new fixture for each test, so no timer or ability leaks from one test to the
// next. The raw pointers are borrowed from the game in `g` and are valid only after SetUp has
// passed.
class Movement : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g.Start());
        g.StepSeconds(1.0);  // the side is chosen and the spawn teleport done; every timer is ready
        me = g.local();
        ASSERT_NE(me, nullptr);
        // The side matters later: the bot rows need to know who is an opponent of the holder, and
        // the state line is expected to say Blue.
        ASSERT_EQ(me->TeamID.Get(), Team::Blue);
        in = me->playerInput;
        // Ownership of the device moves to Controls; `hand` only keeps a way to change its keys.
        hand = &Controls::Install(*g.world).AddSource(std::make_unique<HeldKeys>());
    }
    // Replaces the whole frame, so keys from an earlier call are let go. `Hold({})` picks this
    // overload and releases everything, while `Hold(nullptr)` picks the one below and frees the
    // ball.
    void Hold(std::initializer_list<Key> keys) {
        InputFrame f;
        for (Key k : keys) f.HoldKey(k);
        hand->next = f;
    }
    // Standing on the spot facing `yaw`: the controller forgets its last move.
    void Settle(Player* p, float yaw) {
        p->kcc->SetPosition(p->kcc->Position());
        // Pitch first, then yaw in degrees: yaw 0 faces +z and yaw 90 faces +x.
        p->kcc->SetLookRotation(0.0f, yaw);
    }
    Vec3 Forward(Player* p) { return p->transform().forward(); }
    // Writes the possessor id directly instead of going through the possession RPC, so a row can
    // change the holder without stepping the world. Null stores an empty id, which means a loose
    // ball.
    void Hold(Player* holder) { g.ball().CurPossessorNO = holder ? holder->Object()->Id() : NetworkId{}; }
    // Builds an input record with only a stick and a look yaw; the buttons keep their defaults. It
    // bypasses the key device, so the test decides exactly what one tick receives.
    static GameplayInput Stick(Vec2 stick, float yaw = 0.0f) {
        GameplayInput r;
        r.MoveDirection = stick;
        r.LookRotation = Vec2(0.0f, yaw);
        return r;
    }

    SoloGame g;
    Player* me = nullptr;
    PlayerInput* in = nullptr;
    HeldKeys* hand = nullptr;
};

// ------------------------------------------------------------------------------- the record
TEST_F(Movement, TheSecondTickOfAFrameSeesNoStickAndNoFlagsOnlyTheLook) {
    // x is the pitch and y the yaw. With yaw 90 the W key means +x, which is what the velocity
    // check below relies on.
    in->_input.LookRotation = Vec2(10.0f, 90.0f);
    me->_moveVelocity = Vec3(0.0f);
    Hold({Key::W, Key::Mouse0});
    g.world->Frame(2.0f * kFrame);  // one sample, two ticks
    // The charge grows by 2 per second, so one tick adds 2 * kTick. Had the second tick still seen
    // the button, the timer would read 4 * kTick.
    EXPECT_NEAR(me->leftClickHoldTimer, 2.0f * kTick, 1e-6f) << "only the first tick charged";
    EXPECT_EQ(me->moveDirection, Vec3(0.0f)) << "the second tick's stick";
    EXPECT_GT(me->_moveVelocity.x, 0.1f) << "the first tick ran along the look yaw";
    GameplayInput rest;
    rest.LookRotation = Vec2(10.0f, 90.0f);
    const GameplayInput left = in->CurrentInput();
    EXPECT_EQ(left.LookRotation, rest.LookRotation);
    EXPECT_EQ(left.MoveDirection, Vec2(0.0f));
    EXPECT_FALSE(left.LeftClick);
}

// ---------------------------------------------------------------------------------- running
TEST_F(Movement, AfterARestartTeleportTheCharacterStandsStillUntilTheDebuffEnds) {
    me->_moveVelocity = Vec3(6.0f, 0.0f, 0.0f);  // running when the goal went in
    me->RPC_TeleportDebuff(Vec3(3.0f, 0.0f, -4.0f), Vec3(-27.0f, 3.0f, 0.0f));
    // Held through the whole test, so standing still can only come from the debuff and not from a
    // missing input.
    Hold({Key::W});
    g.Step();
    // Taken after the step, once the teleport has landed, so the jump itself is not counted as
    // movement.
    const Vec3 at = me->transform().position();
    EXPECT_NEAR(at.x, 3.0f, 1e-3f);
    EXPECT_EQ(me->_moveVelocity, Vec3(0.0f)) << "the leftover velocity is dropped";
    g.StepSeconds(0.85);
    EXPECT_LT(glm::length(Flat(me->transform().position() - at)), 1e-3f) << "the stick is pushed";
    g.StepSeconds(0.6);
    EXPECT_GT(glm::length(Flat(me->transform().position() - at)), 1.0f) << "runs once the debuff is over";
}

TEST_F(Movement, RunSpeedsOfHoldersZonesStylesAndBots) {
    Player* bot = g.SpawnCharacter(Vec3(4.0f, 0.0f, 4.0f), Team::Red);
    ASSERT_NE(bot, nullptr);
    g.Step();
    bot->isBot = true;
    Player* blueBot = g.SpawnCharacter(Vec3(-4.0f, 0.0f, 4.0f), Team::Blue);
    g.Step();
    blueBot->isBot = true;
    enum class Holder { Nobody, Me };
    struct Row {
        const char* what;
        Player* who;
        Holder holder;
        bool zone;
        SkillStyle style;
        float gkDebuff;
        float speed, blend;  // the wanted speed and the blend of one tick from standing
    } rows[] = {
        {"runner", me, Holder::Nobody, false, SkillStyle::None, -1, 7.0f, 1 / 3.0f},
        {"holder", me, Holder::Me, false, SkillStyle::None, -1, 5.0f, 1 / 3.0f},
        {"holder in a zone", me, Holder::Me, true, SkillStyle::None, -1, 9.8f, 2 / 3.0f},
        {"phantom", me, Holder::Nobody, false, SkillStyle::Phantom, -1, 7.7f, 1 / 3.0f},
        {"phantom in a zone", me, Holder::Nobody, true, SkillStyle::Phantom, -1, 9.8f * 1.1f, 2 / 3.0f},
        {"keeper teleport", me, Holder::Nobody, false, SkillStyle::None, 0.5f, 0.0f, 1 / 3.0f},
        {"bot, loose ball", bot, Holder::Nobody, false, SkillStyle::None, -1, 7.0f, 1 / 3.0f},
        {"bot chasing a holder", bot, Holder::Me, false, SkillStyle::None, -1, 9.1f, 1 / 3.0f},
        {"bot, team-mate holds", blueBot, Holder::Me, false, SkillStyle::None, -1, 7.0f, 1 / 3.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Player& p = *r.who;
        // The base speeds and the acceleration are pinned here so that the expected numbers do not
        // depend on the character's defaults.
        p.SprintSpeed = 7.0f;
        p.SprintSpeedBall = 5.0f;
        p.GroundAcceleration = 20.0f;
        p.inZone = r.zone;
        p.skill->currentStyle = r.style;
        p.GKTeleportMovementDebuff = r.gkDebuff;
        // Starting from zero makes the result a plain product: the holder ends the tick at 5 / 3,
        // about 1.67.
        p._moveVelocity = Vec3(0.0f);
        // The local Blue character is the only holder used, so the same possession is an
        // opponent's for the Red bot and a team-mate's for the Blue one.
        Hold(r.holder == Holder::Me ? me : nullptr);
        p.ProcessInput(Stick(Vec2(0.0f, 1.0f), 90.0f));
        // Humans turn the stick by the look yaw; a bot's direction is already the world's.
        const Vec3 along = p.isBot ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
        ExpectNear(p._moveVelocity, along * r.speed * r.blend, 1e-3f);
    }
}

// With the lock on, the stick no longer sets the run velocity. Each drag removes a share per tick:
// the slide's 5 * kTick takes 1.5 down to 1.375. Slight control blends towards a sideways 48 by 3
// * kTick, so x becomes 2.4 and z 1.425. In a zone the blend doubles and the factor is 1.4, not
// 1.4 times the anchor's 1.1.
TEST_F(Movement, DuringTheActionLockOnlySlightControlAndTheBrakesChangeTheVelocity) {
    const Vec3 v0(0.0f, 0.0f, 1.5f);  // slow enough that the facing keeps still
    struct Row {
        const char* what;
        // A pointer to the member that the row switches on; null means that no brake or control
        // timer runs.
        float Player::*timer;
        SkillStyle style;
        bool zone;
        Vec3 want;
    } rows[] = {
        {"the stick alone", nullptr, SkillStyle::None, false, v0},
        {"dribble drag", &Player::DragDribbleTimer, SkillStyle::None, false, v0 * (1 - kTick)},
        {"slide drag", &Player::isSlideDragTimer, SkillStyle::None, false, v0 * (1 - 5 * kTick)},
        {"pass drag", &Player::isPassDragTimer, SkillStyle::None, false, v0 * (1 - 4 * kTick)},
        // The body faces +z: the raw stick's right is the world's +x, whatever the look yaw.
        {"slight control", &Player::SlightControlTimer, SkillStyle::None, false,
         v0 + (Vec3(48, 0, 0) - v0) * (3 * kTick)},
        {"slight control, anchor", &Player::SlightControlTimer, SkillStyle::Anchor, false,
         v0 + (Vec3(48 * 1.1f, 0, 0) - v0) * (3 * kTick)},
        {"slight control in a zone", &Player::SlightControlTimer, SkillStyle::Anchor, true,
         v0 + (Vec3(48 * 1.4f, 0, 0) - v0) * (6 * kTick)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Settle(me, 0.0f);
        me->ActionTimer = 1.0f;
        // All four are cleared first, because the timer set by the previous row would otherwise
        // still act in this one.
        me->DragDribbleTimer = me->isSlideDragTimer = me->isPassDragTimer = me->SlightControlTimer = -1.0f;
        if (r.timer) me->*r.timer = 0.5f;
        me->skill->currentStyle = r.style;
        me->inZone = r.zone;
        me->_moveVelocity = v0;
        // The look yaw of 90 is deliberate: a stick turned by the look would push towards -z, so a
        // result along +x proves that the body's facing is used.
        me->ProcessInput(Stick(Vec2(1.0f, 0.0f), 90.0f));
        ExpectNear(me->_moveVelocity, r.want, 1e-3f);
    }
}

// --------------------------------------------------------------------------------- shooting
TEST_F(Movement, QuickshotChargesToOneAndAHalfInHalfASecondInsteadOfThreeQuarters) {
    // Plain charging gains 2 per second, reaching 1.0 after half a second and 1.5 after three
    // quarters. Quickshot gains 3 per second and is at 1.5 after the first half second.
    for (bool quick : {false, true}) {
        SCOPED_TRACE(quick ? "quickshot" : "plain");
        me->abilities = quick ? AbilityFlags::Quickshot : AbilityFlags::None;
        me->leftClickHoldTimer = 0.0f;
        Hold({Key::Mouse0});
        g.StepSeconds(0.5);
        EXPECT_NEAR(me->leftClickHoldTimer, quick ? 1.5f : 1.0f, 1e-3f);
        if (!quick) {
            g.StepSeconds(0.25);
            EXPECT_NEAR(me->leftClickHoldTimer, 1.5f, 1e-3f);
        }
        EXPECT_EQ(me->currentTimer, me->leftClickHoldTimer) << "the charge bar follows";
        Hold({});
        // The release is only noticed when the next frame samples the device, hence the extra
        // step.
        g.Step();
        EXPECT_EQ(me->leftClickHoldTimer, 0.0f) << "released";
    }
}

TEST_F(Movement, TheChargeWaitsForLocksCooldownsAndCelebrationsAndARightClickCancelsIt) {
    struct Row {
        const char* what;
        float Player::*timer;
        bool celebrating;
    } rows[] = {{"action lock", &Player::ActionTimer, false},
                {"shot cooldown", &Player::LeftClickCooldown, false},
                {"kick cooldown", &Player::KickCooldownTimer, false},
                {"celebrating", nullptr, true}};
    GameplayInput charge;
    charge.LeftClick = 1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        me->ActionTimer = me->LeftClickCooldown = me->KickCooldownTimer = -1.0f;
        // Shorter than one tick, yet it must still block: any time left above zero counts, and
        // ProcessInput is called without the timers being stepped.
        if (r.timer) me->*r.timer = 0.01f;
        me->Celebrating = r.celebrating;
        me->leftClickHoldTimer = 0.4f;
        me->ProcessInput(charge);
        EXPECT_EQ(me->leftClickHoldTimer, 0.4f);
    }
    // The last row leaves the character celebrating, so every gate is opened again before the
    // cancel is checked.
    me->ActionTimer = me->LeftClickCooldown = me->KickCooldownTimer = -1.0f;
    me->Celebrating = false;
    me->leftClickHoldTimer = 0.4f;
    charge.RightClickUp = 1;
    me->ProcessInput(charge);
    EXPECT_EQ(me->leftClickHoldTimer, 0.0f) << "cancelled after it grew";
    // The order inside the tick shows here: the charge grows from 0.4 to about 0.433, the bar
    // copies it, and only then does the right click zero the charge.
    EXPECT_NEAR(me->currentTimer, 0.4f + 2 * kTick, 1e-6f) << "the bar saw this tick's growth";
}

// Both ends of the band are excluded, so exactly 1.5 and exactly 1.6 are ordinary releases. The
// fake also needs the ability, the ball and a run. The cooldowns tell the outcomes apart: 1.0 on
// the left click for a fake, 0.5 for a jump shot, and -1 untouched when a character without the
// ball lets go.
TEST_F(Movement, AFakeoutChargeLetGoBetweenOneAndAHalfAndOneSixWhileRunningIsADribble) {
    struct Row {
        const char* what;
        float charge;
        bool ability, holder, moving, fake;
    } rows[] = {
        {"in the band", 1.55f, true, true, true, true},
        {"at 1.5", 1.5f, true, true, true, false},
        {"at 1.6", 1.6f, true, true, true, false},
        {"without the ability", 1.55f, false, true, true, false},
        {"not the holder", 1.55f, true, false, true, false},
        {"standing", 1.55f, true, true, false, false},
    };
    GameplayInput release = Stick(Vec2(0.0f, 1.0f));
    release.LeftClickUp = 1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        me->abilities = r.ability ? AbilityFlags::Fakeout : AbilityFlags::None;
        Hold(r.holder ? me : nullptr);
        // Set by hand because the fake is judged on the direction stored before this tick's stick
        // is applied; the record pushes the stick in every row, even the standing one.
        me->moveDirection = r.moving ? Vec3(0, 0, 1) : Vec3(0.0f);  // last tick's
        // These must all be expired, since a fake or shot in the previous row has just started
        // some of them.
        me->fakeoutCD = me->LeftClickCooldown = me->KickCooldownTimer = me->dribbleCooldown = -1.0f;
        me->leftClickHoldTimer = r.charge;
        me->ProcessInput(release);
        EXPECT_EQ(me->leftClickHoldTimer, 0.0f);
        EXPECT_EQ(me->fakeoutCD, r.fake ? 4.0f : -1.0f);
        // The shot release later in the same tick finds the shot cooling down; without the fake
        // the holder takes its jump shot.
        const bool shoots = r.holder && !r.fake;
        EXPECT_EQ(me->LeftClickCooldown, r.fake ? 1.0f : shoots ? 0.5f : -1.0f);
        EXPECT_EQ(me->KickCooldownTimer, r.fake || shoots ? 0.5f : -1.0f);
    }
}

// ---------------------------------------------------------------------------------- actions
TEST_F(Movement, DashAndFakeoutChecksUseTheRightClickOnlyWhenFree) {
    struct Row {
        const char* what;
        bool space, x, locked, celebrating, used;
    } rows[] = {
        {"dash", true, false, false, false, true},
        {"dash in the action lock", true, false, true, false, false},
        {"dash while celebrating", true, false, false, true, false},
        {"fakeout, any style", false, true, false, false, true},
        {"fakeout in the action lock", false, true, true, false, false},
        {"right click alone", false, false, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        GameplayInput rec;
        rec.RightClickUp = 1;
        rec.SpaceHold = r.space;
        rec.XHold = r.x;
        me->ActionTimer = r.locked ? 1.0f : -1.0f;
        me->Celebrating = r.celebrating;
        // Refilled for each row, because a successful dash or fakeout consumes the click by
        // setting this to zero. A value left at 0.15 means that the click is still available.
        in->rclickUptimer = 0.15f;
        me->ProcessInput(rec);
        EXPECT_EQ(in->rclickUptimer, r.used ? 0.0f : 0.15f);
    }
}

// The record carries a stick, a charge and a cancel at once, so a handler that slipped past the
// gate would change the velocity or the charge.
TEST_F(Movement, TheGameEndStopsTheInputHandling) {
    me->IsGameEndCam = true;
    me->_moveVelocity = Vec3(2.0f, 0.0f, 0.0f);
    me->leftClickHoldTimer = 0.3f;
    const Vec3 at = me->transform().position();
    GameplayInput rec = Stick(Vec2(0.0f, 1.0f));
    rec.LeftClick = rec.RightClickUp = 1;
    me->ProcessInput(rec);
    EXPECT_EQ(me->_moveVelocity, Vec3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(me->leftClickHoldTimer, 0.3f);
    EXPECT_EQ(me->transform().position(), at);
}

// The body faces +x while the held key asks for -z, so the two possible sources of movement are at
// right angles: x shows the root motion and z any leak from the stick.
TEST_F(Movement, ACelebrationIsCarriedByItsRootMotionNotTheStick) {
    Settle(me, 90.0f);
    in->_input.LookRotation = Vec2(0.0f, 0.0f);
    const Vec3 at = me->transform().position();
    CustomizationManager& profile = *CustomizationManager::Instance(*g.world);
    // One selected entry leaves no other celebration to play. The name check below stops the test
    // early if index 2 comes to mean a different one.
    profile.selectedCelebrationsIndex = {2};
    ASSERT_EQ(profile.celebrationNames.at(2), "Knee Slide");
    me->Celebrate();
    ASSERT_TRUE(me->Celebrating);
    ASSERT_NE(me->RM, nullptr);
    Hold({Key::S});  // backwards, towards -z
    g.StepSeconds(0.9);
    const Vec3 moved = me->transform().position() - at;
    EXPECT_EQ(me->anim->animator().CurrentStateInfo(0).name, "Knee Slide");
    EXPECT_GT(moved.x, 0.8f) << "slid the way the body faces";
    EXPECT_NEAR(moved.z, 0.0f, 0.05f);
    EXPECT_LT(glm::length(me->anim->transform().localPosition()), 0.05f)
        << "the body model stays on the character; the character itself travels";
    g.StepSeconds(3.0);  // 3.8 s in all
    EXPECT_FALSE(me->Celebrating);
    EXPECT_EQ(me->RM, nullptr);
    EXPECT_FALSE(me->anim->hasRootMotionHandler()) << "the root motion goes back to the animator";
    EXPECT_EQ(me->anim->animator().CurrentStateInfo(0).name, "NormalMovement");
}

// ----------------------------------------------------------------------------------- facing
TEST_F(Movement, TheCharacterTurnsTowardsItsRunUnlessAForcedDirectionHolds) {
    in->_input.LookRotation = Vec2(0.0f, 90.0f);
    Settle(me, 0.0f);
    Hold({Key::W});
    g.StepSeconds(1.0);
    EXPECT_GT(glm::dot(Forward(me), Vec3(1, 0, 0)), 0.99f) << "faces the way it runs (+x)";

    // The first wait of 0.4 s ends inside the forced 0.5 s; the next 0.6 s leaves about half a
    // second to turn back to the run.
    me->LookatcamCurrent(0.5f, Vec3(0.0f, 5.0f, -1.0f));  // the height is dropped
    EXPECT_EQ(me->lookDirSet, Vec3(0.0f, 0.0f, -1.0f));
    g.StepSeconds(0.4);
    EXPECT_GT(glm::dot(Forward(me), Vec3(0, 0, -1)), 0.99f) << "the forced direction wins";
    g.StepSeconds(0.6);
    EXPECT_GT(glm::dot(Forward(me), Vec3(1, 0, 0)), 0.99f) << "back to the run once it is over";

    // Lasts longer than the half second checked, so the facing is held for the whole of it while
    // the new look yaw sends the run towards -z.
    me->LookatcamCurrent(1.0f, Vec3(0.0f));  // no direction: the facing holds still
    in->_input.LookRotation = Vec2(0.0f, 180.0f);
    const float z = me->transform().position().z;
    g.StepSeconds(0.5);
    EXPECT_GT(glm::dot(Forward(me), Vec3(1, 0, 0)), 0.99f);
    EXPECT_LT(me->transform().position().z - z, -0.5f) << "while it runs towards -z";
}

TEST_F(Movement, WhileLookingAtTheCameraTheCharacterTurnsToItsLevelForward) {
    Vec3 camForward = Flat(me->cam->transform().forward());
    // Guards the normalisation below: a camera looking straight down has no level forward, and
    // dividing by its near-zero length would give a meaningless direction.
    ASSERT_GT(glm::length(camForward), 0.1f);
    camForward = glm::normalize(camForward);
    // Starts facing directly away from the goal, so the check cannot pass without a real half
    // turn. No key is held, so a run cannot cause the turn.
    Settle(me, math::ToEuler(math::LookRotation(-camForward)).y);
    me->LookAtCamTimer = 1.0f;
    g.StepSeconds(0.5);
    EXPECT_GT(glm::dot(Forward(me), camForward), 0.99f);
}

// ------------------------------------------------------------------------------ state lines
TEST_F(Movement, EachSimulatedCharacterReportsItsStateOnceASecond) {
    // Possession is set first so that the reported line has a holder to show.
    Hold(me);
    // Lines were already logged during SetUp, so only the increase is checked: three more in three
    // seconds, one for the single character here.
    const std::size_t before = EventsIn(*g.world, "player_state").size();
    g.StepSeconds(3.0);
    const auto lines = EventsIn(*g.world, "player_state");
    ASSERT_EQ(lines.size(), before + 3);
    const std::string& last = lines.back();
    for (const char* field : {"\"player\":", "\"nickname\":", "\"team\":\"Blue\"",
                              "\"x\":", "\"y\":", "\"z\":", "\"holding\":true"})
        EXPECT_NE(last.find(field), std::string::npos) << field << " in " << last;
}

// ----------------------------------------------------------------------------- on the relay
TEST(MovementOnline, AScriptedCharacterIsSeenRunningTheScriptedWayByAnotherClient) {
    Harness h(GameSchema());
    auto& a = AddGameClient(h, "a", GameOptions{}, LinkSettings::Symmetric({0.03, 0, 0}));  // picks Blue
    auto& b = AddGameClient(h, "b", NoAutoTeam(), LinkSettings::Symmetric({0.03, 0, 0}));
    ASSERT_TRUE(h.StartAndWait(a, SharedSession("run")));
    ASSERT_TRUE(h.StartAndWait(b, SharedSession("run")));
    // Waits on b's copy rather than a's own, so both the spawn and the team choice have crossed
    // the link before anything is measured.
    ASSERT_TRUE(h.StepUntil([&] {
        Player* own = LocalPlayerIn(*a.world);
        Player* seen = own ? CharacterIn(*b.world, own->Object()->Id()) : nullptr;
        return seen && seen->TeamID.Get() == Team::Blue;
    }));
    h.Step(30);  // the side's spawn teleport, out of the lobby
    // Looks along +x, then pushes the stick from 0.2 s to 1.7 s, a run of one and a half seconds.
    const ParsedScript script = ParseScript(
        "0.0 look 0 90\n"
        "0.2 axis Vertical 1\n"
        "1.7 axis Vertical 0\n");
    ASSERT_TRUE(script.ok()) << script.ErrorText();
    auto& scripted = Controls::Install(*a.world).AddSource(std::make_unique<ScriptedInput>(script.events));
    // Script times count from this origin. Setting it to the current frame makes the run begin 0.2
    // s from now, not from the start of the world.
    scripted.SetOrigin(a.world->time().frameTime);
    Player* seen = CharacterIn(*b.world, LocalPlayerIn(*a.world)->Object()->Id());
    const Vec3 start = seen->transform().position();
    // Three seconds leave 1.3 s after the stick is let go for the character to stop and for its
    // last position to reach b.
    h.Step(60 * 3);
    const Vec3 moved = seen->transform().position() - start;
    EXPECT_GT(moved.x, 5.0f) << "ran along +x, the scripted look";
    EXPECT_NEAR(moved.z, 0.0f, 0.3f);
    const Vec3 own = LocalPlayerIn(*a.world)->transform().position();
    EXPECT_LT(glm::length(Flat(own - seen->transform().position())), 0.2f) << "stopped where the owner is";
}

}  // namespace
}  // namespace hw::test
