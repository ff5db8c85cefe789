#include <gtest/gtest.h>

#include "common/Team.h"
#include "common/Timers.h"

namespace hw {
namespace {

TEST(Team, NamesEverySideAndSurvivesAWordOffTheList) {
    // The values travel as 32-bit networked words; a reorder would break every peer.
    EXPECT_STREQ(ToString(static_cast<Team>(0)), "None");
    EXPECT_STREQ(ToString(static_cast<Team>(1)), "Red");
    EXPECT_STREQ(ToString(static_cast<Team>(2)), "Blue");
    EXPECT_STREQ(ToString(static_cast<Team>(7)), "Unknown");
    EXPECT_STREQ(ToString(static_cast<Team>(-1)), "Unknown");
}

TEST(Timers, CountDownPastZeroWithoutClampingAndZeroIsNeitherOpenNorActive) {
    float t = 0.5f;
    CountDown(t, 0.25f);
    EXPECT_FALSE(GateOpen(t));
    EXPECT_TRUE(EffectActive(t));

    CountDown(t, 0.25f);  // exactly 0: a cooldown is still closed, an effect is over
    EXPECT_FLOAT_EQ(t, 0.0f);
    EXPECT_FALSE(GateOpen(t));
    EXPECT_FALSE(EffectActive(t));

    CountDown(t, 0.25f);
    EXPECT_TRUE(GateOpen(t));
    CountDown(t, 10.0f);
    EXPECT_FLOAT_EQ(t, -10.25f);
}

}  // namespace
}  // namespace hw
