/*
 * Holds the table of the character's animation clips and turns it into the animator controller
 * that plays them. Each row gives a clip's timing, pose kind, sound events and hitbox windows; the
 * builders combine it with the pose, root path and ball curves made from the same row. The
 * controller gets two blended states, for normal movement and for the tackle stance, plus one
 * state per row that can be entered by clip name. One-shot states lead back to one of the two
 * blended states by themselves, while looping ones have no exit of their own. The table is built
 * once and shared by lookups, the celebration list and the controller, so a row edited here
 * changes all three.
 */
#include "scene/ClipTable.h"

#include <algorithm>

#include "platform/anim/Clip.h"
#include "platform/anim/Rig.h"
#include "scene/CharacterPoses.h"

namespace hw {

namespace {
using P = ClipPose;
namespace ca = character_anim;
// Open for the full length of the stance loops and of the side blocks. Window times count in clip
// time, not as fractions: a shuffle of length 0.5 needs 0 to 0.5 to stay open throughout, so a new
// length needs a new window end.
constexpr const char* kMiddle = ca::kBlockMiddleHitbox;
constexpr const char* kUp = ca::kBlockUpHitbox;
// Open from 0.1 to 0.55 in its one row, inside the jump, which leaves the floor sound at 0.06 and
// lands at 0.7.
constexpr const char* kJumpTackle = ca::kJumpTackleBox;
constexpr const char* kDunk = ca::kDunkHitbox;

// Used both as the row's beat and as the time of its release sound, about 0.367, so that the two
// cannot drift apart. The dunk's and the dunk-in's delays are shared in the same way.
constexpr float kHookRelease = 11.0f / 30.0f;  // the hook shot's release delay
constexpr float kDunkRelease = 0.42307696f;    // the dunk's release delay
// The dunk hitbox window closes at 0.34, just after this 0.333. A later slam needs a later window
// end too, or the box shuts before the slam.
constexpr float kDunkInSlam = 1.0f / 3.0f;     // the dunk-in's slam delay
// With this length ActionState begins the fade at 3.8 - 0.25 = 3.55. The generated footsteps end
// before that, the last of them at 3.25 in the dance, so a shorter length means lowering the
// limits passed to Every.
constexpr float kCelebration = 3.8f;           // the character stops celebrating after this

// Makes evenly spaced events from first up to, but not including, until. Every(0.0, 0.3, 0.85)
// gives 0, 0.3 and 0.6, since 0.9 is past the limit. The list is empty if first is not below
// until. The period must be above zero, or the loop would not end.
std::vector<ClipEventRow> Every(float first, float period, float until, const char* name) {
    std::vector<ClipEventRow> out;
    // The time is a running float sum, so small rounding errors add up. Keep until clear of an
    // exact step, as the rows do, or rounding decides whether the last event is there.
    for (float t = first; t < until; t += period) out.push_back({t, name});
    return out;
}

// Appends b after a without sorting by time. The knee slide's list therefore runs 0, 0.9, 0, 0.3,
// 0.6: its two own events first, then the footsteps.
std::vector<ClipEventRow> With(std::vector<ClipEventRow> a, std::vector<ClipEventRow> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Sounds are the presentation's handler names: OnFootstep and BallBounceFunc sound only from the
// dominant clip of a blend. The high block box is open only in the side blocks: a stance that
// kept it open would knock the ball out of every holder it stood next to. The stance keeps the
// middle box open to intercept passes and loose balls.
constexpr bool kLoop = true, kOnce = false;
// A left and right pair names the same pose and differs in this flag, but its times are written
// out in both rows. A change of length, beat or event in one row has to be made in its partner as
// well.
constexpr bool kMirrored = true, kAsDrawn = false;

// Names must be unique, because the controller stores clips by name and a second row would replace
// the first one's clip. Shots and passes repeat their beat as an event time, so move both
// together. Event times do not scale with the length: Jog steps at 0 and 0.4 of 0.8, half a cycle
// apart, and a new length needs new times to keep the steps even.
std::vector<ClipRow> MakeTable() {
    // clang-format off
    return {
        // name                 length  loop   pose                     mirror     beat   events; windows
        // --- locomotion and stance: the clips of the NormalMovement and TackleStance trees ---
        {"Idle",                 2.0f,  kLoop, P::Idle,                 kAsDrawn,  0,     {}, {}},
        {"Jog",                  0.8f,  kLoop, P::Jog,                  kAsDrawn,  0,     {{0.0f, "OnFootstep"}, {0.4f, "OnFootstep"}}, {}},
        {"Run",                  0.64f, kLoop, P::Run,                  kAsDrawn,  0,     {{0.0f, "OnFootstep"}, {0.32f, "OnFootstep"}}, {}},
        {"DribbleIdleR",         0.6f,  kLoop, P::DribbleIdle,          kAsDrawn,  0,     {{0.3f, "BallBounceFunc"}}, {}},
        {"DribbleIdleL",         0.6f,  kLoop, P::DribbleIdle,          kMirrored, 0,     {{0.3f, "BallBounceFunc"}}, {}},
        {"DribbleRunR",          0.64f, kLoop, P::DribbleRun,           kAsDrawn,  0,     {{0.0f, "OnFootstep"}, {0.16f, "BallBounceFunc"}, {0.32f, "OnFootstep"}}, {}},
        {"DribbleRunL",          0.64f, kLoop, P::DribbleRun,           kMirrored, 0,     {{0.0f, "OnFootstep"}, {0.16f, "BallBounceFunc"}, {0.32f, "OnFootstep"}}, {}},
        {"StanceIdle",           1.0f,  kLoop, P::StanceIdle,           kAsDrawn,  0,     {}, {{kMiddle, 0.0f, 1.0f}}},
        {"StanceShuffleR",       0.5f,  kLoop, P::StanceShuffleSide,    kAsDrawn,  0,     {{0.0f, "OnFootstep"}, {0.25f, "OnFootstep"}}, {{kMiddle, 0.0f, 0.5f}}},
        {"StanceShuffleL",       0.5f,  kLoop, P::StanceShuffleSide,    kMirrored, 0,     {{0.0f, "OnFootstep"}, {0.25f, "OnFootstep"}}, {{kMiddle, 0.0f, 0.5f}}},
        {"StanceShuffleF",       0.5f,  kLoop, P::StanceShuffleForward, kAsDrawn,  0,     {{0.0f, "OnFootstep"}, {0.25f, "OnFootstep"}}, {{kMiddle, 0.0f, 0.5f}}},
        {"StanceShuffleB",       0.5f,  kLoop, P::StanceShuffleBack,    kAsDrawn,  0,     {{0.0f, "OnFootstep"}, {0.25f, "OnFootstep"}}, {{kMiddle, 0.0f, 0.5f}}},

        // --- ball handling (the R clips end with the ball in the right hand) ---
        {"CatchR",               0.45f, kOnce, P::Catch,                kAsDrawn,  0.15f, {}, {}},
        {"CatchL",               0.45f, kOnce, P::Catch,                kMirrored, 0.15f, {}, {}},
        {"SpinR",                0.5f,  kOnce, P::Spin,                 kAsDrawn,  0.25f, {{0.05f, "DragWoosh"}}, {}},
        {"SpinL",                0.5f,  kOnce, P::Spin,                 kMirrored, 0.25f, {{0.05f, "DragWoosh"}}, {}},
        {"BackDribbleR",         0.5f,  kOnce, P::BackDribble,          kAsDrawn,  0.25f, {{0.05f, "DragWoosh"}, {0.25f, "BallBounceFunc"}}, {}},
        {"BackDribbleL",         0.5f,  kOnce, P::BackDribble,          kMirrored, 0.25f, {{0.05f, "DragWoosh"}, {0.25f, "BallBounceFunc"}}, {}},
        {"CrossR",               0.4f,  kOnce, P::Cross,                kAsDrawn,  0.18f, {{0.04f, "DragWoosh"}, {0.18f, "BallBounceFunc"}}, {}},
        {"CrossL",               0.4f,  kOnce, P::Cross,                kMirrored, 0.18f, {{0.04f, "DragWoosh"}, {0.18f, "BallBounceFunc"}}, {}},
        {"Armature_BackDribble", 0.8f,  kOnce, P::StepBackDribble,      kAsDrawn,  0.3f,  {{0.05f, "DragWoosh"}, {0.3f, "BallBounceFunc"}, {0.4f, "OnLand"}}, {}},
        {"Skill_TechNutmeg",     0.8f,  kOnce, P::Nutmeg,               kAsDrawn,  0.3f,  {{0.1f, "DragWoosh"}, {0.3f, "BallBounceFunc"}}, {}},

        // --- shots: the beat is the release delay the shot waits for ---
        {"Shoot",                0.9f,  kOnce, P::JumpShot,             kAsDrawn,  0.36f, {{0.14f, "Jump"}, {0.36f, "KickWoosh"}, {0.74f, "OnLand"}}, {}},
        {"ShotFloat",            0.7f,  kOnce, P::Floater,              kAsDrawn,  0.3f,  {{0.1f, "Jump"}, {0.3f, "KickWoosh"}, {0.55f, "OnLand"}}, {}},
        {"AS_Shot_FadeAway",     1.0f,  kOnce, P::FadeAway,             kAsDrawn,  0.5f,  {{0.16f, "Jump"}, {0.5f, "PowerShot"}, {0.84f, "OnLand"}}, {}},
        {"AS_Shot_PumpFake",     0.9f,  kOnce, P::PumpFake,             kAsDrawn,  0.4f,  {{0.08f, "DragWoosh"}, {0.2f, "Jump"}, {0.4f, "KickWoosh"}, {0.7f, "OnLand"}}, {}},
        {"AS_Shot_Roll",         0.8f,  kOnce, P::FingerRoll,           kAsDrawn,  0.3f,  {{0.08f, "Jump"}, {0.3f, "KickWoosh"}, {0.6f, "OnLand"}}, {}},
        {"AS_Shot_Hook",         0.8f,  kOnce, P::Hook,                 kAsDrawn,  kHookRelease,
                                                                                          {{0.12f, "Jump"}, {kHookRelease, "KickWoosh"}, {0.62f, "OnLand"}}, {}},
        {"Shot_Dunk",            1.0f,  kOnce, P::Dunk,                 kAsDrawn,  kDunkRelease,
                                                                                          {{0.13f, "Jump"}, {kDunkRelease, "PowerShot"}, {0.8f, "OnLand"}}, {}},

        // --- passes: the beat is the throw's wind-up ---
        {"PassNormal",           0.5f,  kOnce, P::ChestPass,            kAsDrawn,  0.17f, {{0.17f, "KickWoosh"}}, {}},
        {"PassOverhead",         0.7f,  kOnce, P::OverheadPass,         kAsDrawn,  0.33f, {{0.33f, "KickWoosh"}}, {}},
        {"PassDown",             0.5f,  kOnce, P::BouncePass,           kAsDrawn,  0.17f, {{0.17f, "KickWoosh"}}, {}},
        {"AS_BackPassToLeft",    0.5f,  kOnce, P::BehindBackPass,       kAsDrawn,  0.1f,  {{0.1f, "Direct"}}, {}},
        {"AS_BackPassToRight",   0.5f,  kOnce, P::BehindBackPass,       kMirrored, 0.1f,  {{0.1f, "Direct"}}, {}},
        {"Skill_PerfectPass",    0.6f,  kOnce, P::ChestPass,            kAsDrawn,  0.2f,  {{0.2f, "Direct"}}, {}},
        {"OneTwo_Right",         0.5f,  kOnce, P::SidePass,             kAsDrawn,  0.17f, {{0.17f, "KickWoosh"}}, {}},
        {"OneTwo_Left",          0.5f,  kOnce, P::SidePass,             kMirrored, 0.17f, {{0.17f, "KickWoosh"}}, {}},
        {"OneTwo_Right_E",       0.5f,  kOnce, P::SidePass,             kAsDrawn,  0.12f, {{0.12f, "KickWoosh"}}, {}},
        {"OneTwo_Left_E",        0.5f,  kOnce, P::SidePass,             kMirrored, 0.12f, {{0.12f, "KickWoosh"}}, {}},

        // --- defence ---
        {"BlockR",               0.5f,  kOnce, P::SideBlock,            kAsDrawn,  0.2f,  {{0.02f, "Slide"}}, {{kUp, 0.05f, 0.4f}, {kMiddle, 0.0f, 0.5f}}},
        {"BlockL",               0.5f,  kOnce, P::SideBlock,            kMirrored, 0.2f,  {{0.02f, "Slide"}}, {{kUp, 0.05f, 0.4f}, {kMiddle, 0.0f, 0.5f}}},
        {"BlockCatch",           0.4f,  kOnce, P::LowCatch,             kAsDrawn,  0.05f, {{0.03f, "Steal"}}, {}},
        {"JumpCatch",            0.6f,  kOnce, P::JumpCatch,            kAsDrawn,  0.15f, {{0.02f, "Jump"}, {0.12f, "Steal"}, {0.45f, "OnLand"}}, {}},
        {"BlockUp",              0.6f,  kOnce, P::BlockSwat,            kAsDrawn,  0.15f, {{0.02f, "Jump"}, {0.15f, "KickWoosh"}, {0.45f, "OnLand"}}, {}},
        {"Tackle",               0.5f,  kOnce, P::TackleLunge,          kAsDrawn,  0.1f,  {{0.08f, "Steal"}}, {}},
        {"FallDown",             1.4f,  kOnce, P::FallDown,             kAsDrawn,  0.35f, {{0.0f, "FearFunc"}, {0.35f, "OnLand"}}, {}},

        // --- skill moves ---
        {"AS_Shot_Fake",         1.0f,  kOnce, P::ShotFake,             kAsDrawn,  0.25f, {{0.05f, "DarkWooshFunc"}, {0.25f, "DragWoosh"}}, {}},
        {"AS_DunkIn",            1.0f,  kOnce, P::DunkIn,               kAsDrawn,  kDunkInSlam,
                                                                                          {{0.0f, "LightFlareCastFunc"}, {0.05f, "Jump"}, {kDunkInSlam, "PowerShot"}, {0.8f, "OnLand"}},
                                                                                          {{kDunk, 0.05f, 0.34f}}},
        {"AS_Dash",              0.5f,  kOnce, P::Dash,                 kAsDrawn,  0.05f, {{0.0f, "DragDash"}, {0.3f, "OnFootstep"}}, {}},
        {"AS_Dash2",             0.5f,  kOnce, P::Blink,                kAsDrawn,  0.05f, {{0.0f, "MysticWooshLongFunc"}}, {}},
        {"AS_JumpBlock",         0.9f,  kOnce, P::JumpTackle,           kAsDrawn,  0.3f,  {{0.06f, "Jump"}, {0.08f, "AirSliceShortFunc"}, {0.7f, "OnLand"}}, {{kJumpTackle, 0.1f, 0.55f}}},
        {"BicycleEnd",           0.6f,  kOnce, P::LandRecover,          kAsDrawn,  0.1f,  {{0.1f, "OnLand"}}, {}},

        // --- celebrations: root motion carries the character; CelebrateEvent hands on the
        //     direction of travel (1 forward, -1 back, 0 on the spot) ---
        {"Dance",                kCelebration, kOnce, P::Dance,         kAsDrawn,  0,     With({{0.0f, "CelebrateEvent", 0.0f}}, Every(0.25f, 0.5f, 3.5f, "OnFootstep")), {}},
        {"Backflip",             kCelebration, kOnce, P::Backflip,      kAsDrawn,  0.5f,  {{0.0f, "CelebrateEvent", -1.0f}, {0.5f, "Jump"}, {1.35f, "OnLand"}}, {}},
        {"Knee Slide",           kCelebration, kOnce, P::KneeSlide,     kAsDrawn,  0.9f,  With({{0.0f, "CelebrateEvent", 1.0f}, {0.9f, "Slide"}}, Every(0.0f, 0.3f, 0.85f, "OnFootstep")), {}},
        {"Airplane",             kCelebration, kOnce, P::Airplane,      kAsDrawn,  0,     With({{0.0f, "CelebrateEvent", 1.0f}}, Every(0.0f, 0.4f, 3.4f, "OnFootstep")), {}},
        {"Muscle Flex",          kCelebration, kOnce, P::MuscleFlex,    kAsDrawn,  0,     {{0.0f, "CelebrateEvent", 0.0f}, {0.1f, "OnFootstep"}, {0.4f, "OnFootstep"}}, {}},
        {"Robot",                kCelebration, kOnce, P::Robot,         kAsDrawn,  0,     With({{0.0f, "CelebrateEvent", 0.0f}}, Every(0.4f, 0.8f, 3.3f, "OnFootstep")), {}},
    };
    // clang-format on
}

// Relies on the order of the ClipPose values: whatever has the value of Dance or a higher one
// counts as a celebration. A pose of another kind placed after Dance would get the longer fade and
// appear in CelebrationNames.
bool IsCelebration(ClipPose p) {
    return p >= ClipPose::Dance;
}

// Wraps one clip in a state of the same name. A one-shot gets two exits near its end, one to the
// stance and one to normal movement.
anim::State ActionState(const ClipRow& row, std::shared_ptr<const anim::Clip> clip) {
    anim::State s{row.name, anim::Motion::Of(std::move(clip))};
    // Loops have no last moment to leave at, so they get no exits here and stay until something
    // else changes the state.
    if (row.loop) return s;
    // Fade back out over the clip's last moments, to the stance while it is on.
    const float fade = std::min(IsCelebration(row.pose) ? 0.25f : 0.15f, row.length / 3);
    // The exit point is a fraction of the clip, while the fade is in clip time. A 0.5 clip fades
    // for 0.15 and exits at 0.35 / 0.5 = 0.7. A 0.4 cross is capped at a third of its length,
    // 0.133, and exits at about 0.667, so at least two thirds of a clip play before the fade.
    const float exitAt = (row.length - fade) / row.length;
    // Listed ahead of the exit below, which has no condition. If the first match wins, the other
    // order would hide this one and send the character to normal movement with the stance still
    // on.
    s.transitions.push_back(
        {ca::kTackleStance, fade, true, exitAt, {anim::Condition::IfTrue(ca::kTackleStanceOn)}});
    // Without a condition this exit is open whenever the exit point is reached, so a one-shot does
    // not get stuck when the stance is off.
    s.transitions.push_back({ca::kNormalMovement, fade, true, exitAt, {}});
    return s;
}
}  // namespace

// Built on the first call and kept until the program ends. The vector is const, so references and
// row pointers taken from it stay valid.
const std::vector<ClipRow>& CharacterClipTable() {
    static const std::vector<ClipRow> table = MakeTable();
    return table;
}

// Searches the rows in order for an exact match, including case and spaces, as in "Knee Slide".
// The pointer refers into the shared table and must not be deleted.
const ClipRow* FindClipRow(std::string_view name) {
    for (const ClipRow& row : CharacterClipTable())
        if (row.name == name) return &row;
    // An unknown name gives null, so callers have to check before using the row.
    return nullptr;
}

// Collects the names once, on the first call, in table order. Moving celebration rows also moves
// the positions in this list, which matters to code that picks a celebration by index.
const std::vector<std::string>& CelebrationNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const ClipRow& row : CharacterClipTable())
            if (IsCelebration(row.pose)) out.push_back(row.name);
        return out;
    }();
    return names;
}

// Turns a row into a finished clip: pose first, then the optional curves, then events and windows.
// The result is handed out as const, so everything a clip needs has to be added here.
std::shared_ptr<const anim::Clip> BuildCharacterClip(const ClipRow& row,
                                                     const std::shared_ptr<const anim::Rig>& rig) {
    auto clip = std::make_shared<anim::Clip>(row.name, row.length, row.loop);
    clip->SetPose(MakeCharacterPose(row, rig));
    // The three makers return an empty function when the row has no such motion. The test keeps an
    // empty function from being stored as a curve that could then be called.
    if (auto path = MakeRootPath(row)) clip->SetRootMotion(std::move(path));
    if (auto drop = MakeBallDrop(row)) clip->AddCurve(ca::kBallDropCurve, std::move(drop));
    if (auto hand = MakeBallHand(row)) clip->AddCurve(ca::kBallHandCurve, std::move(hand));
    // The argument carries the direction of travel for CelebrateEvent. Rows that leave it out pass
    // on the default of ClipEventRow.
    for (const ClipEventRow& e : row.events) clip->AddEvent({e.time, e.name, e.arg});
    for (const ClipWindowRow& w : row.windows) clip->AddWindow({w.box, w.start, w.end});
    return clip;
}

// Builds the whole controller in an order that matters: the layer index is needed to add states,
// and the clips must exist before the blends look them up by name.
std::shared_ptr<const anim::AnimatorController> BuildCharacterController() {
    using anim::BlendChild;
    using anim::Condition;
    using anim::Motion;
    // One rig serves the controller and the poses of all clips, so they agree on the same
    // skeleton.
    auto rig = anim::MakeHumanoidRig();
    auto controller = std::make_shared<anim::AnimatorController>(rig);
    controller->AddFloat(ca::kSpeed);
    controller->AddFloat(ca::kTransition);
    controller->AddFloat(ca::kTackleX);
    controller->AddFloat(ca::kTackleY);
    controller->AddBool(ca::kTackleStanceOn);
    const int base = controller->AddLayer("Base");

    anim::NameMap<std::shared_ptr<const anim::Clip>> clips;
    // Each row is built once. The blends and the single-clip states below then share that clip
    // rather than holding separate ones.
    for (const ClipRow& row : CharacterClipTable()) clips[row.name] = BuildCharacterClip(row, rig);
    // Takes the clip by its table name, so a renamed row has to be renamed in the blends below
    // too. The lambda refers to the local map and is only for use inside this function.
    auto clip = [&](const char* name) { return Motion::Of(clips.at(name)); };
    const std::string speed = ca::kSpeed, hand = ca::kTransition, tx = ca::kTackleX, ty = ca::kTackleY;
    const std::string stanceOn = ca::kTackleStanceOn;

    // Running speed over the ball hand: no ball in the middle, the dribbles either side.
    Motion free = Motion::Blend(speed, {{0.0f, clip("Idle")}, {0.45f, clip("Jog")}, {1.0f, clip("Run")}});
    // The dribbles have no jog of their own and go straight from idle at 0 to run at 1.
    // DribbleRunR has the length and footstep times of Run, 0.64 with steps at 0 and 0.32; keep
    // them equal so that the steps can match when the hand blend mixes the two.
    Motion right = Motion::Blend(speed, {{0.0f, clip("DribbleIdleR")}, {1.0f, clip("DribbleRunR")}});
    Motion left = Motion::Blend(speed, {{0.0f, clip("DribbleIdleL")}, {1.0f, clip("DribbleRunL")}});
    // The hand value picks between three blends that all read the same speed, so a change of hand
    // does not disturb the pace. At -1 the ball is in the left hand, at 1 in the right.
    anim::State normal{ca::kNormalMovement,
                       Motion::Blend(hand, {{-1.0f, left}, {0.0f, free}, {1.0f, right}})};
    // Does not wait for an exit time, unlike the exits of the one-shots, so the stance can begin
    // at any point of the stride.
    normal.transitions.push_back({ca::kTackleStance, 0.1f, false, 1.0f, {Condition::IfTrue(stanceOn)}});
    controller->AddState(base, std::move(normal));

    // The stance shuffles the way the character slides: sideways over forwards and back.
    Motion frontBack = Motion::Blend(
        ty, {{-1.0f, clip("StanceShuffleB")}, {0.0f, clip("StanceIdle")}, {1.0f, clip("StanceShuffleF")}});
    // The forward and back blend is the middle child of the sideways one, so ty acts only through
    // that child. StanceIdle belongs to the centre, where both values are 0.
    anim::State stance{ca::kTackleStance, Motion::Blend(tx, {{-1.0f, clip("StanceShuffleL")},
                                                             {0.0f, frontBack},
                                                             {1.0f, clip("StanceShuffleR")}})};
    // Tests the opposite of the condition that leads into the stance, so the two states cannot
    // both want to leave for the same value of the flag.
    stance.transitions.push_back({ca::kNormalMovement, 0.15f, false, 1.0f, {Condition::IfFalse(stanceOn)}});
    controller->AddState(base, std::move(stance));

    // Looping rows get a state here as well, although some already play inside the blends. The
    // exits made by ActionState name the two blended states added above, so renaming those states
    // has to go through the shared constants.
    for (const ClipRow& row : CharacterClipTable())
        controller->AddState(base, ActionState(row, clips.at(row.name)));
    controller->SetDefaultState(base, ca::kNormalMovement);
    return controller;
}

}  // namespace hw
