/*
 * Checks the character's clip table against the controller, events and poses built from it. The
 * CharacterAnimator tests drive one Animator in fixed 1/60 s frames: a state is cross-faded to,
 * frames are stepped, and a listener records the clip events with the time since that state began.
 * The CharacterPoses tests work without an animator, on the bare rig or on one clip sampled at a
 * chosen time, and compare joint positions. The expected delays, box windows and joint heights are
 * written here as numbers, so a timing change in the table has to agree with them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/anim/Anim.h"
#include "platform/engine/Log.h"
#include "player/HandAnchor.h"
#include "scene/ClipTable.h"

namespace hw {
namespace {

using anim::Animator;
using anim::Humanoid;
using anim::Index;
namespace ca = character_anim;

constexpr float kFrame = 1.0f / 60;

// Every state the character's code plays (its own actions, the skill moves, the replay's names).
// clang-format off
const char* const kPlayedStates[] = {
    "NormalMovement", "TackleStance", "CatchL", "CatchR", "SpinL", "SpinR", "BackDribbleL", "BackDribbleR",
    "CrossL", "CrossR", "Shoot", "Shot_Dunk", "ShotFloat", "PassNormal", "PassOverhead", "PassDown",
    "BlockL", "BlockR", "BlockCatch", "JumpCatch", "BlockUp", "Tackle", "FallDown",
    "AS_BackPassToLeft", "AS_BackPassToRight", "Skill_TechNutmeg", "Armature_BackDribble", "AS_Dash",
    "AS_Dash2", "AS_JumpBlock", "AS_DunkIn", "AS_Shot_Fake", "AS_Shot_FadeAway", "AS_Shot_PumpFake",
    "AS_Shot_Roll", "AS_Shot_Hook", "BicycleEnd", "Skill_PerfectPass", "OneTwo_Right", "OneTwo_Left",
    "OneTwo_Right_E", "OneTwo_Left_E"};
// clang-format on

// The calls the character's event handlers answer to.
// clang-format off
const std::set<std::string> kHandlers = {
    "OnFootstep", "OnLand", "KickWoosh", "Jump", "DragWoosh", "DragDash", "Slide", "PowerShot", "Steal",
    "Direct", "BallBounceFunc", "CelebrateEvent", "MysticWooshLongFunc", "AirSliceShortFunc", "FearFunc",
    "DarkWooshFunc", "LightFlareCastFunc"};
// clang-format on

const std::set<std::string> kBoxes = {ca::kBlockMiddleHitbox, ca::kBlockUpHitbox, ca::kJumpTackleBox,
                                      ca::kDunkHitbox};

// gtest constructs a new fixture for each test, so parameters, events and elapsed never carry over
// from one test to the next. Within a test they do.
class CharacterAnimator : public ::testing::Test {
protected:
    CharacterAnimator() : controller(BuildCharacterController()), anim(controller, &log) {
        // Only the echo is silenced; messages are still recorded, and the state test counts them.
        log.SetEchoLevel(LogLevel::Off);
        // Name and state are copied into strings of their own, so a record stays valid after the
        // callback returns. The time comes from elapsed, which the fixture keeps, not from the
        // event.
        anim.AddEventListener([this](const anim::AnimationEvent& e) {
            events.push_back({std::string(e.name), std::string(e.state), e.weight, elapsed});
        });
    }
    // Plays the way the character does: a cross-fade in fixed time.
    void PlayAnimation(const char* state, float transition = 0.1f) {
        // On failure ASSERT_TRUE returns from this helper only, so the calling test runs on with
        // elapsed not reset. On success the clock restarts but events keeps its old entries; a
        // test that wants only the new state's events must clear them first.
        ASSERT_TRUE(anim.CrossFadeInFixedTime(state, transition)) << state;
        elapsed = 0;
    }
    // The clock moves before Update, so an event is stamped with the end of the frame that fires
    // it. One placed at 0.36 s falls in frame 22 and is recorded at about 0.367 s, which is why
    // the time checks allow a frame of slack.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            elapsed += kFrame;
            anim.Update(kFrame);
        }
    }
    struct Heard {
        std::string name, state;
        float weight, at;
    };

    // Declaration order matters here: members are constructed from top to bottom, and anim is
    // built from the controller and the address of log, so both must stand above it.
    Log log;
    std::shared_ptr<const anim::AnimatorController> controller;
    Animator anim;
    std::vector<Heard> events;
    float elapsed = 0;
};

TEST_F(CharacterAnimator, EveryStateTheGamePlaysExistsWithALength) {
    EXPECT_TRUE(controller->Validate().empty());
    std::vector<std::string> names(std::begin(kPlayedStates), std::end(kPlayedStates));
    // Celebrations are taken from the table's own list, so a new one is covered without touching
    // kPlayedStates.
    for (const std::string& c : CelebrationNames()) names.push_back(c);
    EXPECT_GE(CelebrationNames().size(), 3u) << "a profile starts with three celebrations chosen";
    for (const std::string& name : names) {
        ASSERT_TRUE(anim.CrossFadeInFixedTime(name, 0.1f)) << name;
        // Read straight after the cross-fade with no Update between: the target state must count
        // as the current one from the start of the fade.
        EXPECT_EQ(anim.CurrentStateInfo().name, name);
        EXPECT_GT(anim.CurrentStateInfo().length, 0.0f) << name;
    }
    // A state that plays but leaves a message in the log on the way fails here.
    EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(CharacterAnimator, TableRowsCallKnownHandlersAndSwitchKnownBoxes) {
    std::set<std::string> seen;
    for (const ClipRow& row : CharacterClipTable()) {
        // insert returns false in second when the name is already in the set, which catches two
        // rows sharing a name that FindClipRow could not tell apart.
        EXPECT_TRUE(seen.insert(row.name).second) << "duplicate " << row.name;
        EXPECT_GT(row.length, 0.0f) << row.name;
        // The beat may fall exactly on the clip's end but not after it.
        EXPECT_LE(row.beat, row.length) << row.name;
        for (const ClipEventRow& e : row.events)
            EXPECT_TRUE(kHandlers.count(e.name)) << row.name << ": " << e.name;
        for (const ClipWindowRow& w : row.windows)
            EXPECT_TRUE(kBoxes.count(w.box)) << row.name << ": " << w.box;
    }
}

// The game waits a fixed delay before the ball leaves the hand; the clip's beat and its throw
// sound must land on it.
TEST_F(CharacterAnimator, ReleaseSoundsLandOnTheGamesReleaseDelays) {
    // Delays in seconds. In 11 / 30.f and 1 / 3.f the float divisor matters: with two integers the
    // division would give 0.
    const std::pair<const char*, float> releases[] = {{"Shoot", 0.36f},
                                                      {"Shot_Dunk", 0.42307696f},
                                                      {"ShotFloat", 0.3f},
                                                      {"AS_Shot_FadeAway", 0.5f},
                                                      {"AS_Shot_PumpFake", 0.4f},
                                                      {"AS_Shot_Roll", 0.3f},
                                                      {"AS_Shot_Hook", 11 / 30.f},
                                                      {"AS_DunkIn", 1 / 3.f},
                                                      {"PassNormal", 0.17f},
                                                      {"PassDown", 0.17f},
                                                      {"PassOverhead", 0.33f},
                                                      {"AS_BackPassToLeft", 0.1f},
                                                      {"AS_BackPassToRight", 0.1f}};
    for (auto [state, delay] : releases) {
        const ClipRow* row = FindClipRow(state);
        // Must stop the test, not just record a failure, because row is dereferenced on the next
        // line.
        ASSERT_NE(row, nullptr) << state;
        EXPECT_NEAR(row->beat, delay, 1e-5f) << state;
        // The listener appends for the whole test, so without this the search below would also go
        // through the events of the states played before.
        events.clear();
        PlayAnimation(state);
        // Rounds the delay up to whole frames and adds one for events that sit on a frame
        // boundary. For 0.36 s that is 21.6, rounded to 22, plus 1: 23 frames.
        Frames(static_cast<int>(std::ceil(delay / kFrame)) + 1);
        // Finds the first throw sound of this state. The state has to match as well as the name,
        // because several states share the same sound names.
        auto throwSound = std::find_if(events.begin(), events.end(), [&](const Heard& h) {
            return h.state == state && (h.name == "KickWoosh" || h.name == "PowerShot" || h.name == "Direct");
        });
        ASSERT_NE(throwSound, events.end()) << state;
        EXPECT_NEAR(throwSound->at, delay, kFrame + 1e-4f) << state;
        // The tightest cases are the back passes: their release at 0.1 s meets the end of the
        // default 0.1 s fade. One frame short of that end a linear fade would stand near 0.83,
        // still above the bound.
        EXPECT_GE(throwSound->weight, 0.5f) << state << " sounds at full weight once its fade is done";
    }
}

TEST_F(CharacterAnimator, StanceKeepsTheMiddleBoxOpenAndSideBlocksOpenTheHighBox) {
    // The flag is what holds the stance: clearing it further down, with no other state played,
    // must lead back to normal movement.
    anim.SetBool(ca::kTackleStanceOn, true);
    PlayAnimation("TackleStance");
    // 12 frames are 0.2 s, twice the default fade, so the windows are read with the stance fully
    // in.
    Frames(12);
    EXPECT_TRUE(anim.IsWindowActive(ca::kBlockMiddleHitbox));
    EXPECT_FALSE(anim.IsWindowActive(ca::kBlockUpHitbox))
        << "standing next to a holder must not swat his ball";

    PlayAnimation("BlockR");
    bool highOpened = false;
    for (int f = 0; f < 24; ++f) {  // 0.4 s of the side dash
        Frames(1);
        // Latches: the high box has to open at some point in the dash, while the middle box is
        // checked on every frame and may not drop out even during the fade from the stance.
        highOpened |= anim.IsWindowActive(ca::kBlockUpHitbox);
        EXPECT_TRUE(anim.IsWindowActive(ca::kBlockMiddleHitbox));
    }
    EXPECT_TRUE(highOpened);
    // Brings the dash to 54 frames, 0.9 s. No state is played here, so the return to the stance
    // has to come from the controller itself.
    Frames(30);
    EXPECT_EQ(anim.CurrentStateInfo().name, ca::kTackleStance) << "the dash ends back in the stance";
    EXPECT_FALSE(anim.IsWindowActive(ca::kBlockUpHitbox));

    anim.SetBool(ca::kTackleStanceOn, false);
    Frames(20);
    EXPECT_EQ(anim.CurrentStateInfo().name, ca::kNormalMovement);
    EXPECT_TRUE(anim.activeWindows().empty());
}

TEST_F(CharacterAnimator, SkillMovesOpenTheirBoxesInTime) {
    // The dunk-in must be able to catch before its slam at 1/3 s; the jump tackle blocks while the
    // move holds the character (0.5 s).
    const struct {
        const char* state;
        const char* box;
        float mustOpenBy, mustCloseBy;
    } cases[] = {{"AS_DunkIn", ca::kDunkHitbox, 1 / 3.f, 0.5f},
                 {"AS_JumpBlock", ca::kJumpTackleBox, 0.5f, 0.7f}};
    // Both cases run on the same animator one after the other; PlayAnimation restarts elapsed, so
    // the times count from each move's own start.
    for (const auto& c : cases) {
        PlayAnimation(c.state);
        // -1 means not seen yet. A box that never opens fails the first check below, and one that
        // opens but never closes within the 60 frames leaves closed at -1 and fails the comparison
        // with opened.
        float opened = -1, closed = -1;
        for (int f = 0; f < 60; ++f) {
            Frames(1);
            const bool on = anim.IsWindowActive(c.box);
            if (on && opened < 0) opened = elapsed;
            // Records the first frame with the box shut again, so the time can be up to a frame
            // later than the window's real end. A second opening would not be noticed.
            if (!on && opened >= 0 && closed < 0) closed = elapsed;
        }
        EXPECT_GE(opened, 0.0f) << c.state;
        EXPECT_LT(opened, c.mustOpenBy) << c.state;
        EXPECT_GT(closed, opened) << c.state;
        EXPECT_LE(closed, c.mustCloseBy) << c.state;
    }
}

TEST_F(CharacterAnimator, LocomotionFollowsSpeedAndTheBallHand) {
    anim.SetFloat(ca::kSpeed, 1.0f);
    // 90 frames are 1.5 s. With steps 0.32 s apart, the fifth comes 1.28 s after the first, so the
    // first must be heard within about 0.22 s.
    Frames(90);
    std::vector<float> steps;
    for (const Heard& h : events)
        if (h.name == "OnFootstep") steps.push_back(h.at);
    ASSERT_GE(steps.size(), 5u);
    // 0.32 s is 19.2 frames, so recorded gaps come out as 19 or 20 frames, 0.317 or 0.333 s; the
    // tolerance of one frame covers both.
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_NEAR(steps[i] - steps[i - 1], 0.32f, kFrame + 1e-4f);

    events.clear();
    anim.SetFloat(ca::kTransition, -1.0f);  // ball in the left hand
    anim.SetFloat(ca::kSpeed, 0.0f);
    Frames(40);
    // Has to stop the test when nothing was heard, since back() on an empty vector is undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "BallBounceFunc");
    EXPECT_GT(anim.GetCurve(ca::kBallDropCurve, -1), -1) << "the dribble carries the ball's drop";
}

// Where nothing draws, the ball's anchor is placed from the chains to the hands alone: they must
// land exactly where the whole body's pose puts them, in blends, cross-fades and whole-body moves.
TEST_F(CharacterAnimator, HandChainsLandWhereTheWholeBodyPutsThem) {
    struct Case {
        const char* state;  // played first, or nullptr to stay in the movement blend
        float speed, ballHand;
        int frames;
        const char* fadeTo;  // then cross-faded to, caught mid-fade
    };
    // The cases share one animator and run in order. The two without a state stand first, while no
    // other state has been played yet, so they really start in the movement blend.
    const Case cases[] = {
        {nullptr, 0.6f, 1.0f, 25, nullptr},         // running dribble, blended with the jog
        {nullptr, 1.0f, -0.4f, 40, "SpinR"},        // both hands' dribbles, then into a spin
        {"Shoot", 0.0f, 1.0f, 30, nullptr},         // in the air
        {"FallDown", 0.0f, 0.0f, 50, nullptr},      // hands and back on the floor
        {"Dance", 0.0f, 0.0f, 100, "Backflip"},     // root motion, upside down
        {ca::kTackleStance, 0.5f, 0.0f, 12, "BlockL"},
    };
    const std::vector<int> chain = anim.rig()->ChainsTo({Index(Humanoid::HandL), Index(Humanoid::HandR)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state ? c.state : "NormalMovement");
        anim.SetFloat(ca::kSpeed, c.speed);
        anim.SetFloat(ca::kTransition, c.ballHand);
        if (c.state) PlayAnimation(c.state);
        Frames(c.frames);
        if (c.fadeTo) {
            PlayAnimation(c.fadeTo);
            // 3 frames are 0.05 s, halfway through the default 0.1 s fade, so both states still
            // contribute to the pose.
            Frames(3);
            ASSERT_TRUE(anim.IsInTransition());
        }
        std::vector<anim::JointTransform> part, whole;
        // This call must stay ahead of the full one. After the whole pose has been evaluated the
        // chain is read from it, and the comparison would no longer exercise the separate chain
        // blend.
        anim.ModelSpace(part, chain);  // the pose is not evaluated yet: only the chain blends
        anim.ModelSpace(whole);
        ASSERT_EQ(part.size(), whole.size());
        for (int j : chain) {
            // Compared for exact equality, not nearness: the chain must go through the same
            // arithmetic as the whole body. Only the chain's joints are compared, although both
            // vectors have the same size.
            EXPECT_EQ(part[std::size_t(j)].position, whole[std::size_t(j)].position) << "joint " << j;
            EXPECT_EQ(part[std::size_t(j)].rotation, whole[std::size_t(j)].rotation) << "joint " << j;
        }
        // Covers the left hand, the middle, a point between and the right hand. BallInHands gets
        // the partial result here, so it may depend only on joints in the two chains.
        for (float hand : {-1.0f, 0.0f, 0.5f, 1.0f})
            EXPECT_EQ(HandAnchor::BallInHands(part, hand), HandAnchor::BallInHands(whole, hand)) << hand;
        std::vector<anim::JointTransform> again;
        anim.ModelSpace(again, chain);  // now read from the evaluated pose
        EXPECT_EQ(again[std::size_t(Index(Humanoid::HandL))].position, whole[std::size_t(Index(Humanoid::HandL))].position);
    }
}

TEST(CharacterPoses, HandChainsListEveryAncestorInRigOrder) {
    const auto rig = anim::MakeHumanoidRig();
    // The hands are passed right first, yet the result follows the rig, left arm first. Hips,
    // spine and chest are shared by both arms and appear once, and 99 adds nothing.
    const std::vector<int> chain = rig->ChainsTo({Index(Humanoid::HandR), Index(Humanoid::HandL), 99});
    const std::vector<int> expected = {Index(Humanoid::Hips),      Index(Humanoid::Spine),     Index(Humanoid::Chest),
                                       Index(Humanoid::ShoulderL), Index(Humanoid::UpperArmL), Index(Humanoid::LowerArmL),
                                       Index(Humanoid::HandL),     Index(Humanoid::ShoulderR), Index(Humanoid::UpperArmR),
                                       Index(Humanoid::LowerArmR), Index(Humanoid::HandR)};
    EXPECT_EQ(chain, expected);
}

// --- poses ---------------------------------------------------------------------------------------

struct Sampled {
    std::vector<anim::JointTransform> xf;
    Vec3 travelled;  // root motion since the clip start
    // The index is not checked, so xf must already hold an entry for every joint.
    Vec3 at(Humanoid j) const { return xf[static_cast<std::size_t>(Index(j))].position; }
    // The lower of the two foot joints, so a bound on it from below means that both feet are off
    // the floor.
    float lowestFoot() const { return std::min(at(Humanoid::FootL).y, at(Humanoid::FootR).y); }
};

Sampled Sample(const char* name, float seconds) {
    static const auto rig = anim::MakeHumanoidRig();
    const ClipRow* row = FindClipRow(name);
    // EXPECT and an early return instead of ASSERT, because ASSERT only compiles in functions that
    // return void.
    EXPECT_NE(row, nullptr) << name;
    if (!row) return {};
    auto clip = BuildCharacterClip(*row, rig);
    // Clips are sampled by fraction of their length: 0.3 s into a 1.2 s clip gives t = 0.25.
    const double t = seconds / row->length;
    anim::Pose pose;
    pose.Reset(rig->jointCount());
    clip->SamplePose(t, pose);
    Sampled s;
    rig->ModelSpace(pose, s.xf);
    s.travelled = clip->RootDisplacement(0.0, t);
    return s;
}

// Also pins the axes that the pose checks below rely on: x grows to the character's right and y
// upwards.
TEST(CharacterPoses, HumanoidRigJointsFollowTheirNames) {
    auto rig = anim::MakeHumanoidRig();
    ASSERT_EQ(rig->jointCount(), anim::kHumanoidJointCount);
    EXPECT_EQ(rig->FindJoint("HandR"), Index(Humanoid::HandR));
    EXPECT_EQ(rig->FindJoint("FootL"), Index(Humanoid::FootL));
    EXPECT_EQ(rig->FindJoint("Head"), Index(Humanoid::Head));
    std::vector<anim::JointTransform> xf;
    rig->ModelSpace(rig->RestPose(), xf);
    EXPECT_GT(xf[Index(Humanoid::HandR)].position.x, 0.1f) << "right is +x";
    EXPECT_NEAR(xf[Index(Humanoid::Hips)].position.y, anim::humanoid::kHipHeight, 1e-6f);
}

TEST(CharacterPoses, ReadAsWhatTheyAre) {
    const struct {
        // Names a row of the clip table, not a controller state, so clips that are only blended
        // into a state can be sampled on their own.
        const char* clip;
        float seconds;
        const char* what;
        std::function<bool(const Sampled&)> holds;
    } cases[] = {
        {"Run", 0.0f, "the right foot lands in front",
         [](const Sampled& s) { return s.at(Humanoid::FootR).z > s.at(Humanoid::FootL).z + 0.3f; }},
        {"Run", 0.32f, "then the left",
         [](const Sampled& s) { return s.at(Humanoid::FootL).z > s.at(Humanoid::FootR).z + 0.3f; }},
        {"Run", 0.0f, "the arm opposite the leading leg swings forward",
         [](const Sampled& s) { return s.at(Humanoid::HandL).z > s.at(Humanoid::HandR).z + 0.2f; }},
        {"DribbleIdleR", 0.1f, "the ball hand works low in front",
         [](const Sampled& s) { return s.at(Humanoid::HandR).y < 0.95f && s.at(Humanoid::HandR).z > 0.15f; }},
        {"Shoot", 0.36f, "released in the air, the arm extended over the head",
         [](const Sampled& s) {
             return s.lowestFoot() > 0.3f && s.at(Humanoid::HandR).y > s.at(Humanoid::Head).y + 0.3f;
         }},
        {"Shot_Dunk", 0.36f, "high in the air to dunk",
         [](const Sampled& s) { return s.lowestFoot() > 0.6f; }},
        {"BlockR", 0.2f, "both hands high",
         [](const Sampled& s) {
             // The smaller height is tested, so both hands must be up; one raised arm is not
             // enough.
             return std::min(s.at(Humanoid::HandL).y, s.at(Humanoid::HandR).y) >
                    s.at(Humanoid::Head).y + 0.2f;
         }},
        {"BlockR", 0.2f, "leading with the right foot",
         [](const Sampled& s) { return s.at(Humanoid::FootR).x - s.at(Humanoid::Hips).x > 0.3f; }},
        {"BlockL", 0.2f, "the other way",
         [](const Sampled& s) { return s.at(Humanoid::Hips).x - s.at(Humanoid::FootL).x > 0.3f; }},
        {"SpinR", 0.18f, "a quarter turn to the right",
         [](const Sampled& s) { return s.at(Humanoid::UpperLegR).z < s.at(Humanoid::UpperLegL).z - 0.1f; }},
        {"SpinL", 0.18f, "a quarter turn to the left",
         [](const Sampled& s) { return s.at(Humanoid::UpperLegL).z < s.at(Humanoid::UpperLegR).z - 0.1f; }},
        {"Tackle", 0.2f, "lunging, the right hand reaching ahead",
         [](const Sampled& s) {
             return s.at(Humanoid::HandR).z > 0.7f && s.at(Humanoid::Chest).z > s.at(Humanoid::Hips).z;
         }},
        {"FallDown", 0.6f, "down on the floor",
         [](const Sampled& s) { return s.at(Humanoid::Hips).y < 0.45f; }},
        {"Backflip", 0.95f, "upside down, high in the air",
         [](const Sampled& s) {
             return s.at(Humanoid::Head).y < s.at(Humanoid::Hips).y && s.at(Humanoid::Hips).y > 1.0f;
         }},
        {"Knee Slide", 2.0f, "on the knees",
         [](const Sampled& s) {
             // The larger height is tested here, so both lower-leg joints must be near the floor.
             return std::max(s.at(Humanoid::LowerLegL).y, s.at(Humanoid::LowerLegR).y) < 0.12f;
         }},
        {"Knee Slide", 3.8f, "having slid well forward",
         [](const Sampled& s) { return s.travelled.z > 3.5f; }},
        {"Airplane", 1.8f, "wings out, across the circle",
         [](const Sampled& s) {
             // travelled is the straight displacement from the start, not the path covered: over 2
             // at 1.8 s and under 0.05 at 3.8 s together show that the run goes out and comes
             // back.
             return glm::distance(s.at(Humanoid::HandL), s.at(Humanoid::HandR)) > 1.2f &&
                    glm::length(s.travelled) > 2.0f;
         }},
        {"Airplane", 3.8f, "back where it began",
         [](const Sampled& s) { return glm::length(s.travelled) < 0.05f; }},
        {"AS_Dash", 0.2f, "bursting forward, the arms trailing behind",
         [](const Sampled& s) {
             return s.at(Humanoid::Head).z > s.at(Humanoid::Hips).z + 0.2f && s.at(Humanoid::HandR).z < s.at(Humanoid::Hips).z;
         }},
        {"AS_Dash2", 0.2f, "gliding off the floor, cloaked behind the forearms before the face",
         [](const Sampled& s) {
             const Vec3 l = s.at(Humanoid::HandL), r = s.at(Humanoid::HandR);
             // Only the left hand is compared with the head; the right one is tied to it by the
             // distance bound of 0.25.
             return s.lowestFoot() > 0.3f && glm::distance(l, r) < 0.25f && l.y > s.at(Humanoid::Head).y &&
                    l.z > s.at(Humanoid::Head).z;
         }},
        {"AS_JumpBlock", 0.4f, "in the air with both arms up",
         [](const Sampled& s) {
             return s.lowestFoot() > 0.2f && std::min(s.at(Humanoid::HandL).y, s.at(Humanoid::HandR).y) >
                                                 s.at(Humanoid::Head).y + 0.2f;
         }},
        {"AS_DunkIn", 1.0f / 3.0f, "at the slam both hands over the rim, well above the head",
         [](const Sampled& s) {
             // An absolute height above the floor, unlike the other raised-arm checks, which
             // measure from the head. The time is the release delay of 1/3 s used for this state
             // above.
             return s.lowestFoot() > 0.8f && std::min(s.at(Humanoid::HandL).y, s.at(Humanoid::HandR).y) > 3.1f;
         }},
        {"AS_Shot_Fake", 0.25f, "up on the toes with the ball raised to shoot",
         [](const Sampled& s) { return s.at(Humanoid::HandR).y > s.at(Humanoid::Head).y; }},
        {"Muscle Flex", 1.5f, "fists above the shoulders",
         [](const Sampled& s) { return s.at(Humanoid::HandR).y > s.at(Humanoid::UpperArmR).y + 0.15f; }},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.holds(Sample(c.clip, c.seconds))) << c.clip << " at " << c.seconds << ": " << c.what;
}

TEST(CharacterPoses, LeftClipsMirrorTheRightOnes) {
    // The first entry spells out std::pair so that the list's element type can be deduced; the
    // plain braces after it convert to that type.
    for (auto [r, l] : {std::pair{"DribbleIdleR", "DribbleIdleL"},
                        {"CatchR", "CatchL"},
                        {"StanceShuffleR", "StanceShuffleL"}}) {
        for (float s : {0.05f, 0.15f, 0.3f}) {
            const Sampled right = Sample(r, s), left = Sample(l, s);
            // Mirrored across the plane x = 0: a right hand at x = 0.3 needs a left hand at x =
            // -0.3 with the same height and depth.
            const Vec3 hr = right.at(Humanoid::HandR), hl = left.at(Humanoid::HandL);
            EXPECT_NEAR(hl.x, -hr.x, 1e-4f) << l << " at " << s;
            EXPECT_NEAR(hl.y, hr.y, 1e-4f) << l << " at " << s;
            EXPECT_NEAR(hl.z, hr.z, 1e-4f) << l << " at " << s;
        }
    }
}

TEST(CharacterPoses, EveryClipStaysFiniteAndOnTheFloor) {
    for (const ClipRow& row : CharacterClipTable()) {
        float pathLength = 0;
        Vec3 last(0);
        // 25 samples including both ends; a clip of 2.4 s is checked every 0.1 s.
        for (int i = 0; i <= 24; ++i) {
            const Sampled s = Sample(row.name.c_str(), row.length * static_cast<float>(i) / 24);
            float low = 1e9f;
            for (const auto& j : s.xf) {
                EXPECT_TRUE(math::IsFinite(j.position) && math::IsFinite(j.rotation)) << row.name;
                low = std::min(low, j.position.y);
            }
            EXPECT_GE(low, -1e-3f) << row.name << " sinks through the floor at " << i;
            // Sums the distance between samples instead of using the final displacement, because a
            // celebration such as Airplane ends where it began and would seem not to have moved.
            pathLength += glm::length(s.travelled - last);
            last = s.travelled;
        }
        // find needs both iterators from one container, so this relies on CelebrationNames
        // returning a reference to the same list on each call.
        const bool celebration = std::find(CelebrationNames().begin(), CelebrationNames().end(), row.name) !=
                                 CelebrationNames().end();
        if (celebration) {
            EXPECT_GT(pathLength, 0.25f) << row.name << " should travel by root motion";
        } else {
            // Exactly zero, with no tolerance: these clips may carry no root motion at all.
            EXPECT_EQ(pathLength, 0.0f) << row.name << " moves by the character's own velocity";
        }
    }
}

}  // namespace
}  // namespace hw
