// A human character's per-frame sampling of the controls into its input record.
#include <gtest/gtest.h>

#include "platform/Services.h"
#include "platform/input/Input.h"
#include "player/Player.h"
#include "player/PlayerInput.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

// A device whose state the test sets frame by frame.
class HandSource : public InputSource {
public:
    // Stays in force until replaced, so a test that sets it once keeps those controls held through
    // every later step.
    InputFrame next;
    // Keys and buttons are merged and look is summed onto what the frame already carries, while
    // move replaces it.
    void Sample(const InputContext&, InputFrame& frame) override {
        frame.keys |= next.keys;
        frame.buttons |= next.buttons;
        frame.move = next.move;
        frame.look += next.look;
    }
};

class Sampling : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Start());
        game.Step(3);
        ASSERT_NE(game.local(), nullptr);
        in = game.local()->GetComponent<PlayerInput>();
        ASSERT_NE(in, nullptr);
        controls = &Controls::Install(*game.world);
        // The controls take ownership of the source; hand is only a borrowed pointer for changing
        // its state later.
        hand = &controls->AddSource(std::make_unique<HandSource>());
        Fresh();
    }
    // Clears the record and the hold and release timers, so no hold, click or look angle from an
    // earlier row counts in the next one. The look starts from zero pitch and yaw again.
    void Fresh() {
        in->_input = GameplayInput{};
        in->qholdTimer = in->eholdTimer = in->spaceholdTimer = in->xholdTimer = 0;
        in->rclickUptimer = in->tackupUpTimer = 0;
    }
    // One frame of sampling with no tick in between.
    void Frame(InputFrame f) {
        // The order matters: the source must have its state before the controls gather it, and the
        // gathering must come before the character reads it. As no tick consumes the record,
        // successive calls accumulate in it.
        hand->next = f;
        controls->OnInput();
        in->Update();
    }
    SoloGame game;
    PlayerInput* in = nullptr;
    Controls* controls = nullptr;
    HandSource* hand = nullptr;
};

// The rows pin how held keys mask each other. E beside Q leaves only E, yet adding X brings all
// three back; Jump drops X but leaves Q and E alone.
TEST_F(Sampling, HoldKeyCombinations) {
    struct Row {
        bool q, e, x, jump;
        bool wantQ, wantE, wantX, wantSpace;
    } rows[] = {
        {true, false, false, false, true, false, false, false},
        {true, true, false, false, false, true, false, false},
        {true, true, true, false, true, true, true, false},
        {false, false, true, true, false, false, false, true},
        {true, false, false, true, true, false, false, true},
        {false, true, true, true, false, true, false, true},
    };
    for (const Row& r : rows) {
        Fresh();
        // An empty frame lets go of the previous row's keys before this row's are pressed.
        Frame({});
        InputFrame f;
        if (r.q) f.HoldKey(Key::Q);
        if (r.e) f.HoldKey(Key::E);
        if (r.x) f.HoldKey(Key::X);
        if (r.jump) f.HoldButton(InputButton::Jump);
        Frame(f);
        const GameplayInput g = in->CurrentInput();
        SCOPED_TRACE(::testing::Message() << r.q << r.e << r.x << r.jump);
        EXPECT_EQ(g.QHold, r.wantQ);
        EXPECT_EQ(g.EHold, r.wantE);
        EXPECT_EQ(g.XHold, r.wantX);
        EXPECT_EQ(g.SpaceHold, r.wantSpace);
    }
}

// Three frames pass before any tick: pressed, released, pressed again. The release seen in the
// second frame must survive the third, or the tick would miss it.
TEST_F(Sampling, ClickReleasedAndPressedBetweenTicksKeepsBoth) {
    InputFrame held;
    held.HoldKey(Key::Mouse0);
    Frame(held);
    Frame({});
    Frame(held);
    const GameplayInput g = in->CurrentInput();
    EXPECT_TRUE(g.LeftClick);
    EXPECT_TRUE(g.LeftClickUp);
    // Once a tick has used the record, the release flag must go, or the same release would count
    // again.
    in->ResetInput();
    EXPECT_FALSE(in->CurrentInput().LeftClickUp);
}

TEST_F(Sampling, LookNeedsASensitivityAndClampsPitchOnly) {
    in->sensX = in->sensY = 0.0f;  // the options screen's first start stores 3 for both
    InputFrame f;
    f.AddLook(Vec2(100.0f, 100.0f));
    Frame(f);
    EXPECT_EQ(in->CurrentInput().LookRotation, Vec2(0.0f));

    // Five frames of 100 at sensitivity 1 add up to a yaw of 500, which is not wrapped at 360.
    // Pitch goes negative when looking up and stops at -30, while the delta still holds one
    // frame's unclamped -100.
    in->sensX = 1.0f;
    in->sensY = 1.0f;
    for (int i = 0; i < 5; ++i) Frame(f);
    const GameplayInput g = in->CurrentInput();
    EXPECT_FLOAT_EQ(g.LookRotation.x, -30.0f);
    EXPECT_FLOAT_EQ(g.LookRotation.y, 500.0f);
    EXPECT_FLOAT_EQ(g.LookRotationDelta.x, -100.0f);
}

// The diagonal (1, 1) has length 1.414, so each part becomes 0.7071 and diagonal running gains no
// speed. No input at all must give zero, not a division by a zero length.
TEST_F(Sampling, MoveDirectionIsUnitOrZero) {
    InputFrame f;
    f.AddMove(Vec2(1.0f, 1.0f));
    Frame(f);
    const Vec2 m = in->CurrentInput().MoveDirection;
    EXPECT_NEAR(m.x, 0.7071f, 1e-3f);
    EXPECT_NEAR(m.y, 0.7071f, 1e-3f);
    Frame({});
    EXPECT_EQ(in->CurrentInput().MoveDirection, Vec2(0.0f));
}

TEST_F(Sampling, HeldForwardStickRunsTheCharacterAlongTheLookYaw) {
    game.StepSeconds(2.0);  // the kick-off teleport settles first
    // Taken after the settling time, so that the teleport's jump is not counted as running.
    const Vec3 start = game.local()->transform().position();
    const float yaw = in->CurrentInput().LookRotation.y;
    // Yaw 0 looks along +z, so turning +z and +x by the yaw gives the character's own forward and
    // right.
    const Vec3 forward = math::AngleAxis(yaw, Vec3(0, 1, 0)) * Vec3(0, 0, 1);
    const Vec3 right = math::AngleAxis(yaw, Vec3(0, 1, 0)) * Vec3(1, 0, 0);
    InputFrame f;
    f.HoldKey(Key::W);
    hand->next = f;
    game.StepSeconds(2.0);
    const Vec3 moved = game.local()->transform().position() - start;
    // Splitting the movement along the two axes shows both that he ran and that he did not drift:
    // over 3 units forward, under half a unit sideways.
    EXPECT_GT(glm::dot(moved, forward), 3.0f);
    EXPECT_NEAR(glm::dot(moved, right), 0.0f, 0.5f);
}

// A teleport's look and the autopilot's aim: pitch (up negative, held within 30) and yaw (0 along
// +z, 90 along +x, in (-180, 180]) of the way from the character to a point.
TEST_F(Sampling, LookingAtAPointGivesItsPitchAndYaw) {
    // The offsets in the table are added to this position. For (5, -1, 5) the flat distance is
    // 7.071, so the pitch is atan(1 / 7.071) = 8.0495 degrees, positive because the point lies
    // below.
    const Vec3 at = game.local()->transform().position();
    const struct {
        const char* what;
        Vec3 offset;
        Vec2 look;
    } rows[] = {
        {"straight ahead", Vec3(0, 0, 4), Vec2(0, 0)},
        {"to the right", Vec3(3, 0, 0), Vec2(0, 90)},
        {"to the left", Vec3(-3, 0, 0), Vec2(0, -90)},
        {"behind: a half turn is +180", Vec3(0, 0, -2), Vec2(0, 180)},
        {"a little below, ahead and to the right", Vec3(5, -1, 5), Vec2(8.0495f, 45)},
        {"high above: the pitch is held at 30", Vec3(0, 10, 1), Vec2(-30, 0)},
        {"straight down: no yaw to read", Vec3(0, -3, 0), Vec2(30, 0)},
        {"the character's own spot", Vec3(0), Vec2(0, 0)},
    };
    for (const auto& r : rows) {
        // A starting look that matches no row, so a call that left either angle untouched would
        // fail. It also shows that a point with no readable yaw gives 0, not the old 222.
        in->_input.LookRotation = Vec2(11.0f, 222.0f);
        in->SetLookAt(at + r.offset);
        EXPECT_NEAR(in->_input.LookRotation.x, r.look.x, 1e-3f) << r.what;
        EXPECT_NEAR(in->_input.LookRotation.y, r.look.y, 1e-3f) << r.what;
    }
}

}  // namespace
}  // namespace hw::test
