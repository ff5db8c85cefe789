// A character's turn about the vertical, on the yaw alone: the same turn as blending the upright
// rotations it replaces, the short way round, never past the target.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Math.h"
#include "player/Facing.h"

namespace hw::test {
namespace {

Vec3 Along(float yawDegrees) {
    const float r = yawDegrees * math::kDeg2Rad;
    return Vec3(std::sin(r), 0.0f, std::cos(r));
}

// The rotations' own blend: from the body's upright rotation towards one looking along `along`.
float BlendedYaw(float yaw, Vec3 along, float t) {
    const Quat from = math::FromEuler(0.0f, yaw, 0.0f);
    return math::ToEuler(math::Lerp(from, math::LookRotation(along), t)).y;
}

TEST(Facing, TurnsAsTheBlendOfTheUprightRotationsTheShortWayRound) {
    const struct {
        const char* what;
        float yaw;
        Vec3 along;
        float t;
        float expected;  // degrees, up to whole turns
    } rows[] = {
        {"a quarter turn, half way", 0.0f, Vec3(1, 0, 0), 0.5f, 45.0f},
        {"across north from the west side", 350.0f, Along(10.0f), 0.5f, 0.0f},
        {"across north from the east side", 10.0f, Along(350.0f), 0.5f, 0.0f},
        {"a long way round in degrees, short in turns", 5.0f, Along(-20.0f), 1.0f, 340.0f},
        {"the whole way", 170.0f, Along(-170.0f), 1.0f, 190.0f},
        {"nothing of the way", 123.0f, Vec3(0, 0, -1), 0.0f, 123.0f},
        {"a fraction past 1 is the whole way", 0.0f, Vec3(0, 0, -1), 3.0f, 180.0f},
        {"already facing it", 90.0f, Vec3(2, 0, 0), 0.7f, 90.0f},
        {"an unnormalised direction", 30.0f, Vec3(0, 0, 5), 0.25f, -1.0f},
        {"a yaw beyond a whole turn", 725.0f, Along(15.0f), 0.4f, -1.0f},
    };
    for (const auto& r : rows) {
        const float turned = facing::TurnTowards(r.yaw, r.along, r.t);
        const float blended = BlendedYaw(r.yaw, r.along, r.t);
        EXPECT_NEAR(math::DeltaAngle(blended, turned), 0.0f, 1e-3f) << r.what;
        if (r.expected >= 0.0f) {
            EXPECT_NEAR(math::DeltaAngle(r.expected, turned), 0.0f, 1e-3f) << r.what;
        }
    }
}

// Small fractions as a frame's turn gives them: quick at first, slower as the gap closes, and
// never overshooting, whichever side the target lies on.
TEST(Facing, RepeatedFramesCloseTheGapWithoutOvershooting) {
    for (const float target : {170.0f, -170.0f, 1.0f, -1.0f}) {
        float yaw = 0.0f, gap = std::fabs(math::DeltaAngle(yaw, target));
        for (int frame = 0; frame < 120; ++frame) {
            yaw = facing::TurnTowards(yaw, Along(target), 8.0f / 60.0f);
            const float now = math::DeltaAngle(yaw, target);
            EXPECT_LE(std::fabs(now), gap + 1e-4f) << "towards " << target << " at frame " << frame;
            EXPECT_GE(now * target, -1e-3f) << "past " << target << " at frame " << frame;
            gap = std::fabs(now);
        }
        EXPECT_LT(gap, 0.5f) << "two seconds bring the body round to " << target;
    }
}

}  // namespace
}  // namespace hw::test
