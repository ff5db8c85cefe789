/*
 * Pins the engine's math functions to fixed conventions: rotations given in degrees, scalar
 * helpers, smooth damping, vector operations and ballistic launches. Much of the work is done by
 * tables of inputs and wanted results, walked by a loop that names the failing row. Results are
 * compared through VecNear, EulerNear and SameRotation, which print the values when they differ.
 * Two of these lean on DeltaAngle and QuatAngle, themselves under test here, so a fault in either
 * also shows up as failures among the rotation tests. The tests share constants but no changing
 * state, so they can run in any order or alone.
 */
#include "platform/engine/Math.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace hw::math {
namespace {

std::string Str(Vec3 v) {
    return fmt::format("({}, {}, {})", v.x, v.y, v.z);
}

::testing::AssertionResult VecNear(Vec3 got, Vec3 want, float tol = 1e-4f) {
    // The tolerance bounds the length of the error vector, not each component. A NaN in the result
    // makes the comparison false, so it lands in the failure branch.
    if (glm::length(got - want) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << Str(got) << ", want " << Str(want);
}

// Angles compared on the circle, so 359.9999 matches 0.
::testing::AssertionResult EulerNear(Vec3 got, Vec3 want, float tol = 1e-2f) {
    // The three components are compared one by one, so two triples that describe the same rotation
    // in different ways do not match. Use SameRotation where only the rotation matters.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(DeltaAngle(got[i], want[i])) > tol)
            return ::testing::AssertionFailure() << "got " << Str(got) << ", want " << Str(want);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameRotation(Quat got, Quat want, float tolDeg = 1e-2f) {
    // Measures the one turn that leads from one rotation to the other, so neither the sign of the
    // quaternion nor the choice of Euler angles counts. A NaN angle fails the test below, as it is
    // not <= anything.
    const float a = QuatAngle(got, want);
    if (a <= tolDeg) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ by " << a << " degrees";
}

const Vec3 kLeft{-1, 0, 0}, kDown{0, -1, 0}, kBack{0, 0, -1};
// Sine and cosine of 30 degrees, for the rows that pitch by 30.
const float kS30 = 0.5f, kC30 = std::sqrt(3.0f) / 2.0f;

// ---- Rotations ---------------------------------------------------------------------------------

TEST(MathEuler, RotatesBasisVectorsWithGameConventions) {
    struct Case {
        Vec3 euler, in, out;
    };
    // The rows fix the axis, the sign and the order of the turns. For {30, 90, 0}, pitch takes
    // forward to (0, -0.5, 0.866), then yaw swings the z part onto x, giving (0.866, -0.5, 0). For
    // {0, 90, 90}, roll takes right to up and yaw leaves up alone; with yaw first, right would
    // become back and stay there under the roll.
    const std::vector<Case> cases = {
        {{0, 90, 0}, kForward, kRight},  // positive yaw turns forward to the right
        {{0, -90, 0}, kForward, kLeft},
        {{0, 180, 0}, kForward, kBack},
        {{30, 0, 0}, kForward, {0, -kS30, kC30}},  // positive pitch looks down
        {{90, 0, 0}, kForward, kDown},
        {{0, 0, 90}, kRight, kUp},                  // positive roll turns right upwards
        {{30, 90, 0}, kForward, {kC30, -kS30, 0}},  // pitch first, then turned about the vertical
        {{0, 90, 90}, kRight, kUp},                 // roll before yaw
        {{0, 90, 90}, kForward, kRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("euler " + Str(c.euler) + " applied to " + Str(c.in));
        EXPECT_TRUE(VecNear(FromEuler(c.euler) * c.in, c.out));
    }
}

TEST(MathEuler, PitchedViewKeepsItsHeadingUnderYaw) {
    for (float pitch : {-80.0f, -30.0f, 0.0f, 45.0f, 85.0f})
        for (float yaw : {-170.0f, -45.0f, 0.0f, 60.0f, 135.0f, 300.0f}) {
            SCOPED_TRACE(fmt::format("pitch {} yaw {}", pitch, yaw));
            const Vec3 f = Forward(FromEuler(pitch, yaw, 0));
            // The horizontal part of the forward vector has length cos(pitch), which yaw splits
            // into a sine on x and a cosine on z; y is -sin(pitch) because positive pitch looks
            // down. Pitch -30 and yaw 60 give (0.75, 0.5, 0.433).
            const float cp = std::cos(pitch * kDeg2Rad);
            const Vec3 want(std::sin(yaw * kDeg2Rad) * cp, -std::sin(pitch * kDeg2Rad),
                            std::cos(yaw * kDeg2Rad) * cp);
            EXPECT_TRUE(VecNear(f, want));
            // Without roll the up vector's height is cos(pitch). A roll r would multiply it by
            // cos(r), so any tilt large enough to matter lowers the value.
            EXPECT_NEAR(Up(FromEuler(pitch, yaw, 0)).y, cp, 1e-5f) << "no roll creeps in";
        }
}

TEST(MathEuler, ToEulerReturnsAnglesInRangeAndRoundTrips) {
    struct Case {
        Vec3 in, out;
    };
    // Each input keeps its pitch between -90 and 90, where the same triple can come back. Beyond
    // that the rotation has an equivalent triple with pitch inside the range, and the input could
    // not be expected unchanged.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{0, 750, 0}, {0, 30, 0}},
        {{-45, 180, 0}, {315, 180, 0}},
        {{89, 45, 0}, {89, 45, 0}},
        {{45, 270, 15}, {45, 270, 15}},
        {{0, -0.001f, 0}, {0, 359.999f, 0}},
        {{0, -1e-6f, 0}, {0, 0, 0}},  // 360 - 1e-6 rounds to 360 in float: must read 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("euler " + Str(c.in));
        const Vec3 e = ToEuler(FromEuler(c.in));
        for (int i = 0; i < 3; ++i) {
            // These strict bounds are what catch a raw 360 in the last row. EulerNear compares on
            // the circle and would accept 360 in place of 0.
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
        EXPECT_TRUE(EulerNear(e, c.out));
    }
}

TEST(MathEuler, RandomRotationsSurviveTheRoundTrip) {
    // The seed is fixed, so a failure comes back on the next run. Pitch stops at 88 to stay clear
    // of gimbal lock, which has its own test, while yaw and roll run two full turns either way.
    // Such angles do not return as given, so the rotations are compared, not the triples.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> any(-720.0f, 720.0f), pitch(-88.0f, 88.0f);
    for (int i = 0; i < 2000; ++i) {
        const Quat q = FromEuler(pitch(rng), any(rng), any(rng));
        const Vec3 e = ToEuler(q);
        ASSERT_TRUE(SameRotation(FromEuler(e), q, 0.02f)) << "at " << Str(e);
    }
}

TEST(MathEuler, GimbalLockKeepsTheRotationAndPutsTurnInYaw) {
    EXPECT_TRUE(EulerNear(ToEuler(FromEuler(90, 30, 0)), {90, 30, 0}));
    EXPECT_TRUE(EulerNear(ToEuler(FromEuler(-90, 30, 0)), {270, 30, 0}));
    // At pitch 90 or -90 yaw and roll turn about the same vertical line, so only their combined
    // turn can be recovered; ToEuler reports it as yaw with roll 0. At pitch 90 roll counts
    // against yaw: (90, 30, 20) is the same rotation as (90, 10, 0). At -90 it adds: (-90, 100,
    // 45) is (-90, 145, 0).
    for (Vec3 e : {Vec3(90, 30, 20), Vec3(-90, 100, 45)}) {
        const Vec3 back = ToEuler(FromEuler(e));
        EXPECT_TRUE(SameRotation(FromEuler(back), FromEuler(e))) << Str(e);
        EXPECT_NEAR(back.z, 0.0f, 1e-3f);
    }
}

TEST(MathRotation, LookRotation) {
    struct Case {
        const char* what;
        Vec3 forward, up, wantForward, wantUp;
    };
    // Forward may have any length, and up only settles the roll: in "down 45" it is tilted to
    // stand at right angles to forward. Looking straight up or down, kUp is parallel to forward
    // and says nothing about roll; the wanted result is then the plain pitch of -90 or 90 with no
    // yaw.
    const std::vector<Case> cases = {
        {"along +x", {3, 0, 0}, kUp, kRight, kUp},
        {"down 45", {0, -1, 1}, kUp, glm::normalize(Vec3(0, -1, 1)), glm::normalize(Vec3(0, 1, 1))},
        {"rolled by up", kForward, kRight, kForward, kRight},
        {"straight up", {0, 2, 0}, kUp, kUp, kBack},
        {"straight down", {0, -2, 0}, kUp, kDown, kForward},
        {"zero forward is identity", {0, 0, 0}, kUp, kForward, kUp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Quat q = LookRotation(c.forward, c.up);
        EXPECT_TRUE(IsFinite(q));
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        EXPECT_TRUE(VecNear(Forward(q), c.wantForward));
        EXPECT_TRUE(VecNear(Up(q), c.wantUp));
    }
    // Ties the result to the Euler conventions, here with the default up: facing +x is yaw 90, and
    // facing down and ahead equally is pitch 45.
    EXPECT_TRUE(EulerNear(ToEuler(LookRotation({1, 0, 0})), {0, 90, 0}));
    EXPECT_TRUE(EulerNear(ToEuler(LookRotation({0, -1, 1})), {45, 0, 0}));
}

TEST(MathRotation, FromToRotationTurnsOneDirectionOntoAnother) {
    // The inputs need not be unit length. Opposite pairs such as up and down have no single
    // shortest axis, as their cross product is zero, so the checks ask only for the right end
    // direction and a turn of 180.
    const std::vector<std::pair<Vec3, Vec3>> cases = {
        {kForward, kRight}, {{1, 2, 3}, {-3, 0.5f, 2}}, {kUp, kDown}, {kForward, kBack}, {kRight, {5, 0, 0}},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(Str(from) + " -> " + Str(to));
        const Quat q = FromToRotation(from, to);
        EXPECT_TRUE(VecNear(q * glm::normalize(from), glm::normalize(to)));
        // If the whole turn is no larger than the angle between the two directions, no extra twist
        // about the target has been added.
        EXPECT_NEAR(QuatAngle(Identity(), q), Angle(from, to), 1e-2f) << "shortest turn";
    }
    EXPECT_TRUE(SameRotation(FromToRotation({0, 0, 0}, kUp), Identity()));
}

TEST(MathRotation, QuatAngle) {
    EXPECT_NEAR(QuatAngle(Identity(), FromEuler(0, 90, 0)), 90.0f, 1e-3f);
    EXPECT_NEAR(QuatAngle(Identity(), FromEuler(0, 270, 0)), 90.0f, 1e-3f);
    // A tiny angle must not vanish. An arc cosine of the quaternions' dot product would read 0
    // here, since cos(0.005 degrees) rounds to 1 in float.
    EXPECT_NEAR(QuatAngle(FromEuler(0, 10, 0), FromEuler(0, 10.01f, 0)), 0.01f, 1e-3f);
    const Quat q = FromEuler(20, 30, 40);
    EXPECT_NEAR(QuatAngle(q, -q), 0.0f, 1e-4f) << "q and -q are one rotation";
}

TEST(MathRotation, SlerpAndLerpClampAndTakeTheShortArc) {
    const Quat a = FromEuler(0, 10, 0), b = FromEuler(0, 350, 0);
    // Yaw 10 and yaw 350 are 20 degrees apart through 0, so halfway is the identity. Passing -b
    // gives the same rotation with the opposite sign, and the blend has to notice this or it would
    // take the long way round. The length check holds Lerp to a unit result, as a straight blend
    // of two unit quaternions is shorter than 1.
    for (auto blend : {&Slerp, &Lerp}) {
        EXPECT_TRUE(SameRotation(blend(a, b, 0.5f), Identity())) << "through 0, not 180";
        EXPECT_TRUE(SameRotation(blend(a, b, 2.0f), b));
        EXPECT_TRUE(SameRotation(blend(a, b, -1.0f), a));
        EXPECT_TRUE(SameRotation(blend(a, -b, 0.5f), Identity()));
        EXPECT_NEAR(glm::length(blend(Identity(), FromEuler(0, 170, 0), 0.3f)), 1.0f, 1e-5f);
    }
    // Only Slerp is held to even angles: a quarter of 90 is 22.5. A normalised straight blend
    // would give about 21.6.
    EXPECT_TRUE(SameRotation(Slerp(Identity(), FromEuler(0, 90, 0), 0.25f), FromEuler(0, 22.5f, 0)));
    EXPECT_TRUE(SameRotation(SlerpUnclamped(Identity(), FromEuler(0, 40, 0), 1.5f), FromEuler(0, 60, 0)));
}

TEST(MathRotation, RotateTowardsInverseAndDirections) {
    const Quat target = FromEuler(0, 90, 0);
    // The step is a limit in degrees. With 200 allowed and only 90 to go, the result is the target
    // itself, not a turn past it.
    EXPECT_TRUE(SameRotation(RotateTowards(Identity(), target, 30), FromEuler(0, 30, 0)));
    EXPECT_TRUE(SameRotation(RotateTowards(Identity(), target, 200), target));
    EXPECT_TRUE(SameRotation(target * Inverse(target), Identity()));
    EXPECT_TRUE(VecNear(InverseTransformDirection(target, kRight), kForward));
    EXPECT_TRUE(VecNear(TransformDirection(target, kForward), kRight));
    EXPECT_TRUE(VecNear(Right(target), kBack));
    // The axis is normalised first, so its length of 5 does not change the angle. A zero axis has
    // no direction and yields the identity.
    EXPECT_TRUE(SameRotation(AngleAxis(90, {0, 5, 0}), target));
    EXPECT_TRUE(SameRotation(AngleAxis(90, {0, 0, 0}), Identity()));
}

// ---- Scalars -----------------------------------------------------------------------------------

TEST(MathScalar, Table) {
    struct Case {
        const char* what;
        float got, want;
    };
    // DeltaAngle lies above -180 and up to 180, so both half turns read 180. LerpAngle does not
    // wrap its result (350 towards 10 gives 360 halfway), whereas MoveTowardsAngle returns the
    // target as given once it arrives, 10 and not 370. SmoothStep at a quarter is 10 * (3 * 0.0625
    // - 2 * 0.015625) = 1.5625. Equal ends in InverseLerp and a zero length in Repeat give 0 where
    // a plain division would give NaN.
    const std::vector<Case> cases = {
        {"Clamp below", Clamp(-2, -1, 1), -1},
        {"Clamp above", Clamp(3, -1, 1), 1},
        {"Clamp01", Clamp01(1.5f), 1},
        {"Lerp clamps high", Lerp(0, 10, 1.5f), 10},
        {"Lerp clamps low", Lerp(0, 10, -1), 0},
        {"LerpUnclamped", LerpUnclamped(0, 10, 1.5f), 15},
        {"InverseLerp inside", InverseLerp(10, 20, 15), 0.5f},
        {"InverseLerp clamps", InverseLerp(10, 20, 25), 1},
        {"InverseLerp reversed", InverseLerp(20, 10, 12), 0.8f},
        {"InverseLerp a==b", InverseLerp(5, 5, 5), 0},
        {"MoveTowards step", MoveTowards(0, 10, 3), 3},
        {"MoveTowards arrives", MoveTowards(0, 10, 30), 10},
        {"MoveTowards down", MoveTowards(10, 0, 3), 7},
        {"DeltaAngle across 0", DeltaAngle(10, 350), -20},
        {"DeltaAngle back", DeltaAngle(350, 10), 20},
        {"DeltaAngle half turn", DeltaAngle(0, 180), 180},
        {"DeltaAngle minus half turn", DeltaAngle(0, -180), 180},
        {"DeltaAngle many turns", DeltaAngle(0, 725), 5},
        {"MoveTowardsAngle short way", MoveTowardsAngle(350, 10, 5), 355},
        {"MoveTowardsAngle arrives", MoveTowardsAngle(350, 10, 30), 10},
        {"LerpAngle short way", LerpAngle(350, 10, 0.5f), 360},
        {"LerpAngle clamps", LerpAngle(0, 90, 3), 90},
        {"Repeat", Repeat(370, 360), 10},
        {"Repeat negative", Repeat(-10, 360), 350},
        {"Repeat zero length", Repeat(5, 0), 0},
        {"PingPong rising", PingPong(1.5f, 2), 1.5f},
        {"PingPong falling", PingPong(3, 2), 1},
        {"PingPong back at 0", PingPong(4, 2), 0},
        {"SmoothStep mid", SmoothStep(0, 10, 0.5f), 5},
        {"SmoothStep quarter", SmoothStep(0, 10, 0.25f), 1.5625f},
        {"SmoothStep clamps", SmoothStep(0, 10, 2), 10},
        {"Sign zero", Sign(0), 1},
        {"Sign negative zero", Sign(-0.0f), 1},
        {"Sign negative", Sign(-0.5f), -1},
        {"Sign positive", Sign(3), 1},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.got, c.want, 1e-4f) << c.what;
    // The four checks bracket the tolerance: near 1 it covers a last-bit difference but not 0.001,
    // and near 0 it covers a denormal but not 1e-6.
    EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Approximately(1.0f, 1.001f));
    EXPECT_TRUE(Approximately(0.0f, 1e-40f));
    EXPECT_FALSE(Approximately(0.0f, 1e-6f));
}

// ---- Smooth damp -------------------------------------------------------------------------------

TEST(MathSmoothDamp, ApproachesWithoutOvershootAndRespectsMaxSpeed) {
    const float dt = 1.0f / 60.0f;
    float x = 0, v = 0, prev = 0;
    for (int i = 0; i < 300; ++i) {
        // The velocity v is both input and output: it carries the motion from one call to the
        // next, so a caller has to keep one per damped value. The 300 steps make 5 seconds, many
        // times the smoothing time of 0.3.
        x = SmoothDamp(x, 10, v, 0.3f, std::numeric_limits<float>::infinity(), dt);
        ASSERT_GE(x, prev);
        ASSERT_LE(x, 10.0f);
        prev = x;
    }
    EXPECT_NEAR(x, 10.0f, 1e-3f);
    EXPECT_NEAR(v, 0.0f, 1e-2f);

    float y = 0, vy = 0;
    // With 100 to cover, the speed limit rules the motion. The lower bound below makes sure the
    // limit slows the value without holding it still.
    for (int i = 0; i < 60; ++i) y = SmoothDamp(y, 100, vy, 0.3f, 2.0f, dt);
    EXPECT_LE(y, 2.0f + 1e-3f) << "one second at no more than 2 m/s";
    EXPECT_GT(y, 1.0f);
}

TEST(MathSmoothDamp, VectorMatchesScalarAlongAnAxisAndIgnoresZeroTime) {
    const float dt = 1.0f / 60.0f;
    float x = 3, vx = 0;
    Vec3 p(3, 0, 0), vp(0);
    for (int i = 0; i < 120; ++i) {
        x = SmoothDamp(x, -4, vx, 0.25f, 20.0f, dt);
        // Along a single axis the vector form must limit speed just as the scalar form does, and
        // must leak nothing into the other components.
        p = SmoothDamp(p, Vec3(-4, 0, 0), vp, 0.25f, 20.0f, dt);
        ASSERT_NEAR(p.x, x, 1e-4f);
        ASSERT_EQ(p.y, 0.0f);
    }
    Vec3 v(1, 2, 3);
    // A step of zero time returns the current value and leaves the velocity alone. Both
    // comparisons are exact, since nothing may be recomputed and rounded.
    EXPECT_EQ(SmoothDamp(Vec3(5), Vec3(0), v, 0.3f, 10, 0.0f), Vec3(5));
    EXPECT_EQ(v, Vec3(1, 2, 3));
}

// ---- Vectors -----------------------------------------------------------------------------------

TEST(MathVector, Table) {
    struct Case {
        const char* what;
        Vec3 got, want;
    };
    // Normals and directions here are not unit length, so the projections must divide by the
    // squared length: (1, 2, 3) on (0, 2, 0) is still (0, 2, 0). A zero normal removes nothing and
    // a zero direction projects to zero. ClampMagnitude halves (3, 4, 0), of length 5, to reach
    // 2.5. Normalized gives zero, not a huge scale, for a vector as short as 1e-6.
    const std::vector<Case> cases = {
        {"Lerp clamps", Lerp(Vec3(0), Vec3(10, 0, 0), 2), {10, 0, 0}},
        {"LerpUnclamped", LerpUnclamped(Vec3(0), Vec3(10, 0, 0), 2), {20, 0, 0}},
        {"MoveTowards step", MoveTowards(Vec3(0), Vec3(0, 0, 10), 4), {0, 0, 4}},
        {"MoveTowards arrives", MoveTowards(Vec3(0), Vec3(0, 0, 10), 40), {0, 0, 10}},
        {"ProjectOnPlane", ProjectOnPlane({1, 2, 3}, {0, 5, 0}), {1, 0, 3}},
        {"ProjectOnPlane zero normal", ProjectOnPlane({1, 2, 3}, Vec3(0)), {1, 2, 3}},
        {"Project", Project({1, 2, 3}, {0, 2, 0}), {0, 2, 0}},
        {"Project zero", Project({1, 2, 3}, Vec3(0)), {0, 0, 0}},
        {"ClampMagnitude", ClampMagnitude({3, 4, 0}, 2.5f), {1.5f, 2, 0}},
        {"ClampMagnitude short", ClampMagnitude({3, 4, 0}, 10), {3, 4, 0}},
        {"Normalized", Normalized({0, 0, 2}), kForward},
        {"Normalized zero", Normalized(Vec3(0)), {0, 0, 0}},
        {"Normalized tiny", Normalized(Vec3(1e-6f, 0, 0)), {0, 0, 0}},
        {"Reflect", Reflect({1, -1, 0}, kUp), {1, 1, 0}},
    };
    for (const auto& c : cases) EXPECT_TRUE(VecNear(c.got, c.want)) << c.what;
    EXPECT_FLOAT_EQ(Distance({1, 1, 1}, {4, 5, 1}), 5.0f);
}

TEST(MathVector, AnglesInDegrees) {
    EXPECT_NEAR(Angle(kRight, kUp), 90.0f, 1e-4f);
    EXPECT_NEAR(Angle(kRight, {-3, 0, 0}), 180.0f, 1e-4f);
    // The tolerance is wider here because near 0 degrees a small rounding error in the cosine
    // becomes a much larger one in the angle.
    EXPECT_NEAR(Angle({1, 1, 0}, {2, 2, 0}), 0.0f, 1e-2f);
    EXPECT_EQ(Angle(Vec3(0), kUp), 0.0f);
    EXPECT_NEAR(SignedAngle(kForward, kRight, kUp), 90.0f, 1e-4f);
    EXPECT_NEAR(SignedAngle(kForward, kLeft, kUp), -90.0f, 1e-4f);
    // Sign agrees with yaw: turning forward by +40 of yaw is +40 about up.
    EXPECT_NEAR(SignedAngle(kForward, FromEuler(0, 40, 0) * kForward, kUp), 40.0f, 1e-3f);
    EXPECT_NEAR(SignedAngle(kForward, FromEuler(25, 0, 0) * kForward, kRight), 25.0f, 1e-3f);
}

// ---- Ballistics --------------------------------------------------------------------------------

TEST(MathBallistic, MatchesTheRangeFormula) {
    // On level ground the speed squared is g * range / sin(2 * angle) = 98.1. At 45 degrees it
    // splits evenly, so each component is the root of 49.05, about 7.
    const auto v = BallisticVelocity({0, 0, 0}, {10, 0, 0}, 45, -9.81f);
    ASSERT_TRUE(v.has_value());
    EXPECT_TRUE(VecNear(*v, {std::sqrt(49.05f), std::sqrt(49.05f), 0}));
}

TEST(MathBallistic, LaunchPassesThroughTheTargetAtTheGivenElevation) {
    struct Case {
        Vec3 start, target;
        float angle, gravity;
    };
    const std::vector<Case> cases = {
        {{-10, 1.8f, 3}, {-27, 3.05f, 0}, 45, -9.81f},  // a jump shot at the hoop
        {{0, 2, 0}, {5, 3.05f, -4}, 60, -9.81f},
        {{3, 1, 3}, {-12, 0.5f, 8}, 16, -9.81f},
        {{0, 2, 0}, {3, 3.05f, 0}, 50, -25.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Str(c.start) + " -> " + Str(c.target));
        const auto v = BallisticVelocity(c.start, c.target, c.angle, c.gravity);
        ASSERT_TRUE(v.has_value());
        // Flies the launch without using the solver: time is flat distance over horizontal speed,
        // and gravity, given as a negative number, is added to the height. In the first row the
        // flat distance is 17.26 and the horizontal speed about 9.55, so after 1.81 s the height
        // is 1.8 + 17.26 - 16.01 = 3.05.
        const float vh = std::sqrt(v->x * v->x + v->z * v->z);
        EXPECT_NEAR(std::atan2(v->y, vh) * kRad2Deg, c.angle, 1e-3f);
        const Vec3 flat(c.target.x - c.start.x, 0, c.target.z - c.start.z);
        const float t = glm::length(flat) / vh;
        const Vec3 at = c.start + *v * t + Vec3(0, 0.5f * c.gravity * t * t, 0);
        EXPECT_TRUE(VecNear(at, c.target, 1e-3f));
    }
}

TEST(MathBallistic, EmptyWhenNoFiniteLaunchExists) {
    // Gravity only bends the path below the launch line. At 45 degrees that line is 1 m up after 1
    // m, so a target 5 m up cannot be reached at any speed, and one straight above even less so.
    EXPECT_FALSE(BallisticVelocity({0, 0, 0}, {0, 5, 0}, 45, -9.81f)) << "straight above";
    EXPECT_FALSE(BallisticVelocity({0, 0, 0}, {1, 5, 0}, 45, -9.81f)) << "above the launch line";
    EXPECT_FALSE(BallisticVelocity({2, 1, 2}, {2, 1, 2}, 45, -9.81f)) << "start on the target";
    EXPECT_FALSE(BallisticVelocity({0, std::nanf(""), 0}, {10, 0, 0}, 45, -9.81f));
}

}  // namespace
}  // namespace hw::math
