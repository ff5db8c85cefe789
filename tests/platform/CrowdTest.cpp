/*
 * Drives a seeded crowd of spectators with fixed time steps and checks the action, speed and pose
 * reported for each seat. Cheer moves the crowd out of its idle state and gives each spectator an
 * action. Update counts the cheer down until everybody sits again, and Idle ends it early. Poses
 * are asked for by index and time, so the tests can sample a moment without stepping the crowd.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/kits/Kits.h"

namespace hw {
namespace {

TEST(Crowd, CheerSplitsTheCrowdAndSitsAgainAfterItsTime) {
    Crowd crowd(1000, 5);
    crowd.cheerSeconds = 3.f;
    crowd.Cheer();
    EXPECT_EQ(crowd.state(), CrowdState::Cheer);
    int cheering = 0, clapping = 0;
    for (int i = 0; i < crowd.size(); ++i) {
        cheering += crowd.action(i) == SpectatorAction::Cheer;
        clapping += crowd.action(i) == SpectatorAction::Clap;
        ASSERT_GE(crowd.speed(i), 0.7f);
        ASSERT_LE(crowd.speed(i), 1.f);
    }
    EXPECT_EQ(cheering + clapping, 1000);
    EXPECT_NEAR(cheering, 500, 60) << "cheer or clap with equal chance";

    // 179 steps of 1/60 s come to about 2.98 s, just short of the 3 s cheer. The 1/30 s step after
    // them reaches about 3.02 s, so rounding in the sum cannot decide the result.
    for (int i = 0; i < 179; ++i) crowd.Update(1.f / 60.f);
    EXPECT_EQ(crowd.state(), CrowdState::Cheer);
    crowd.Update(1.f / 30.f);
    EXPECT_EQ(crowd.state(), CrowdState::Idle);
    for (int i = 0; i < crowd.size(); ++i) ASSERT_EQ(crowd.action(i), SpectatorAction::Sit);

    crowd.Cheer();  // a restart calls idle before the cheer has run out
    crowd.Update(0.5f);
    crowd.Idle();
    EXPECT_EQ(crowd.state(), CrowdState::Idle);
    EXPECT_EQ(crowd.speed(0), 1.f);
}

TEST(Crowd, PosesSwaySeatedAndBounceWhenCheering) {
    Crowd crowd(200, 9);
    std::set<float> seatedSways;
    for (int i = 0; i < crowd.size(); ++i) {
        const CrowdMemberPose p = crowd.SpectatorPose(i, 12.5);
        ASSERT_EQ(p.offset.y, 0.f) << "seated";
        ASSERT_LE(std::abs(p.offset.x), 0.03f + 1e-6f);
        seatedSways.insert(p.offset.x);
    }
    EXPECT_GT(seatedSways.size(), 150u) << "spectators do not move in step";

    crowd.Cheer();
    for (int i = 0; i < crowd.size(); ++i) {
        float highest = 0.f;
        // Two seconds sampled at 60 poses per second, so that the highest point of a bounce is
        // caught whatever its phase.
        for (double t = 0; t < 2.0; t += 1.0 / 60.0) {
            const CrowdMemberPose p = crowd.SpectatorPose(i, t);
            ASSERT_GE(p.offset.y, 0.f);
            ASSERT_GE(p.armRaise, 0.f);
            ASSERT_LE(p.armRaise, 1.f);
            highest = std::max(highest, p.offset.y);
        }
        if (crowd.action(i) == SpectatorAction::Cheer)
            ASSERT_GT(highest, 0.2f) << i;
        else
            ASSERT_LT(highest, 0.05f) << i;
    }

    const CrowdMemberPose none = crowd.SpectatorPose(-1, 1.0);
    EXPECT_EQ(none.action, SpectatorAction::Sit);
    // Valid indices end at 199, so 200 is the first one past the crowd; the NaN time must not
    // reach the offset either.
    EXPECT_EQ(crowd.SpectatorPose(200, NAN).offset, Vec3(0.f));
}

TEST(Crowd, SameSeedSameCrowd) {
    Crowd a(64, 77), b(64, 77), c(64, 78);
    a.Cheer();
    b.Cheer();
    c.Cheer();
    int differ = 0;
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(a.action(i), b.action(i));
        ASSERT_EQ(a.SpectatorPose(i, 3.25).offset, b.SpectatorPose(i, 3.25).offset);
        differ += a.action(i) != c.action(i);
    }
    EXPECT_GT(differ, 0);
    EXPECT_EQ(Crowd(-5, 1).size(), 0);
    EXPECT_EQ(Crowd(1 << 30, 1).size(), Crowd::kMaxSpectators);
}

}  // namespace
}  // namespace hw
