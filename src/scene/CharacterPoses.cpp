#include "scene/CharacterPoses.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// Sections:
//   [Body]          joint angles in a coach's terms, mixing, mirroring, writing a pose
//   [Timing]        ramps, bumps and jump arcs over clip seconds
//   [Stances]       standing, ready, holding the ball, shooting arms, landing
//   [Locomotion]    run cycles, dribbles, the defensive stance and its shuffles
//   [Ball handling] catches, spins, back-dribbles, crossovers
//   [Shots]         jump shot, floater, fadeaway, pump fake, finger roll, hook, fake, dunks
//   [Passes]        chest, overhead, bounce, behind the back, side
//   [Defence]       side block, catches, swat, tackle lunge, fall
//   [Skills]        dash, blink, jump tackle, landing
//   [Celebrations]  dance, backflip, knee slide, airplane, flex, robot
//   [Curves]        root paths, the ball's drop and the hand that holds the ball

namespace hw {

namespace {
using anim::Humanoid;
using anim::Index;
using anim::Pose;

// ---- [Body] -------------------------------------------------------------------------------------
// Angles in degrees. Arms and legs: `forward` / `flex` raises the limb in front (180: arm straight
// up), `out` spreads it away from the body, `elbow` / `knee` bends the joint, `twist` turns the
// upper arm about itself, `wrist` flicks the hand forward, `ankle` points the toes (feet stay flat
// on their own).
struct ArmPose {
    float forward = 0, out = 8, elbow = 12, twist = 0, wrist = 0;
};
struct LegPose {
    float flex = 0, out = 3, knee = 4, ankle = 0;
};
struct Body {
    float lift = 0;                       // metres above resting on the floor
    float shiftX = 0, shiftZ = 0;         // hips moved sideways (right) and forward, metres
    float yaw = 0, pitch = 0, roll = 0;   // whole body: turn right, tip forward, lean right
    float bend = 0, twist = 0, lean = 0;  // torso: bend forward, turn right, lean right
    float nod = 0, turn = 0;              // head: look down, look right
    ArmPose armL, armR;
    LegPose legL, legR;
};

float Mix(float a, float b, float u) {
    return a + (b - a) * u;
}
ArmPose Mix(const ArmPose& a, const ArmPose& b, float u) {
    return {Mix(a.forward, b.forward, u), Mix(a.out, b.out, u), Mix(a.elbow, b.elbow, u),
            Mix(a.twist, b.twist, u), Mix(a.wrist, b.wrist, u)};
}
LegPose Mix(const LegPose& a, const LegPose& b, float u) {
    return {Mix(a.flex, b.flex, u), Mix(a.out, b.out, u), Mix(a.knee, b.knee, u), Mix(a.ankle, b.ankle, u)};
}
Body Mix(const Body& a, const Body& b, float u) {
    Body m;
    m.lift = Mix(a.lift, b.lift, u);
    m.shiftX = Mix(a.shiftX, b.shiftX, u);
    m.shiftZ = Mix(a.shiftZ, b.shiftZ, u);
    m.yaw = Mix(a.yaw, b.yaw, u);
    m.pitch = Mix(a.pitch, b.pitch, u);
    m.roll = Mix(a.roll, b.roll, u);
    m.bend = Mix(a.bend, b.bend, u);
    m.twist = Mix(a.twist, b.twist, u);
    m.lean = Mix(a.lean, b.lean, u);
    m.nod = Mix(a.nod, b.nod, u);
    m.turn = Mix(a.turn, b.turn, u);
    m.armL = Mix(a.armL, b.armL, u);
    m.armR = Mix(a.armR, b.armR, u);
    m.legL = Mix(a.legL, b.legL, u);
    m.legR = Mix(a.legR, b.legR, u);
    return m;
}

// The same move with the other hand and towards the other side.
Body Mirror(Body b) {
    std::swap(b.armL, b.armR);
    std::swap(b.legL, b.legR);
    b.shiftX = -b.shiftX;
    b.yaw = -b.yaw;
    b.roll = -b.roll;
    b.twist = -b.twist;
    b.lean = -b.lean;
    b.turn = -b.turn;
    return b;
}

struct BodyKey {
    float at;  // seconds
    Body body;
};
// Eases from key to key; holds before the first and after the last.
Body Keyed(float s, std::initializer_list<BodyKey> keys) {
    const BodyKey* prev = keys.begin();
    if (s <= prev->at) return prev->body;
    for (const BodyKey* k = keys.begin() + 1; k != keys.end(); prev = k++) {
        if (s > k->at) continue;
        const float u = math::SmoothStep(0.0f, 1.0f, math::InverseLerp(prev->at, k->at, s));
        return Mix(prev->body, k->body, u);
    }
    return prev->body;
}

// The axes are unit already: math::AngleAxis would only measure and divide them again. Most
// joints leave most of their angles at zero, whose turn needs no sine: the same quaternion, down to
// the sign of its zeros, is written straight.
Quat Turn(float deg, Vec3 axis) {
    if (deg == 0.0f) return Quat(1.0f, axis.x * deg, axis.y * deg, axis.z * deg);
    return glm::angleAxis(deg * math::kDeg2Rad, axis);
}
Quat Pitch(float deg) {
    return Turn(deg, math::kRight);
}
Quat Yaw(float deg) {
    return Turn(deg, math::kUp);
}
Quat Roll(float deg) {
    return Turn(deg, math::kForward);
}

void WriteArm(Pose& p, float side, const ArmPose& a, Humanoid upper, Humanoid lower, Humanoid hand) {
    p[Index(upper)] = Pitch(-a.forward) * Roll(side * a.out) * Yaw(side * a.twist);
    p[Index(lower)] = Pitch(-a.elbow);
    p[Index(hand)] = Pitch(-a.wrist);
}

void WriteLeg(Pose& p, float side, const LegPose& l, float bodyPitch, Humanoid upper, Humanoid lower,
              Humanoid foot) {
    p[Index(upper)] = Pitch(-l.flex) * Roll(side * l.out);
    p[Index(lower)] = Pitch(l.knee);
    p[Index(foot)] = Pitch(l.flex - l.knee - bodyPitch + l.ankle);  // flat unless pointed
}

// Where the body can touch the floor besides its joints: heels and toes, the crown of the head.
const Vec3 kToe(0, -0.05f, 0.16f);
const Vec3 kHeel(0, -0.05f, -0.04f);
const Vec3 kCrown(0, anim::humanoid::kHeadSize, 0);

// Lowest point of the body (joints, heels and toes, the crown of the head) for pose `p` of the
// humanoid rig, placing joints as Rig::ModelSpace does. A limb whose base stands higher above the
// lowest point found so far than the limb can reach is not placed at all: while standing or
// running the arms and head never come near the floor, and every clip sample of every character
// comes here.
class LowestPointFinder {
public:
    explicit LowestPointFinder(const anim::Rig& rig) : rig_(rig), reach_(std::size_t(rig.jointCount()), 0.0f) {
        // Children come after their parents: one backward pass gathers each joint's reach below it.
        for (Humanoid f : {Humanoid::FootL, Humanoid::FootR})
            reach_[std::size_t(Index(f))] = std::max(glm::length(kToe), glm::length(kHeel));
        reach_[std::size_t(Index(Humanoid::Head))] = glm::length(kCrown);
        for (int j = rig.jointCount() - 1; j > 0; --j) {
            const anim::Joint& joint = rig.joint(j);
            float& up = reach_[std::size_t(joint.parent)];
            up = std::max(up, glm::length(joint.restOffset) + reach_[std::size_t(j)]);
        }
    }

    float Find(const Pose& p) const {
        thread_local Walk w;  // clips are shared by every character, on any thread
        w.xf.resize(std::size_t(rig_.jointCount()));
        w.low = 1e9f;
        Place(w, p, Humanoid::Hips);
        // Legs first: they usually hold the lowest point, so the rest is mostly skipped.
        const bool footL = Chain(w, p, {Humanoid::UpperLegL, Humanoid::LowerLegL, Humanoid::FootL});
        const bool footR = Chain(w, p, {Humanoid::UpperLegR, Humanoid::LowerLegR, Humanoid::FootR});
        // Neck and arms hang from the chest: a skipped torso skips them too.
        const bool torso = Chain(w, p, {Humanoid::Spine, Humanoid::Chest});
        const bool head = torso && Chain(w, p, {Humanoid::Neck, Humanoid::Head});
        if (torso) {
            Chain(w, p, {Humanoid::ShoulderL, Humanoid::UpperArmL, Humanoid::LowerArmL, Humanoid::HandL});
            Chain(w, p, {Humanoid::ShoulderR, Humanoid::UpperArmR, Humanoid::LowerArmR, Humanoid::HandR});
        }
        for (auto [foot, placed] : {std::pair{Humanoid::FootL, footL}, std::pair{Humanoid::FootR, footR}}) {
            const auto& j = w.At(foot);
            if (!placed || !Reaches(j.position.y, Reach(foot), w.low)) continue;
            w.low = std::min({w.low, (j.position + j.rotation * kToe).y, (j.position + j.rotation * kHeel).y});
        }
        const auto& crown = w.At(Humanoid::Head);
        if (head && Reaches(crown.position.y, Reach(Humanoid::Head), w.low))
            w.low = std::min(w.low, (crown.position + crown.rotation * kCrown).y);
        return w.low;
    }

private:
    struct Walk {
        std::vector<anim::JointTransform> xf;
        float low = 0.0f;
        anim::JointTransform& At(Humanoid j) { return xf[std::size_t(Index(j))]; }
    };

    float Reach(Humanoid j) const { return reach_[std::size_t(Index(j))]; }
    // Far more than the rounding of a few joints' rotations: a skip is always a certain one. A
    // joint whose place is not a number is placed like any other.
    static bool Reaches(float base, float reach, float low) { return !(base - reach > low + 1e-3f); }

    // Places the joints of a chain (each the parent of the next) unless the first one's subtree
    // cannot reach below the lowest point so far. Skipped joints are left where they were.
    bool Chain(Walk& w, const Pose& p, std::initializer_list<Humanoid> chain) const {
        const Humanoid first = *chain.begin();
        const anim::Joint& joint = rig_.joint(Index(first));
        const float base = w.xf[std::size_t(joint.parent)].position.y;
        if (!Reaches(base, glm::length(joint.restOffset) + Reach(first), w.low)) return false;
        for (Humanoid j : chain) Place(w, p, j);
        return true;
    }

    void Place(Walk& w, const Pose& p, Humanoid which) const {
        const auto i = std::size_t(Index(which));
        rig_.PlaceJoint(p, i, w.xf);
        w.low = std::min(w.low, w.xf[i].position.y);
    }

    const anim::Rig& rig_;
    std::vector<float> reach_;
};

void Write(const LowestPointFinder& lowest, const Body& b, Pose& p) {
    p[Index(Humanoid::Hips)] = Yaw(b.yaw) * Pitch(b.pitch) * Roll(-b.roll);
    p[Index(Humanoid::Spine)] = Yaw(0.4f * b.twist) * Pitch(0.5f * b.bend) * Roll(-0.5f * b.lean);
    p[Index(Humanoid::Chest)] = Yaw(0.6f * b.twist) * Pitch(0.5f * b.bend) * Roll(-0.5f * b.lean);
    p[Index(Humanoid::Neck)] = Yaw(0.5f * b.turn) * Pitch(0.4f * b.nod);
    p[Index(Humanoid::Head)] = Yaw(0.5f * b.turn) * Pitch(0.6f * b.nod);
    WriteArm(p, -1, b.armL, Humanoid::UpperArmL, Humanoid::LowerArmL, Humanoid::HandL);
    WriteArm(p, 1, b.armR, Humanoid::UpperArmR, Humanoid::LowerArmR, Humanoid::HandR);
    WriteLeg(p, -1, b.legL, b.pitch, Humanoid::UpperLegL, Humanoid::LowerLegL, Humanoid::FootL);
    WriteLeg(p, 1, b.legR, b.pitch, Humanoid::UpperLegR, Humanoid::LowerLegR, Humanoid::FootR);
    p.rootOffset = Vec3(b.shiftX, 0, b.shiftZ);
    p.rootOffset.y = -lowest.Find(p) + std::max(b.lift, 0.0f);
}

// ---- [Timing] -----------------------------------------------------------------------------------
constexpr float kTau = 2.0f * math::kPi;

// 0 before a, easing to 1 at b.
float Ramp(float s, float a, float b) {
    return math::SmoothStep(0.0f, 1.0f, math::InverseLerp(a, b, s));
}
// 0 outside [a, b], rising to 1 in the middle.
float Bump(float s, float a, float b) {
    if (s <= a || s >= b) return 0.0f;
    return std::sin(math::kPi * (s - a) / (b - a));
}
// Height of a jump from take-off to landing that peaks at `height` metres.
float Arc(float s, float takeoff, float land, float height) {
    if (s <= takeoff || s >= land) return 0.0f;
    const float u = (s - takeoff) / (land - takeoff);
    return 4.0f * height * u * (1.0f - u);
}
// The same body, lifted by a jump.
Body Jumping(Body b, float s, float takeoff, float land, float height) {
    b.lift += Arc(s, takeoff, land, height);
    return b;
}

// ---- [Stances] ----------------------------------------------------------------------------------
Body Stand() {
    return Body{};
}
// Knees bent and weight forward, ready to move; crouch 0..1.
Body Ready(float crouch = 0.5f) {
    Body b;
    b.legL = b.legR = {18 + 22 * crouch, 8, 35 + 45 * crouch, 0};
    b.bend = 10 + 12 * crouch;
    b.nod = -0.7f * b.bend;  // eyes stay on the play
    b.armL = b.armR = {25, 15, 45, 0, 0};
    return b;
}
Body HoldBall(Body b) {
    b.armL = b.armR = {45, 18, 95, 0, 0};  // the ball at the chest
    return b;
}
// Ball above the forehead, shooting elbow under it, the guide hand at its side.
Body ShotSet(Body b) {
    b.armR = {160, 10, 95, 0, -20};
    b.armL = {145, 25, 80, 0, 0};
    b.nod = -15;
    return b;
}
// Shooting arm straight, wrist flicked.
Body ShotRelease(Body b) {
    b.armR = {165, 8, 5, 0, 55};
    b.armL = {150, 22, 30, 0, 0};
    b.nod = -15;
    return b;
}
Body InAir(Body b) {
    b.legL = b.legR = {8, 4, 14, 25};
    return b;
}
Body Landing(Body b) {
    b.legL = b.legR = {32, 8, 60, 0};
    b.bend = 15;
    b.nod = -10;
    return b;
}
Body Crouched(Body b, float depth) {
    b.legL = b.legR = {30 + 30 * depth, 8, 55 + 55 * depth, 0};
    b.bend = 15 + 15 * depth;
    b.nod = -b.bend;
    return b;
}

// ---- [Locomotion] -------------------------------------------------------------------------------
// One stride cycle (right foot lands at t = 0, left at 0.5); effort 0 is a jog, 1 a sprint.
Body RunCycle(float t, float effort) {
    const float c = std::cos(kTau * t), sn = std::sin(kTau * t);
    Body b;
    const float hip = 20 + 18 * effort, swing = 30 + 55 * effort;
    b.legR = {hip * c + 8 * effort, 4, 15 + 10 * effort + swing * std::max(0.0f, -sn), 0};
    b.legL = {-hip * c + 8 * effort, 4, 15 + 10 * effort + swing * std::max(0.0f, sn), 0};
    const float arm = 15 + 25 * effort;
    b.armR = {-arm * c, 10, 70 + 20 * effort, 0, 0};  // arms swing against the legs
    b.armL = {arm * c, 10, 70 + 20 * effort, 0, 0};
    b.bend = 4 + 10 * effort;
    b.nod = -0.7f * b.bend;
    b.twist = 6 * effort * c;
    b.yaw = -4 * effort * c;
    b.lift = 0.03f * effort * (0.5f - 0.5f * std::cos(2 * kTau * t));
    return b;
}

Body Idle(float t) {
    Body b;
    const float breath = std::sin(kTau * t);
    b.bend = 2 * breath;
    b.armL.out = b.armR.out = 9 + 2 * breath;
    b.legL.knee = b.legR.knee = 8;
    b.turn = 10 * std::sin(kTau * t * 0.5f);
    return b;
}

// The ball hand pushes the ball down once per cycle; the ball meets the floor at `bounceAt`.
ArmPose DribbleArm(float t, float bounceAt) {
    const float push =
        0.5f - 0.5f * std::cos(kTau * (t - bounceAt + 0.8f));  // deepest just before the bounce
    return {35 - 15 * push, 25, 75 - 50 * push, 0, 30 * push};
}

Body DribbleIdle(float t) {
    Body b = Ready(0.6f);
    b.bend = 18;
    b.armR = DribbleArm(t, 0.5f);
    b.armL = {50, 30, 70, 0, 0};  // the guard arm
    b.lift = 0.01f * (0.5f - 0.5f * std::cos(kTau * t));
    return b;
}

Body DribbleRun(float t) {
    Body b = RunCycle(t, 0.85f);
    b.armR = DribbleArm(t, 0.25f);
    b.armL = {30 + 15 * std::cos(kTau * t), 22, 70, 0, 0};
    b.bend += 4;
    return b;
}

// Wide, low and arms spread: the defensive stance.
Body Stance() {
    Body b;
    b.legL = b.legR = {35, 16, 70, 0};
    b.bend = 28;
    b.nod = -22;
    b.armL = b.armR = {25, 75, 35, 0, 0};
    return b;
}

Body StanceIdle(float t) {
    Body b = Stance();
    b.lift = 0.015f * (0.5f - 0.5f * std::cos(2 * kTau * t));
    return b;
}

// Sliding to the right: the right foot leads, the left closes up.
Body ShuffleSide(float t) {
    Body b = Stance();
    const float c = std::cos(kTau * t);
    b.legR.out = 22 + 12 * c;
    b.legL.out = 22 - 12 * c;
    b.shiftX = 0.04f * std::sin(kTau * t);
    b.roll = 4;
    b.lift = 0.02f * std::abs(std::sin(kTau * t));
    return b;
}

Body ShuffleFrontBack(float t, float dir) {
    Body b = Stance();
    const float c = std::cos(kTau * t);
    b.legR.flex = 35 + dir * 12 * c;
    b.legL.flex = 35 - dir * 12 * c;
    b.bend += 4 * dir;
    b.lift = 0.02f * std::abs(std::sin(kTau * t));
    return b;
}

// ---- [Ball handling] ----------------------------------------------------------------------------
Body DribbleStanceBallIn(bool rightHand) {
    Body b = Ready(0.6f);
    b.bend = 18;
    const ArmPose ball{35, 25, 60, 0, 0}, guard{50, 30, 70, 0, 0};
    b.armR = rightHand ? ball : guard;
    b.armL = rightHand ? guard : ball;
    return b;
}

// Reaching for a ball arriving on the right.
Body Catch(float s, float beat, float length) {
    Body reach = Ready(0.4f);
    reach.armR = {60, 55, 20, 0, 0};
    reach.armL = {70, -10, 40, 0, 0};
    reach.twist = 25;
    reach.turn = 30;
    Body caught = reach;
    caught.armR = {50, 40, 45, 0, 0};
    caught.armL = {60, 5, 60, 0, 0};
    caught.twist = 10;
    return Keyed(s,
                 {{0, Ready(0.4f)}, {beat * 0.5f, reach}, {beat, caught}, {length, HoldBall(Ready(0.4f))}});
}

// A full turn to the right around the pivot foot, the ball held out on the outside hand.
Body Spin(float s, float length) {
    Body b = Ready(0.5f);
    b.armR = {40, 35, 60, 0, 0};
    b.armL = {60, 60, 30, 0, 0};
    b.yaw = 360 * Ramp(s, 0.05f, length - 0.05f);
    b.legR.flex += 20 * Bump(s, 0.05f, length - 0.1f);
    b.lift = 0.05f * Bump(s, 0.1f, length - 0.1f);
    return b;
}

// The ball goes behind the back from the left hand to the right.
Body BackDribble(float s, float beat, float length) {
    Body behind = DribbleStanceBallIn(false);
    behind.armL = {-35, 20, 25, 0, 20};
    behind.twist = -15;
    behind.legR.out = 16;
    Body received = DribbleStanceBallIn(true);
    received.armR = {25, 35, 55, 0, 0};
    return Keyed(s, {{0, DribbleStanceBallIn(false)},
                     {beat * 0.6f, behind},
                     {beat + 0.1f, received},
                     {length, DribbleStanceBallIn(true)}});
}

// Crossover: the left hand bounces the ball across to the right.
Body Cross(float s, float beat, float length) {
    Body start = DribbleStanceBallIn(false);
    start.shiftX = -0.05f;
    start.lean = -6;
    Body across = start;
    across.armL = {40, -25, 20, 0, 25};
    Body caught = DribbleStanceBallIn(true);
    caught.shiftX = 0.06f;
    caught.lean = 6;
    return Keyed(
        s, {{0, start}, {beat * 0.7f, across}, {beat + 0.1f, caught}, {length, DribbleStanceBallIn(true)}});
}

// A hop back away from the defender, dribbling with the right hand.
Body StepBackDribble(float s, float beat, float length) {
    Body back = DribbleStanceBallIn(true);
    back.pitch = -8;
    back.legL = {-10, 6, 20, 0};
    back.armR = DribbleArm(s / 0.6f, 0.5f);
    Body landed = Crouched(DribbleStanceBallIn(true), 0.4f);
    return Jumping(Keyed(s, {{0, DribbleStanceBallIn(true)},
                             {0.12f, back},
                             {beat + 0.1f, landed},
                             {length, DribbleStanceBallIn(true)}}),
                   s, 0.1f, beat + 0.08f, 0.12f);
}

// Through the defender's legs: low and wide, the ball hand reaching between the feet.
Body Nutmeg(float s, float beat, float length) {
    Body low = Ready(0.8f);
    low.legL.out = low.legR.out = 25;
    low.bend = 35;
    low.armR = {15, -15, 10, 0, 20};
    low.armL = {20, 10, 30, 0, 0};
    Body through = low;
    through.armR = {5, -5, 10, 0, 0};
    through.armL = {10, 20, 20, 0, 0};
    return Keyed(s, {{0, DribbleStanceBallIn(true)},
                     {beat - 0.05f, low},
                     {beat + 0.15f, through},
                     {length, DribbleStanceBallIn(true)}});
}

// ---- [Shots] ------------------------------------------------------------------------------------
// Gather, rise, set, release at the beat, follow through and land.
Body JumpShot(float s, float beat, float length) {
    const float takeoff = beat - 0.21f, land = beat + 0.38f;
    Body gather = HoldBall(Crouched(Ready(), 0.6f));
    Body rising = InAir(HoldBall(Ready()));
    rising.armL = rising.armR = {100, 15, 90, 0, 0};
    Body b = Keyed(s, {{0, HoldBall(Ready())},
                       {beat - 0.24f, gather},
                       {takeoff + 0.02f, rising},
                       {beat - 0.08f, InAir(ShotSet(Ready()))},
                       {beat, InAir(ShotRelease(Ready()))},
                       {beat + 0.22f, InAir(ShotRelease(Ready()))},
                       {land, Landing(ShotRelease(Ready()))},
                       {length, Ready()}});
    return Jumping(b, s, takeoff, land, 0.42f);
}

// A soft one-handed push over a defender off a short hop.
Body Floater(float s, float beat, float length) {
    Body up = InAir(HoldBall(Ready()));
    up.armR = {135, 10, 60, 0, 0};
    up.armL = {110, 25, 70, 0, 0};
    Body soft = up;
    soft.armR = {150, 8, 10, 0, 45};
    Body b = Keyed(s, {{0, HoldBall(Ready())},
                       {beat - 0.22f, HoldBall(Crouched(Ready(), 0.3f))},
                       {beat - 0.06f, up},
                       {beat, soft},
                       {beat + 0.15f, soft},
                       {beat + 0.25f, Landing(Ready())},
                       {length, Ready()}});
    return Jumping(b, s, beat - 0.2f, beat + 0.25f, 0.3f);
}

// The jump shot leaning away from the defender, one knee forward.
Body FadeAway(float s, float beat, float length) {
    auto away = [](Body b) {
        b.pitch = -15;
        b.nod = -25;
        b.legR = {45, 6, 40, 20};
        b.legL = {-5, 4, 10, 25};
        return b;
    };
    const float takeoff = beat - 0.34f, land = beat + 0.34f;
    Body b = Keyed(s, {{0, HoldBall(Ready())},
                       {takeoff - 0.04f, HoldBall(Crouched(Ready(), 0.6f))},
                       {beat - 0.12f, away(ShotSet(Ready()))},
                       {beat, away(ShotRelease(Ready()))},
                       {beat + 0.2f, away(ShotRelease(Ready()))},
                       {land, Landing(ShotRelease(Ready()))},
                       {length, Ready()}});
    return Jumping(b, s, takeoff, land, 0.5f);
}

// Ball up as if to shoot, back down, then the real shot.
Body PumpFake(float s, float beat, float length) {
    Body fake = HoldBall(Stand());
    fake.armL = fake.armR = {130, 12, 90, 0, 0};
    fake.legL.ankle = fake.legR.ankle = 20;
    fake.lift = 0.04f;
    fake.nod = -15;
    const float takeoff = beat - 0.2f, land = beat + 0.3f;
    Body b = Keyed(s, {{0, HoldBall(Ready())},
                       {0.08f, fake},
                       {takeoff - 0.03f, HoldBall(Crouched(Ready(), 0.5f))},
                       {beat - 0.08f, InAir(ShotSet(Ready()))},
                       {beat, InAir(ShotRelease(Ready()))},
                       {beat + 0.15f, InAir(ShotRelease(Ready()))},
                       {land, Landing(ShotRelease(Ready()))},
                       {length, Ready()}});
    return Jumping(b, s, takeoff, land, 0.32f);
}

// Off the left foot, right knee up, the ball rolled off the fingertips palm up.
Body FingerRoll(float s, float beat, float length) {
    Body drive = HoldBall(Ready());
    drive.legR.flex = 30;
    Body rise = drive;
    rise.legL = {-5, 3, 10, 25};
    rise.legR = {75, 5, 95, 20};
    rise.armR = {110, 10, 40, 0, 0};
    rise.armL = {70, 30, 50, 0, 0};
    Body roll = rise;
    roll.armR = {150, 5, 5, 0, -20};
    roll.armL = {60, 30, 40, 0, 0};
    Body b = Keyed(s, {{0, drive},
                       {0.08f, rise},
                       {beat, roll},
                       {beat + 0.15f, roll},
                       {0.6f, Landing(Ready())},
                       {length, Ready()}});
    return Jumping(b, s, 0.08f, 0.6f, 0.42f);
}

// Side-on to the hoop, the right arm sweeping over the head.
Body Hook(float s, float beat, float length) {
    auto sideOn = [](Body b) {
        b.yaw = 80;
        b.armL = {70, 40, 60, 0, 0};
        b.legR = {70, 5, 90, 20};
        b.turn = -60;  // eyes on the hoop
        return b;
    };
    Body low = sideOn(InAir(HoldBall(Ready())));
    low.armR = {20, 60, 30, 0, 0};
    Body mid = low;
    mid.armR = {10, 130, 20, 0, 0};
    Body top = low;
    top.armR = {0, 170, 10, 0, 40};
    Body after = top;
    after.armR = {20, 160, 20, 0, 40};
    Body landed = Landing(Ready());
    landed.yaw = 40;
    Body b = Keyed(s, {{0, HoldBall(Ready())},
                       {0.12f, low},
                       {beat - 0.1f, mid},
                       {beat, top},
                       {beat + 0.15f, after},
                       {0.62f, landed},
                       {length, Ready()}});
    return Jumping(b, s, 0.12f, 0.62f, 0.3f);
}

// The dunk flies the drawn body to the rim (the character itself stays on the floor): gather,
// take off towards the hoop carrying the ball up, cock it behind the head, hammer it down over
// the rim's front at the beat, hang a moment, push back off the rim and land where it left.
// The slam holds still around the beat, so the ball leaves from over the rim whatever frame the
// release falls on.
// The slam holds the ball 0.3 above rim height about 2.2 ahead of the character: from 1.6 to 4
// units out the launch then drops it through the hoop, straight or off the board.
constexpr float kDunkLift = 1.3f;   // metres the body rises
constexpr float kDunkReach = 1.9f;  // metres the body flies forward

Body Dunk(float s, float beat, float length) {
    const float takeoff = 0.12f, hangEnd = 0.58f, land = 0.82f;
    Body gather = HoldBall(Crouched(Ready(), 0.9f));
    Body rise = InAir(HoldBall(Ready()));
    rise.armL = rise.armR = {115, 16, 70, 0, 0};
    rise.legR = {75, 5, 100, 20};  // the knee drives up
    rise.legL = {-10, 4, 20, 30};
    Body cocked = rise;
    cocked.armR = {185, 4, 75, 0, -30};  // the ball behind the head
    cocked.armL = {135, 25, 30, 0, 0};
    cocked.legL = cocked.legR = {25, 6, 50, 20};
    cocked.bend = -8;
    cocked.nod = -30;
    Body slam = cocked;
    slam.armR = {162, -4, 6, 0, 55};  // reaching over the rim, wrist snapped
    slam.armL = {120, 30, 25, 0, 0};
    slam.bend = 12;
    slam.nod = -10;
    Body hang = InAir(Ready());
    hang.armL = hang.armR = {168, 8, 8, 0, 0};  // both hands on the rim
    hang.legL = hang.legR = {18, 6, 40, 25};
    Body b = Keyed(s, {{0, HoldBall(Ready())},
                       {0.09f, gather},
                       {0.2f, rise},
                       {beat - 0.13f, cocked},
                       {beat - 0.04f, slam},
                       {beat + 0.05f, slam},
                       {hangEnd, hang},
                       {land, Landing(Ready())},
                       {length, Ready()}});
    const float up = Ramp(s, takeoff, beat - 0.04f), down = Ramp(s, hangEnd, land);
    b.lift += kDunkLift * up * (1.0f - down);
    b.shiftZ += kDunkReach * Ramp(s, takeoff - 0.02f, beat - 0.04f) * (1.0f - Ramp(s, hangEnd - 0.03f, land));
    return b;
}

// ---- [Passes] -----------------------------------------------------------------------------------
// Step in and push the ball out from the chest with both hands.
Body ChestPass(float s, float beat, float length) {
    Body draw = HoldBall(Ready());
    draw.armL = draw.armR = {40, 22, 120, 0, 0};
    draw.legR = {25, 8, 30, 0};
    Body push = draw;
    push.armL = push.armR = {85, 8, 5, 0, 35};
    push.bend = 12;
    return Keyed(s, {{0, HoldBall(Ready())},
                     {beat - 0.08f, draw},
                     {beat, push},
                     {beat + 0.13f, push},
                     {length, Ready()}});
}

// From behind the head, both hands, over the defence.
Body OverheadPass(float s, float beat, float length) {
    Body back = HoldBall(Stand());
    back.armL = back.armR = {175, 18, 115, 0, 0};
    back.bend = -12;
    back.nod = -15;
    Body thrown = back;
    thrown.armL = thrown.armR = {150, 12, 8, 0, 40};  // let go above the head
    thrown.bend = 8;
    Body follow = thrown;
    follow.armL = follow.armR = {100, 12, 10, 0, 30};
    return Keyed(s, {{0, HoldBall(Ready())},
                     {beat - 0.15f, back},
                     {beat, thrown},
                     {beat + 0.17f, follow},
                     {length, Ready()}});
}

// A long step and the ball pushed down at the floor ahead.
Body BouncePass(float s, float beat, float length) {
    Body step = HoldBall(Ready());
    step.legR = {40, 6, 35, 0};
    step.bend = 20;
    step.armL = step.armR = {40, 22, 110, 0, 0};
    Body push = step;
    push.armL = push.armR = {50, 8, 5, 0, 40};
    push.bend = 28;
    return Keyed(s, {{0, HoldBall(Ready())},
                     {beat - 0.07f, step},
                     {beat, push},
                     {beat + 0.13f, push},
                     {length, Ready()}});
}

// The right hand whips the ball behind the back to the left.
Body BehindBackPass(float s, float beat, float length) {
    Body hold = Ready();
    hold.armR = {20, 20, 40, 0, 0};
    hold.armL = {50, 30, 60, 0, 0};
    Body wrap = hold;
    wrap.armR = {-30, 35, 40, 0, 0};
    wrap.twist = 15;
    Body whip = hold;
    whip.armR = {-40, -25, 20, 0, 30};
    whip.twist = -20;
    whip.turn = -40;
    return Keyed(s, {{0, hold}, {beat * 0.6f, wrap}, {beat, whip}, {beat + 0.2f, whip}, {length, Ready()}});
}

// A quick one-handed push out to the right.
Body SidePass(float s, float beat, float length) {
    Body load = HoldBall(Ready());
    load.armR = {40, 30, 100, 0, 0};
    load.twist = 15;
    Body push = load;
    push.armR = {45, 70, 5, 0, 30};
    push.twist = 25;
    push.turn = 35;
    return Keyed(s, {{0, HoldBall(Ready())},
                     {std::max(beat - 0.06f, 0.01f), load},
                     {beat, push},
                     {beat + 0.15f, push},
                     {length, Ready()}});
}

// ---- [Defence] ----------------------------------------------------------------------------------
// Sliding to the right with both hands high.
Body SideBlock(float s, float length) {
    Body slide = Stance();
    slide.legR = {30, 35, 55, 0};
    slide.legL = {35, 15, 70, 0};
    slide.lean = 4;
    slide.roll = 4;
    slide.armL = slide.armR = {170, 30, 10, 0, 0};
    slide.nod = -10;
    return Keyed(s, {{0, Stance()}, {0.05f, slide}, {0.35f, slide}, {length, Stance()}});
}

Body LowCatch(float s, float beat, float length) {
    Body scoop = Crouched(Stance(), 0.3f);
    scoop.armL = scoop.armR = {55, 15, 25, 0, 0};
    return Keyed(s,
                 {{0, Stance()}, {beat, scoop}, {0.2f, HoldBall(Ready(0.7f))}, {length, HoldBall(Ready())}});
}

Body JumpCatch(float s, float beat, float length) {
    Body up = InAir(Ready());
    up.armL = up.armR = {172, 18, 20, 0, 0};
    up.nod = -30;
    Body pulled = InAir(HoldBall(Ready()));
    pulled.armL = pulled.armR = {100, 20, 90, 0, 0};
    Body b = Keyed(s, {{0, Ready(0.6f)},
                       {beat, up},
                       {0.3f, pulled},
                       {0.45f, HoldBall(Landing(Ready()))},
                       {length, HoldBall(Ready())}});
    return Jumping(b, s, 0.02f, 0.45f, 0.35f);
}

// Up with the right hand and swat the ball away.
Body BlockSwat(float s, float beat, float length) {
    Body reach = InAir(Ready());
    reach.armR = {178, 10, 30, 0, 0};
    reach.armL = {160, 25, 20, 0, 0};
    reach.nod = -30;
    Body swat = reach;
    swat.armR = {130, 10, 5, 0, 50};
    Body after = reach;
    after.armL = after.armR = {150, 20, 20, 0, 0};
    Body b = Keyed(s, {{0, Ready(0.6f)},
                       {0.1f, reach},
                       {beat, swat},
                       {0.3f, after},
                       {0.45f, Landing(Ready())},
                       {length, Ready(0.6f)}});
    return Jumping(b, s, 0.02f, 0.45f, 0.4f);
}

// A lunge from the stance, the right hand reaching for the ball.
Body TackleLunge(float s, float beat, float length) {
    Body lunge;
    lunge.pitch = 18;
    lunge.bend = 25;
    lunge.nod = -30;
    lunge.legR = {70, 6, 75, 0};
    lunge.legL = {-25, 6, 15, 0};
    lunge.armR = {125, 10, 5, 0, 10};  // level with the ball, the chest being tipped forward
    lunge.armL = {-20, 25, 20, 0, 0};
    return Keyed(s, {{0, Stance()}, {beat, lunge}, {0.3f, lunge}, {length, Ready()}});
}

// Ankles broken: a stumble, down on the backside, hands behind, and up again.
Body FallDown(float s, float beat, float length) {
    Body stumble = Ready();
    stumble.pitch = -15;
    stumble.armL = stumble.armR = {90, 80, 20, 0, 0};
    Body sit;
    sit.pitch = -55;
    sit.legL = sit.legR = {85, 10, 25, 0};
    sit.armL = sit.armR = {-40, 20, 5, 0, 0};
    sit.nod = 20;
    Body rising = Crouched(Ready(), 1.0f);
    rising.pitch = 20;
    rising.armL = rising.armR = {60, 30, 40, 0, 0};
    return Keyed(
        s,
        {{0, Stance()}, {0.12f, stumble}, {beat, sit}, {1.0f, sit}, {1.25f, rising}, {length, Ready(0.6f)}});
}

// ---- [Skills] -----------------------------------------------------------------------------------
// The shot that never leaves the hand: up on the toes, then back down protecting the ball.
Body ShotFake(float s, float beat, float length) {
    Body rise = HoldBall(Stand());
    rise.armL = rise.armR = {120, 12, 90, 0, 0};
    rise.legL.ankle = rise.legR.ankle = 25;
    rise.lift = 0.05f;
    Body set = ShotSet(rise);
    Body protect = HoldBall(Crouched(Ready(), 0.7f));
    return Keyed(s, {{0, HoldBall(Ready())},
                     {beat * 0.6f, rise},
                     {beat, set},
                     {beat + 0.2f, protect},
                     {beat + 0.45f, HoldBall(Ready())},
                     {length, HoldBall(Ready())}});
}

// The dunk-in flies up to the rim with both hands high, takes the ball out of the air on the way,
// cocks it behind the head and hammers it down at the beat. The approach stops the character
// about 0.6 short of the rim, so the slam holds the ball over the rim's centre: both palms that
// far ahead of the feet and a little above 3.2, held still around the beat.
constexpr float kDunkInLift = 1.255f;  // metres the body rises
constexpr float kDunkInShift = 0.38f;  // metres the body leans in over the rim

Body DunkIn(float s, float beat, float length) {
    const float takeoff = 0.05f, hangEnd = 0.55f, land = 0.8f;
    Body reach = InAir(Ready());
    reach.armL = reach.armR = {170, 14, 20, 0, 0};  // both hands up for the catch
    reach.legR = {70, 5, 95, 20};
    reach.legL = {-5, 4, 25, 30};
    reach.nod = -35;
    Body cocked = reach;
    cocked.armL = cocked.armR = {185, 12, 70, 0, -20};  // the ball behind the head
    cocked.legL = cocked.legR = {30, 6, 60, 20};
    cocked.bend = -10;
    Body slam = cocked;
    slam.armL = slam.armR = {158, 12, 8, 0, 55};  // over the rim, wrists snapped
    slam.bend = 10;
    slam.nod = -15;
    Body hang = InAir(Ready());
    hang.armL = hang.armR = {168, 8, 8, 0, 0};  // both hands on the rim
    hang.legL = hang.legR = {18, 6, 40, 25};
    Body b = Keyed(s, {{0, Crouched(Ready(), 0.7f)},
                       {takeoff + 0.1f, reach},
                       {beat - 0.1f, cocked},
                       {beat - 0.03f, slam},
                       {beat + 0.06f, slam},
                       {hangEnd, hang},
                       {land, Landing(Ready())},
                       {length, Ready()}});
    const float up = Ramp(s, takeoff, beat - 0.04f), down = Ramp(s, hangEnd, land);
    b.lift += kDunkInLift * up * (1.0f - down);
    b.shiftZ += kDunkInShift * up * (1.0f - Ramp(s, hangEnd - 0.03f, land));
    return b;
}

// A burst forward, body low, arms trailing.
Body Dash(float s, float length) {
    Body burst;
    burst.pitch = 22;
    burst.bend = 12;
    burst.nod = -25;
    burst.legR = {55, 5, 80, 0};
    burst.legL = {-30, 5, 35, 0};
    burst.armL = burst.armR = {-55, 15, 10, 0, 0};
    return Keyed(s, {{0, Ready()}, {0.06f, burst}, {0.35f, burst}, {length, Ready()}});
}

// The blink: a spin into the smoke, cloaked behind the crossed forearms, gliding low with the feet
// trailing, and a sweep of the arms as it comes out.
Body Blink(float s, float length) {
    Body duck = Crouched(Ready(), 0.6f);
    duck.twist = -35;
    duck.yaw = -20;
    duck.armL = duck.armR = {95, -35, 100, 0, 0};  // forearms crossed before the face
    duck.nod = -10;
    Body glide = duck;
    glide.pitch = 18;
    glide.bend = 8;
    glide.twist = 25;
    glide.yaw = 15;
    glide.lift = 0.3f;
    glide.legR = {-35, 6, 60, 40};  // both feet trailing off the floor
    glide.legL = {-15, 6, 85, 40};
    glide.armL = glide.armR = {100, -30, 105, 0, 0};
    Body sweep = Ready(0.7f);
    sweep.armL = sweep.armR = {70, 95, 5, 0, 0};  // flung wide, clearing the smoke
    sweep.twist = 10;
    return Keyed(s, {{0, Ready()},
                     {0.05f, duck},
                     {0.12f, glide},
                     {0.28f, glide},
                     {0.36f, sweep},
                     {length, Ready()}});
}

// A flying leap forward with both arms up to block.
Body JumpTackle(float s, float length) {
    Body fly = InAir(Ready());
    fly.pitch = 20;
    fly.armL = fly.armR = {165, 25, 10, 0, 0};
    fly.legL = fly.legR = {-15, 5, 50, 20};
    fly.nod = -35;
    Body b = Keyed(s, {{0, Stance()},
                       {0.06f, Crouched(Stance(), 0.3f)},
                       {0.2f, fly},
                       {0.55f, fly},
                       {0.7f, Landing(Ready())},
                       {length, Ready()}});
    return Jumping(b, s, 0.06f, 0.7f, 0.5f);
}

Body LandRecover(float s, float beat, float length) {
    return Keyed(s, {{0, Landing(Ready())}, {beat, Crouched(Ready(), 1.0f)}, {length, Stand()}});
}

// ---- [Celebrations] -----------------------------------------------------------------------------
// Into the move over the first moments, back to standing over the last.
Body Framed(float s, float length, const Body& move) {
    const float in = Ramp(s, 0.0f, 0.3f), out = 1.0f - Ramp(s, length - 0.3f, length);
    return Mix(Stand(), move, std::min(in, out));
}

// A side-to-side two-step, arms waving overhead.
Body Dance(float s, float length) {
    const float sway = std::sin(kTau * s), beat = std::sin(2 * kTau * s);
    Body d;
    d.shiftX = 0.1f * sway;
    d.roll = 6 * sway;
    d.lean = -4 * sway;
    d.legR = {10 + 15 * std::max(0.0f, sway), 10, 20 + 30 * std::max(0.0f, sway), 0};
    d.legL = {10 + 15 * std::max(0.0f, -sway), 10, 20 + 30 * std::max(0.0f, -sway), 0};
    d.armR = {90 + 50 * sway, 60, 40, 0, 0};
    d.armL = {90 - 50 * sway, 60, 40, 0, 0};
    d.nod = 8 * beat;
    d.lift = 0.04f * (0.5f - 0.5f * std::cos(2 * kTau * s));
    return Framed(s, length, d);
}

// Crouch, swing the arms up, flip backwards tucked, land, arms up.
Body Backflip(float s, float beat) {
    Body crouch = Crouched(Stand(), 0.9f);
    crouch.armL = crouch.armR = {-50, 15, 20, 0, 0};
    Body launch = InAir(Stand());
    launch.armL = launch.armR = {175, 15, 10, 0, 0};
    launch.pitch = -20;
    Body tuck = launch;
    tuck.legL = tuck.legR = {100, 8, 120, 10};
    tuck.armL = tuck.armR = {60, 20, 90, 0, 0};
    tuck.pitch = -120;
    Body over = tuck;
    over.pitch = -250;
    Body open = tuck;
    open.legL = open.legR = {40, 6, 60, 10};
    open.armL = open.armR = {120, 40, 20, 0, 0};
    open.pitch = -330;
    Body landed = Landing(Stand());
    landed.pitch = -360;  // one whole turn: the same as upright, kept so the keys do not spin back
    landed.armL = landed.armR = {90, 40, 20, 0, 0};
    Body victory = Stand();
    victory.pitch = -360;
    victory.armL = victory.armR = {170, 35, 10, 0, 0};
    victory.nod = -20;
    Body pump = victory;
    pump.armL = pump.armR = {160, 35, 70, 0, 0};
    Body standing = Stand();
    standing.pitch = -360;
    Body b = Keyed(s, {{0, Stand()},
                       {beat - 0.1f, crouch},
                       {beat + 0.05f, launch},
                       {beat + 0.25f, tuck},
                       {beat + 0.55f, over},
                       {beat + 0.75f, open},
                       {beat + 0.85f, landed},
                       {1.9f, victory},
                       {2.3f, pump},
                       {2.7f, victory},
                       {3.1f, pump},
                       {3.5f, victory},
                       {3.8f, standing}});
    return Jumping(b, s, beat, beat + 0.85f, 1.0f);
}

// Run, drop to the knees and slide, lean back with the arms spread, pump the fists.
Body KneeSlide(float s, float beat, float length) {
    Body kneel;
    kneel.legL = kneel.legR = {5, 10, 112, 20};  // shins flat on the floor behind the knees
    kneel.pitch = -15;
    kneel.bend = -10;
    kneel.nod = -25;
    kneel.armL = kneel.armR = {120, 70, 20, 0, 0};
    Body roar = kneel;
    roar.armL = roar.armR = {150, 40, 20 + 70 * Bump(std::fmod(s, 0.5f), 0.0f, 0.5f), 0, 0};
    roar.nod = -30;
    if (s < beat) return Mix(Stand(), RunCycle(s / 0.6f, 1.0f), Ramp(s, 0.0f, 0.15f));
    Body b =
        Keyed(s, {{beat, RunCycle(beat / 0.6f, 1.0f)}, {beat + 0.2f, kneel}, {2.2f, kneel}, {2.4f, roar}});
    return Mix(b, Stand(), Ramp(s, length - 0.3f, length));
}

constexpr float kAirplaneStart = 0.2f, kAirplaneEnd = 3.4f, kAirplaneRadius = 1.4f;
float AirplaneTurn(float s) {
    return kTau * Ramp(s, kAirplaneStart, kAirplaneEnd);  // one full circle to the right
}

// Arms out as wings, banking round a circle to the right.
Body Airplane(float s, float length) {
    Body b = RunCycle(s / 0.4f, 0.6f);
    b.armL = b.armR = {0, 90, 5, 0, 0};
    b.yaw = AirplaneTurn(s) * math::kRad2Deg;
    b.roll = 20 * Bump(s, kAirplaneStart, kAirplaneEnd);
    b.nod = -10;
    Body finish = Stand();
    finish.yaw = 360;
    if (s > kAirplaneEnd) return Mix(b, finish, Ramp(s, kAirplaneEnd, length));
    return Mix(Stand(), b, Ramp(s, 0.0f, 0.3f));
}

// A step forward and a double-biceps flex, pulsing, looking round.
Body MuscleFlex(float s, float length) {
    Body flex = Stand();
    flex.armL = flex.armR = {0, 90, 120, 90, 0};
    flex.bend = -10;
    flex.legL.out = flex.legR.out = 10;
    const float pulse = Bump(s, 0.9f, 1.2f) + Bump(s, 1.7f, 2.0f) + Bump(s, 2.5f, 2.8f);
    flex.armL.elbow = flex.armR.elbow = 120 + 20 * pulse;
    flex.turn = 25 * std::sin(kTau * s / 1.6f);
    Body step = Stand();
    step.legR = {25, 3, 20, 0};
    return Keyed(s, {{0, Stand()}, {0.25f, step}, {0.6f, flex}, {length - 0.3f, flex}, {length, Stand()}});
}

// Stiff poses that snap from one to the next every 0.4 s, the head snapping with them.
Body Robot(float s) {
    Body a = Stand();
    a.armR = {90, 0, 90, 0, 0};
    a.armL = {0, 10, 90, 0, 0};
    a.turn = 45;
    const Body b = Mirror(a);
    Body c = Stand();
    c.armL = c.armR = {45, 40, 90, 0, 0};
    const Body moves[] = {Stand(), a, c, b, c, a, b, c, Stand()};
    constexpr int kLast = static_cast<int>(std::size(moves)) - 1;
    const float beats = std::max(s - 0.4f, 0.0f) / 0.4f;
    const int i = std::min(static_cast<int>(beats), kLast - 1);
    Body out = Mix(moves[i], moves[i + 1], Ramp(beats - static_cast<float>(i), 0.0f, 0.25f));
    out.legL.knee = out.legR.knee = 10 + 10 * Bump(std::fmod(s, 0.8f), 0.3f, 0.6f);
    return out;
}

// ---- dispatch -----------------------------------------------------------------------------------
Body BodyAt(const ClipRow& row, float t) {
    const float s = t * row.length, len = row.length, beat = row.beat;
    switch (row.pose) {
        case ClipPose::Idle:
            return Idle(t);
        case ClipPose::Jog:
            return RunCycle(t, 0.0f);
        case ClipPose::Run:
            return RunCycle(t, 1.0f);
        case ClipPose::DribbleIdle:
            return DribbleIdle(t);
        case ClipPose::DribbleRun:
            return DribbleRun(t);
        case ClipPose::StanceIdle:
            return StanceIdle(t);
        case ClipPose::StanceShuffleSide:
            return ShuffleSide(t);
        case ClipPose::StanceShuffleForward:
            return ShuffleFrontBack(t, 1.0f);
        case ClipPose::StanceShuffleBack:
            return ShuffleFrontBack(t, -1.0f);
        case ClipPose::Catch:
            return Catch(s, beat, len);
        case ClipPose::Spin:
            return Spin(s, len);
        case ClipPose::BackDribble:
            return BackDribble(s, beat, len);
        case ClipPose::Cross:
            return Cross(s, beat, len);
        case ClipPose::StepBackDribble:
            return StepBackDribble(s, beat, len);
        case ClipPose::Nutmeg:
            return Nutmeg(s, beat, len);
        case ClipPose::JumpShot:
            return JumpShot(s, beat, len);
        case ClipPose::Floater:
            return Floater(s, beat, len);
        case ClipPose::FadeAway:
            return FadeAway(s, beat, len);
        case ClipPose::PumpFake:
            return PumpFake(s, beat, len);
        case ClipPose::FingerRoll:
            return FingerRoll(s, beat, len);
        case ClipPose::Hook:
            return Hook(s, beat, len);
        case ClipPose::ShotFake:
            return ShotFake(s, beat, len);
        case ClipPose::Dunk:
            return Dunk(s, beat, len);
        case ClipPose::DunkIn:
            return DunkIn(s, beat, len);
        case ClipPose::ChestPass:
            return ChestPass(s, beat, len);
        case ClipPose::OverheadPass:
            return OverheadPass(s, beat, len);
        case ClipPose::BouncePass:
            return BouncePass(s, beat, len);
        case ClipPose::BehindBackPass:
            return BehindBackPass(s, beat, len);
        case ClipPose::SidePass:
            return SidePass(s, beat, len);
        case ClipPose::SideBlock:
            return SideBlock(s, len);
        case ClipPose::LowCatch:
            return LowCatch(s, beat, len);
        case ClipPose::JumpCatch:
            return JumpCatch(s, beat, len);
        case ClipPose::BlockSwat:
            return BlockSwat(s, beat, len);
        case ClipPose::TackleLunge:
            return TackleLunge(s, beat, len);
        case ClipPose::FallDown:
            return FallDown(s, beat, len);
        case ClipPose::Dash:
            return Dash(s, len);
        case ClipPose::Blink:
            return Blink(s, len);
        case ClipPose::JumpTackle:
            return JumpTackle(s, len);
        case ClipPose::LandRecover:
            return LandRecover(s, beat, len);
        case ClipPose::Dance:
            return Dance(s, len);
        case ClipPose::Backflip:
            return Backflip(s, beat);
        case ClipPose::KneeSlide:
            return KneeSlide(s, beat, len);
        case ClipPose::Airplane:
            return Airplane(s, len);
        case ClipPose::MuscleFlex:
            return MuscleFlex(s, len);
        case ClipPose::Robot:
            return Robot(s);
    }
    return Stand();
}

// ---- [Curves] -----------------------------------------------------------------------------------
anim::RootMotionCurve RootPathOf(const ClipRow& row) {
    const float len = row.length;
    auto at = [len](float seconds) { return seconds / len; };
    switch (row.pose) {
        case ClipPose::Dance:  // sway left and right twice and come back
            return [](float t) { return Vec3(0.35f * std::sin(kTau * 2 * t), 0, 0); };
        case ClipPose::Backflip:
            return anim::KeyframedPath({{at(row.beat), Vec3(0)}, {at(row.beat + 0.85f), Vec3(0, 0, -1.0f)}});
        case ClipPose::KneeSlide:
            return anim::KeyframedPath({{0, Vec3(0)},
                                        {at(row.beat), Vec3(0, 0, 2.4f)},
                                        {at(row.beat + 0.4f), Vec3(0, 0, 3.3f)},
                                        {at(row.beat + 0.8f), Vec3(0, 0, 3.9f)},
                                        {at(2.2f), Vec3(0, 0, 4.2f)}});
        case ClipPose::Airplane:
            return [len](float t) {
                const float a = AirplaneTurn(t * len);
                return Vec3(kAirplaneRadius * (1 - std::cos(a)), 0, kAirplaneRadius * std::sin(a));
            };
        case ClipPose::MuscleFlex:
            return anim::KeyframedPath({{at(0.1f), Vec3(0)}, {at(0.5f), Vec3(0, 0, 0.3f)}});
        case ClipPose::Robot:
            return anim::KeyframedPath({{at(0.4f), Vec3(0)},
                                        {at(0.8f), Vec3(0.3f, 0, 0)},
                                        {at(1.2f), Vec3(0.3f, 0, 0)},
                                        {at(1.6f), Vec3(0)},
                                        {at(2.0f), Vec3(0)},
                                        {at(2.4f), Vec3(-0.3f, 0, 0)},
                                        {at(2.8f), Vec3(-0.3f, 0, 0)},
                                        {at(3.2f), Vec3(0)}});
        default:
            return nullptr;
    }
}

// 0 with the ball in the hand, 1 on the floor.
anim::FloatCurve BallDropOf(const ClipRow& row) {
    auto cycle = [](float bounceAt) {
        return [bounceAt](float t) { return 0.5f + 0.5f * std::cos(kTau * (t - bounceAt)); };
    };
    const float len = row.length, beat = row.beat;
    auto once = [len, beat](float t) {
        const float s = t * len;
        return s < beat ? Ramp(s, beat - 0.15f, beat) : 1.0f - Ramp(s, beat, beat + 0.15f);
    };
    switch (row.pose) {
        case ClipPose::DribbleIdle:
            return cycle(0.5f);
        case ClipPose::DribbleRun:
            return cycle(0.25f);
        case ClipPose::BackDribble:
        case ClipPose::Cross:
        case ClipPose::StepBackDribble:
        case ClipPose::Nutmeg:
            return once;
        default:
            return nullptr;
    }
}

// -1 in the left hand, 0 in both, 1 in the right; the ball passes between the hands as it moves.
anim::FloatCurve BallHandOf(const ClipRow& row) {
    const float len = row.length, beat = row.beat;
    auto constant = [](float hand) { return [hand](float) { return hand; }; };
    // From `from` to `to` over clip seconds [a, b].
    auto shift = [len](float from, float to, float a, float b) {
        return [=](float t) { return Mix(from, to, Ramp(t * len, a, b)); };
    };
    switch (row.pose) {
        case ClipPose::DribbleIdle:
        case ClipPose::DribbleRun:
        case ClipPose::Spin:
        case ClipPose::StepBackDribble:
        case ClipPose::Nutmeg:
        case ClipPose::BehindBackPass:
            return constant(1.0f);
        case ClipPose::Dunk:  // carried up in both hands, slammed with the right
            return shift(0.0f, 1.0f, 0.2f, beat - 0.13f);
        case ClipPose::Catch:  // met with the right hand, then gathered in both
            return shift(1.0f, 0.0f, beat, len);
        case ClipPose::BackDribble:
        case ClipPose::Cross:
            return shift(-1.0f, 1.0f, beat - 0.05f, beat + 0.1f);
        case ClipPose::JumpShot:
        case ClipPose::FadeAway:
        case ClipPose::PumpFake:
            return shift(0.0f, 1.0f, beat - 0.08f, beat);  // off the shooting hand
        case ClipPose::Floater:
            return shift(0.0f, 1.0f, beat - 0.2f, beat - 0.06f);
        case ClipPose::FingerRoll:
        case ClipPose::Hook:
            return shift(0.0f, 1.0f, 0.0f, 0.12f);
        case ClipPose::SidePass:
            return shift(0.0f, 1.0f, 0.0f, std::max(beat - 0.06f, 0.01f));
        case ClipPose::ShotFake:
        case ClipPose::DunkIn:
        case ClipPose::ChestPass:
        case ClipPose::OverheadPass:
        case ClipPose::BouncePass:
        case ClipPose::LowCatch:
        case ClipPose::JumpCatch:
            return constant(0.0f);
        default:
            return nullptr;
    }
}
}  // namespace

anim::PoseFunction MakeCharacterPose(const ClipRow& row, std::shared_ptr<const anim::Rig> rig) {
    auto lowest = std::make_shared<const LowestPointFinder>(*rig);
    return [row, rig = std::move(rig), lowest = std::move(lowest)](float t, Pose& pose) {
        Body b = BodyAt(row, t);
        if (row.mirrored) b = Mirror(b);
        if (pose.jointCount() != rig->jointCount()) pose.Reset(rig->jointCount());
        Write(*lowest, b, pose);
    };
}

anim::RootMotionCurve MakeRootPath(const ClipRow& row) {
    auto path = RootPathOf(row);
    if (!path || !row.mirrored) return path;
    return [path](float t) {
        const Vec3 p = path(t);
        return Vec3(-p.x, p.y, p.z);
    };
}

anim::FloatCurve MakeBallDrop(const ClipRow& row) {
    return BallDropOf(row);
}

anim::FloatCurve MakeBallHand(const ClipRow& row) {
    auto hand = BallHandOf(row);
    if (!hand || !row.mirrored) return hand;
    return [hand](float t) { return -hand(t); };
}

}  // namespace hw
