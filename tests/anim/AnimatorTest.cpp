/*
 * Checks the animator by stepping it through known times and reading back curves, poses, events,
 * windows and root motion. The fixture builds one controller from marked clips, and each test
 * makes its animators from it or from a small controller of its own. A clip's curve gives its
 * blend weight directly, so expected values can be worked out from the fade length and the time
 * stepped. Events go to a list shared by the fixture's animators, and tests clear it between
 * phases. The window test and the last one run the animator as a component in a world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/Anim.h"
#include "platform/engine/Engine.h"

namespace hw::anim {
namespace {

// Each clip of the fixture carries a curve that is 1 in that clip and 0 in every other, so the
// blended curve reads the clip's blend weight.
std::shared_ptr<Clip> MarkedClip(const std::string& name, float length, bool loop) {
    auto c = std::make_shared<Clip>(name, length, loop);
    c->AddCurve(name, [](float) { return 1.0f; });
    // Reads back the time at which the clip is sampled, which shows wrapping and holding; the
    // tests read it on clips one second long.
    c->AddCurve("phase", [](float t) { return t; });
    return c;
}

// An event as the listener received it, with its names copied into strings of its own so that they
// outlast the callback.
struct Recorded {
    std::string name;
    std::string clip;
    float weight;
};

// A controller with a base layer of plain clips, a blend tree over "Speed" and a stance driven by
// the bool "Guard", as the character's controller is built.
class AnimatorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Silences the output only; the messages are still kept, and the test of unknown names
        // counts them.
        log.SetEchoLevel(LogLevel::Off);
        rig = std::make_shared<Rig>();
        rig->AddJoint("Root", -1, Vec3(0, 1, 0));
        rig->AddJoint("Arm", 0, Vec3(0.2f, 0, 0));
        controller = std::make_shared<AnimatorController>(rig);
        controller->AddFloat("Speed");
        controller->AddBool("Guard");
        base = controller->AddLayer("Base");

        idle = MarkedClip("Idle", 2.0f, true);
        a = MarkedClip("A", 2.0f, true);
        // A holds the root unturned and B holds it at 90 degrees, so the root's angle during a
        // fade between them shows how far the blend has gone.
        a->SetPose([](float, Pose& p) { p[0] = math::Identity(); });
        b = MarkedClip("B", 1.0f, true);
        b->SetPose([](float, Pose& p) { p[0] = math::AngleAxis(90, math::kUp); });
        c = MarkedClip("C", 1.0f, false);
        shot = MarkedClip("Shot", 1.0f, false);
        // Placed on the very last frame, where an event is easily lost when the state leaves at
        // the same moment.
        shot->AddEvent({1.0f, "End"});
        walk = MarkedClip("Walk", 1.0f, true);
        // Walk and Run have footsteps at the same times, so the blend tree fires one from each
        // clip at once.
        walk->AddEvent({0.0f, "OnFootstep"});
        walk->AddEvent({0.5f, "OnFootstep"});
        run = MarkedClip("Run", 1.0f, true);
        run->AddEvent({0.0f, "OnFootstep"});
        run->AddEvent({0.5f, "OnFootstep"});

        // Idle is added first, and it is the state a new animator is in before anything is played.
        controller->AddState(base, {"Idle", Motion::Of(idle)});
        controller->AddState(base, {"A", Motion::Of(a)});
        controller->AddState(base, {"B", Motion::Of(b)});
        controller->AddState(base, {"C", Motion::Of(c)});
        // No fade and no condition: the state leaves for Idle as soon as one full pass is done.
        Transition backToIdle{"Idle", 0.0f, true, 1.0f, {}};
        controller->AddState(base, {"Shot", Motion::Of(shot), 1.0f, {backToIdle}});
        // With the clips placed at 0 and 1, Speed is itself the weight of Run: 0.4 gives Run 0.4
        // and Walk 0.6.
        controller->AddState(base,
                             {"Move", Motion::Blend("Speed", {{0, Motion::Of(walk)}, {1, Motion::Of(run)}})});
        // Guard is entered from Walk but left for Move, so a test can tell the two transitions
        // apart by the state reached. Neither waits for an exit time.
        Transition guardOn{"Guard", 0.1f, false, 1.0f, {Condition::IfTrue("Guard")}};
        Transition guardOff{"Move", 0.1f, false, 1.0f, {Condition::IfFalse("Guard")}};
        controller->AddState(base, {"Walk", Motion::Of(walk), 1.0f, {guardOn}});
        controller->AddState(base,
                             {"Guard", Motion::Of(MarkedClip("GuardClip", 1.0f, true)), 1.0f, {guardOff}});
    }

    // The listener writes into the fixture's list, so two animators made in one test would mix
    // their events there. States a test adds to the controller go in before this call.
    std::unique_ptr<Animator> Make() {
        auto anim = std::make_unique<Animator>(controller, &log);
        anim->AddEventListener([this](const AnimationEvent& e) {
            events.push_back({std::string(e.name), std::string(e.clip), e.weight});
        });
        return anim;
    }
    // Rounds the number of steps, since 0.1 s divided by 1/60 may come out just below 6 and would
    // be cut to 5.
    static void Run(Animator& anim, float seconds, float step) {
        const int steps = static_cast<int>(std::lround(seconds / step));
        for (int i = 0; i < steps; ++i) anim.Update(step);
    }
    // The size of the root's turn away from identity, without a sign. The root is joint 0.
    static float YawOfRoot(const Animator& anim) { return math::QuatAngle(math::Identity(), anim.pose()[0]); }

    Log log;
    std::shared_ptr<Rig> rig;
    std::shared_ptr<AnimatorController> controller;
    int base = 0;
    std::shared_ptr<Clip> idle, a, b, c, shot, walk, run;
    std::vector<Recorded> events;
};

TEST_F(AnimatorFixture, CrossFadeInFixedTimeBlendsOverThoseSecondsWhateverTheFrameSteps) {
    // The first tenth of a second takes six updates, then two, then one; the weights must come out
    // the same.
    for (float step : {1.0f / 60, 0.05f, 0.1f}) {
        auto anim = Make();
        anim->Play("A");
        anim->CrossFadeInFixedTime("B", 0.2f);
        EXPECT_EQ(anim->CurrentStateInfo().name, "B") << "the current state is the destination at once";
        Run(*anim, 0.1f, step);
        EXPECT_TRUE(anim->IsInTransition());
        // 0.1 s of a 0.2 s fade is half way, which for the root is half of 90 degrees.
        EXPECT_NEAR(anim->GetCurve("B"), 0.5f, 1e-4f) << "step " << step;
        EXPECT_NEAR(anim->GetCurve("A"), 0.5f, 1e-4f);
        EXPECT_NEAR(YawOfRoot(*anim), 45.0f, 0.1f) << "the pose blends the two clips";
        Run(*anim, 0.1f, step);
        EXPECT_FALSE(anim->IsInTransition());
        EXPECT_NEAR(anim->GetCurve("B"), 1.0f, 1e-6f);
        EXPECT_NEAR(YawOfRoot(*anim), 90.0f, 0.1f);
    }
}

TEST_F(AnimatorFixture, ANewCrossFadeTakesOverFromTheBlendInProgress) {
    auto anim = Make();
    anim->Play("A");
    anim->CrossFadeInFixedTime("B", 0.2f);
    anim->Update(0.1f);  // A and B at 0.5 each
    anim->CrossFadeInFixedTime("C", 0.2f);
    anim->Update(0.1f);
    EXPECT_NEAR(anim->GetCurve("C"), 0.5f, 1e-4f);
    // The old blend is frozen at the moment C takes over and shares what C leaves: 0.5 × 0.5 =
    // 0.25 each. Had the first fade run on, A would have reached 0 by now.
    EXPECT_NEAR(anim->GetCurve("A"), 0.25f, 1e-4f);
    EXPECT_NEAR(anim->GetCurve("B"), 0.25f, 1e-4f);
    anim->Update(0.1f);
    EXPECT_NEAR(anim->GetCurve("C"), 1.0f, 1e-6f);
    EXPECT_FALSE(anim->IsInTransition());
}

TEST_F(AnimatorFixture, CrossFadeInNormalisedTimeLastsPassesOfTheCurrentState) {
    auto anim = Make();
    anim->Play("A");              // 2 s long
    anim->CrossFade("B", 0.25f);  // a quarter pass of A: 0.5 s
    anim->Update(0.25f);
    // Half of the 0.5 s fade has passed. Measured in passes of B, which is 1 s long, the fade
    // would already be over.
    EXPECT_NEAR(anim->GetCurve("B"), 0.5f, 1e-4f);
}

TEST_F(AnimatorFixture, PlayStartsAtTheGivenNormalisedTimeOrKeepsARunningState) {
    auto anim = Make();
    anim->Play("B", 0, 0.5f);
    EXPECT_NEAR(anim->CurrentStateInfo().normalizedTime, 0.5f, 1e-6f);
    anim->Update(0.25f);
    // Started at 0.5 and moved 0.25 s in a clip of one second, so the sample is at 0.75.
    EXPECT_NEAR(anim->GetCurve("phase"), 0.75f, 1e-5f);
    anim->Play("B");  // already playing: keeps its time
    EXPECT_NEAR(anim->CurrentStateInfo().normalizedTime, 0.75f, 1e-5f);
    anim->Play("A");  // another state: from the start
    EXPECT_NEAR(anim->CurrentStateInfo().normalizedTime, 0.0f, 1e-6f);
    anim->CrossFadeInFixedTime("B", 0.1f, -1, 0.25f);  // an offset in seconds of B
    // 0.25 s into a clip of one second is a normalised time of 0.25, with no update needed to see
    // it.
    EXPECT_NEAR(anim->CurrentStateInfo().normalizedTime, 0.25f, 1e-6f);
}

TEST_F(AnimatorFixture, LoopingStatesWrapAndOthersHoldTheirLastFrameThenExit) {
    auto anim = Make();
    anim->Play("B");
    anim->Update(2.25f);
    EXPECT_NEAR(anim->CurrentStateInfo().normalizedTime, 2.25f, 1e-5f) << "running time counts the passes";
    // The clip is sampled at what remains after two whole passes, while the state's own time keeps
    // counting.
    EXPECT_NEAR(anim->GetCurve("phase"), 0.25f, 1e-5f);

    anim->Play("C");
    anim->Update(1.5f);
    EXPECT_EQ(anim->CurrentStateInfo().name, "C") << "a state without transitions stays";
    EXPECT_NEAR(anim->CurrentStateInfo().normalizedTime, 1.5f, 1e-5f);
    EXPECT_NEAR(anim->GetCurve("phase"), 1.0f, 1e-6f) << "holding the last frame";

    anim->Play("Shot");
    // Stops at 0.9, short of the exit; the next update of 0.2 carries the state past 1.0.
    Run(*anim, 0.9f, 0.1f);
    EXPECT_EQ(anim->CurrentStateInfo().name, "Shot");
    anim->Update(0.2f);
    EXPECT_EQ(anim->CurrentStateInfo().name, "Idle") << "the exit time moves it on";
    // B and C have no events, so the list can only hold the one from Shot.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "End") << "an event on the last frame fires when the clip ends";
}

TEST_F(AnimatorFixture, BoolConditionsMoveBetweenStates) {
    auto anim = Make();
    anim->Play("Walk");
    anim->Update(0.1f);
    EXPECT_EQ(anim->CurrentStateInfo().name, "Walk");
    anim->SetBool("Guard", true);
    // A zero step tests the conditions without moving time. The fade has only begun, but the
    // destination already counts as the current state.
    anim->Update(0.0f);
    EXPECT_EQ(anim->CurrentStateInfo().name, "Guard");
    // Completes the 0.1 s fade into Guard before the way out is tested.
    anim->Update(0.1f);
    anim->SetBool("Guard", false);
    anim->Update(0.0f);
    EXPECT_EQ(anim->CurrentStateInfo().name, "Move");
}

TEST_F(AnimatorFixture, DampedFloatsApproachWithoutOvershootAtAnyFrameRate) {
    auto fine = Make();
    auto coarse = Make();
    std::vector<float> seen;
    for (int i = 0; i < 60; ++i) {
        fine->SetFloat("Speed", 1.0f, 0.15f, 1.0f / 60);
        seen.push_back(fine->GetFloat("Speed"));
    }
    // Half as many steps of twice the length: both animators cover one second.
    for (int i = 0; i < 30; ++i) coarse->SetFloat("Speed", 1.0f, 0.15f, 1.0f / 30);
    // The value must never fall back or pass its target on the way.
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], seen[i - 1]);
        EXPECT_LE(seen[i], 1.0f);
    }
    // Index 8 is the ninth update, 9/60 = 0.15 s, which equals the damping time given above.
    EXPECT_GT(seen[8], 0.4f) << "after about the damping time it is well on its way";
    EXPECT_LT(seen[8], 0.8f);
    EXPECT_NEAR(seen.back(), 1.0f, 0.01f);
    EXPECT_NEAR(coarse->GetFloat("Speed"), seen.back(), 0.01f) << "30 and 60 frames a second agree";

    fine->SetFloat("Speed", 0.25f);
    EXPECT_EQ(fine->GetFloat("Speed"), 0.25f) << "undamped set is immediate";
}

TEST_F(AnimatorFixture, UnknownNamesAreRefusedWithOneWarningEach) {
    auto anim = Make();
    EXPECT_FALSE(anim->Play("Nope"));
    EXPECT_FALSE(anim->CrossFadeInFixedTime("Nope", 0.1f));
    // Both refused calls leave the animator in its starting state.
    EXPECT_EQ(anim->CurrentStateInfo().name, "Idle");
    for (int i = 0; i < 3; ++i) anim->SetFloat("Sped", 1.0f);
    anim->SetBool("Speed", true);  // a float, not a bool
    // Play and the cross-fade both asked for this name, yet it is reported once.
    EXPECT_EQ(log.Count("state 'Nope' not found"), 1u);
    EXPECT_EQ(log.Count("no float parameter 'Sped'"), 1u);
    EXPECT_EQ(log.Count("no bool parameter 'Speed'"), 1u);
    // Setting a float through the bool call must leave its value alone.
    EXPECT_EQ(anim->GetFloat("Speed"), 0.0f);
}

TEST_F(AnimatorFixture, RootMotionAddsUpAcrossLoopsStepsAndFades) {
    auto path = std::make_shared<Clip>("Slide", 1.0f, true);
    // The root moves 2 m in each pass, and the start of the next pass must not pull it back.
    path->SetRootMotion([](float t) { return Vec3(0, 0, 2 * t); });
    auto still = std::make_shared<Clip>("Still", 1.0f, true);
    auto ctl = std::make_shared<AnimatorController>();
    ctl->AddLayer("Base");
    ctl->AddState(0, {"Slide", Motion::Of(path)});
    ctl->AddState(0, {"Still", Motion::Of(still)});

    // The steps range from a small part of a pass to 2.3 passes at once, so one update may have to
    // add up several loops.
    for (float big : {0.05f, 0.7f, 2.3f}) {
        Animator anim(ctl);
        Vec3 total(0), heard(0);
        anim.SetRootMotionListener([&](Vec3 d) { heard += d; });
        const int steps = static_cast<int>(std::lround(4.6f / big));
        for (int i = 0; i < steps; ++i) {
            anim.Update(big);
            total += anim.deltaPosition();
        }
        // Expected from the time actually stepped: with 0.7 the count rounds to 7, which gives 4.9
        // s and 9.8 m, not 9.2 m.
        EXPECT_NEAR(total.z, 2 * steps * big, 1e-3f) << "step " << big;
        EXPECT_NEAR(heard.z, total.z, 1e-5f) << "the listener hears every update";
    }

    Animator anim(ctl);
    anim.CrossFadeInFixedTime("Still", 0.5f);
    anim.Update(0.5f);  // the slide's weight falls from 1 to 0 while it moves 1 m; 0 at the end
    EXPECT_NEAR(anim.deltaPosition().z, 0.0f, 1e-5f) << "weights at the update's end";
    Animator half(ctl);
    half.CrossFadeInFixedTime("Still", 1.0f);
    // Half of the one-second fade, so the slide still has weight 0.5 when its 1 m is added.
    half.Update(0.5f);
    EXPECT_NEAR(half.deltaPosition().z, 0.5f, 1e-4f) << "1 m moved at weight 0.5";
}

TEST_F(AnimatorFixture, EventsFireOnceEachAtTheirTimesAlsoAcrossLoopsAndLongSteps) {
    auto hold = MarkedClip("Hold", 1.0f, false);
    hold->AddEvent({1.0f, "End"});
    controller->AddState(base, {"Hold", Motion::Of(hold)});  // no way out: it stays on its last frame
    auto anim = Make();
    anim->Play("Walk");
    // The last step lands on 1.0 but does not fire the event there. An event on the end of a step
    // belongs to the next one, otherwise it would fire twice.
    Run(*anim, 1.0f, 0.25f);  // steps that land exactly on the event times
    EXPECT_EQ(events.size(), 2u) << "0 and 0.5 of the first pass, each once";
    Run(*anim, 0.95f, 1.0f / 60);
    EXPECT_EQ(events.size(), 4u) << "1.0 and 1.5";

    events.clear();
    anim->Play("Walk", 0, 0.25f);
    // From 0.25 to 2.55 in a single update, which must fire all five footsteps on the way.
    anim->Update(2.3f);  // passes 0.5, 1.0, 1.5, 2.0, 2.5 of the state
    EXPECT_EQ(events.size(), 5u);
    anim->Update(0.0f);
    EXPECT_EQ(events.size(), 5u) << "a zero step fires nothing";

    events.clear();
    anim->Play("Hold");
    // Runs far past the end, then goes on twice more; the held last frame must not count as
    // reaching the event again.
    anim->Update(5.0f);
    anim->Update(0.5f);
    anim->Update(0.5f);
    EXPECT_EQ(events.size(), 1u) << "a clip's end event fires once however far time runs";
}

TEST_F(AnimatorFixture, EventsCarryTheFiringClipsBlendWeight) {
    auto anim = Make();
    anim->Play("Move");
    anim->SetFloat("Speed", 0.4f);
    anim->Update(0.1f);
    // Both footsteps at time 0 fire in the first update, because the state starts exactly on them.
    ASSERT_EQ(events.size(), 2u) << "both clips of the tree fire their footstep";
    for (const Recorded& e : events) {
        const float expected = e.clip == "Walk" ? 0.6f : 0.4f;  // Run below 0.5, and reported so
        EXPECT_NEAR(e.weight, expected, 1e-5f) << e.clip;
    }

    events.clear();
    // 0.4 + 0.15 = 0.55, so the footstep at 0.5 is passed during the fade. A has no events of its
    // own.
    anim->Play("Walk", 0, 0.4f);
    anim->CrossFadeInFixedTime("A", 0.4f);
    anim->Update(0.15f);  // Walk passes its 0.5 footstep while fading out
    ASSERT_EQ(events.size(), 1u);
    // The weight is taken at the end of the update: 1 - 0.375 = 0.625.
    EXPECT_NEAR(events[0].weight, 1.0f - 0.15f / 0.4f, 1e-4f);
}

TEST_F(AnimatorFixture, WindowsOpenAndCloseWithTheirClipAndSwitchBoundObjects) {
    auto block = std::make_shared<Clip>("Block", 1.0f, false);
    block->AddWindow({"BlockUpHitbox", 0.2f, 0.5f});
    auto ctl = std::make_shared<AnimatorController>();
    ctl->AddLayer("Base");
    ctl->AddState(0, {"Idle", Motion::Of(idle)});
    ctl->AddState(0, {"Block", Motion::Of(block)});

    World world;
    GameObject* model = world.CreateObject("model");
    GameObject* box = world.CreateObject("box", model);
    auto* animator = model->AddComponent<AnimatorBehaviour>(ctl);
    // Idle is playing and the window is closed, so the box must go inactive here, before any frame
    // has run.
    animator->BindWindow("BlockUpHitbox", box);
    std::vector<std::pair<std::string, bool>> changes;
    animator->animator().AddWindowListener([&](std::string_view w, bool on) { changes.emplace_back(w, on); });
    EXPECT_FALSE(box->activeSelf()) << "binding applies the window's state at once";

    animator->animator().Play("Block");
    std::vector<bool> seen;
    for (int f = 0; f < 48; ++f) {  // 0.8 s of frames
        world.Frame(1.0f / 60);
        // Entry f is read after f + 1 frames. The checks below avoid entries 11 and 29, which fall
        // on the window's edges at 0.2 s and 0.5 s.
        seen.push_back(animator->animator().IsWindowActive("BlockUpHitbox"));
        EXPECT_EQ(box->activeSelf(), seen.back());
    }
    EXPECT_FALSE(seen[10]);  // 0.18 s
    EXPECT_TRUE(seen[12]);   // 0.22 s
    EXPECT_TRUE(seen[28]);   // 0.48 s
    EXPECT_FALSE(seen[30]);  // 0.52 s
    // The listener hears only the changes, not the state in each frame.
    EXPECT_EQ(changes,
              (std::vector<std::pair<std::string, bool>>{{"BlockUpHitbox", true}, {"BlockUpHitbox", false}}));

    // Starts inside the window, so the box is on when the fade to Idle begins.
    animator->animator().Play("Block", 0, 0.3f);
    world.Frame(1.0f / 60);
    animator->animator().CrossFadeInFixedTime("Idle", 0.1f);
    world.Frame(1.0f / 60);
    EXPECT_TRUE(box->activeSelf()) << "a fading clip keeps its window while it still shows";
    // Seven frames in all complete the 0.1 s fade. Block would be at about 0.43 s, still inside
    // its window, so it is the fade that turns the box off.
    for (int f = 0; f < 6; ++f) world.Frame(1.0f / 60);
    EXPECT_FALSE(box->activeSelf()) << "gone once faded out";
}

TEST_F(AnimatorFixture, OverrideLayersBlendByWeightAndMask) {
    // The mask has one weight per joint in the rig's order: 0 for Root, 1 for Arm.
    controller->AddLayer("Arms", 0.5f, {0.0f, 1.0f});  // the arm only
    auto wave = MarkedClip("Wave", 1.0f, true);
    wave->SetPose([](float, Pose& p) {
        p[0] = math::AngleAxis(90, math::kUp);
        p[1] = math::AngleAxis(90, math::kForward);
    });
    wave->AddEvent({0.0f, "Wave"});
    const int arms = controller->FindLayer("Arms");
    controller->AddState(arms, {"Wave", Motion::Of(wave)});
    auto anim = Make();
    anim->Play("A");
    anim->Update(0.1f);
    // A sets only the root, so the arm's 45 degrees come from the upper layer alone: half of 90.
    EXPECT_NEAR(math::QuatAngle(math::Identity(), anim->pose()[1]), 45.0f, 0.1f)
        << "half the layer on the arm";
    EXPECT_NEAR(YawOfRoot(*anim), 0.0f, 0.01f) << "the mask keeps the root to the base layer";
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].weight, 0.5f, 1e-6f) << "a layer's events carry its weight";
    anim->SetLayerWeight(arms, 0.0f);
    // No update lies between the new weight and this read, so the pose must follow the weight at
    // once.
    EXPECT_NEAR(math::QuatAngle(math::Identity(), anim->pose()[1]), 0.0f, 0.01f);
}

TEST_F(AnimatorFixture, BehaviourHandsRootMotionToItsHandlerInWorldSpaceOrMovesItself) {
    auto path = std::make_shared<Clip>("Slide", 1.0f, true);
    path->SetRootMotion([](float t) { return Vec3(0, 0, t); });
    auto ctl = std::make_shared<AnimatorController>();
    ctl->AddLayer("Base");
    ctl->AddState(0, {"Slide", Motion::Of(path)});

    World world;
    GameObject* model = world.CreateObject("model");
    // The clip moves along its own +z, which this turn makes +x in the world; motion passed on
    // unturned would show up in z.
    model->transform().SetRotation(math::FromEuler(0, 90, 0));  // facing +x
    auto* animator = model->AddComponent<AnimatorBehaviour>(ctl);
    Vec3 handled(0);
    animator->SetRootMotionHandler([&](Vec3 d) { handled += d; });
    for (int f = 0; f < 30; ++f) world.Frame(1.0f / 60);
    // 30 frames are 0.5 s at 1 m a second.
    EXPECT_NEAR(handled.x, 0.5f, 1e-3f);
    EXPECT_NEAR(handled.z, 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(model->transform().position()), 0.0f, 1e-6f)
        << "the handler takes the motion over";

    // The second half second must move the object itself. It has stayed at the origin until now,
    // so its position is this distance alone.
    animator->ClearRootMotionHandler();
    animator->applyRootMotion = true;
    for (int f = 0; f < 30; ++f) world.Frame(1.0f / 60);
    EXPECT_NEAR(model->transform().position().x, 0.5f, 1e-3f);
}

}  // namespace
}  // namespace hw::anim
