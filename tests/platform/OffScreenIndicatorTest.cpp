/*
 * Checks where the arrow for a target is drawn: at the target's own screen point when it is in
 * view, otherwise on a rectangle set in from the screen edges, turned towards the target. A simple
 * pinhole camera stands in for the real one, so the wanted pixels can be worked out by hand. The
 * camera reads the Screen afresh at each call, while the indicator keeps the size it last took in
 * until RecomputeScreenCenter; the last test relies on that difference.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/World.h"
#include "platform/kits/Kits.h"

namespace hw {
namespace {

// A camera at the origin looking along +z with a 90 degree horizontal view.
WorldToScreen PinholeCamera(const Screen& s) {
    // The screen is captured by reference and must outlive the returned function. Behind the
    // camera the negative depth mirrors the point: (1, 0, -10) lands at x = 640 - 64 = 576, left
    // of centre though the target is to the right. Place has to undo this.
    return [&s](Vec3 p) {
        const float f = s.width * 0.5f;
        return Vec3(s.width * 0.5f + f * p.x / p.z, s.height * 0.5f - f * p.y / p.z, p.z);
    };
}

TEST(OffScreenIndicator, PlacesTheArrowOnTheInsetEdge) {
    Screen screen;  // 1280 x 720
    OffScreenIndicator indicator(screen, 50.f);
    const WorldToScreen camera = PinholeCamera(screen);
    struct Case {
        const char* what;
        Vec3 target;
        bool onScreen;
        bool behind;
        Vec2 position;
        float angle;
    };
    // With a margin of 50 the rectangle runs from 50 to 1230 and from 50 to 670. "Far left and
    // down" heads off diagonally and meets the bottom after 310 pixels, so x is 640 - 310 = 330.
    // Angles count from the right with up as 90, although screen y grows downwards. Straight
    // behind has no direction of its own and goes to the bottom.
    for (const Case& c : {
             Case{"ahead", {0, 0, 10}, true, false, {640, 360}, 0},
             Case{"ahead, right", {5, 0, 10}, true, false, {960, 360}, 0},
             Case{"far right", {30, 0, 10}, false, false, {1230, 360}, 0},
             Case{"far up", {0, 30, 10}, false, false, {640, 50}, 90},
             Case{"far left and down", {-30, -30, 10}, false, false, {330, 670}, -135},
             Case{"behind, a little right", {1, 0, -10}, false, true, {1230, 360}, 0},
             Case{"behind, a little up", {0, 1, -10}, false, true, {640, 50}, 90},
             Case{"straight behind", {0, 0, -10}, false, true, {640, 670}, -90},
         }) {
        const IndicatorPlacement p = indicator.Place(camera, c.target);
        EXPECT_EQ(p.onScreen, c.onScreen) << c.what;
        EXPECT_EQ(p.behind, c.behind) << c.what;
        EXPECT_NEAR(p.position.x, c.position.x, 1e-3f) << c.what;
        EXPECT_NEAR(p.position.y, c.position.y, 1e-3f) << c.what;
        EXPECT_NEAR(p.angle, c.angle, 1e-3f) << c.what;
    }
}

TEST(OffScreenIndicator, OffScreenArrowsStayOnTheInsetRectangle) {
    Screen screen;
    OffScreenIndicator indicator(screen, 40.f);
    const WorldToScreen camera = PinholeCamera(screen);
    for (int deg = 0; deg < 360; deg += 7) {
        for (float depth : {-20.f, -1.f, 0.f, 0.5f, 3.f}) {
            const float a = deg * math::kDeg2Rad;
            // At 40 units to the side and a depth of 3 or less the target is out of view in every
            // direction. Depth 0 is included because the camera divides by it, and the arrow must
            // still get a finite place on the edge.
            const Vec3 target(40.f * std::cos(a), 40.f * std::sin(a), depth);
            const IndicatorPlacement p = indicator.Place(camera, target);
            ASSERT_FALSE(p.onScreen) << deg << " " << depth;
            const Vec2 q = p.position;
            ASSERT_TRUE(q.x >= 40.f - 1e-3f && q.x <= 1240.f + 1e-3f && q.y >= 40.f - 1e-3f &&
                        q.y <= 680.f + 1e-3f)
                << deg << " " << depth << ": " << q.x << "," << q.y;
            const bool onEdge = std::abs(q.x - 40.f) < 1e-2f || std::abs(q.x - 1240.f) < 1e-2f ||
                                std::abs(q.y - 40.f) < 1e-2f || std::abs(q.y - 680.f) < 1e-2f;
            ASSERT_TRUE(onEdge) << deg << " " << depth << ": " << q.x << "," << q.y;
            if (depth > 0.f) {
                // Ahead of the camera the arrow points the target's way round the screen.
                EXPECT_NEAR(std::remainder(p.angle - static_cast<float>(deg), 360.f), 0.f, 1e-2f) << deg;
            }
        }
    }
}

TEST(OffScreenIndicator, ResolutionChangeNeedsARecompute) {
    Screen screen;
    OffScreenIndicator indicator(screen, 50.f);
    const WorldToScreen camera = PinholeCamera(screen);
    screen.width = 1920;
    screen.height = 1080;
    EXPECT_EQ(indicator.Place(camera, {60, 0, 10}).position.x, 1230.f) << "still the old screen";
    EXPECT_TRUE(indicator.Place(camera, {4, 0, 10}).onScreen == false) << "x 1728 is off the old screen";

    // The new size takes effect only here, so whoever changes the resolution has to make this call
    // before the next placement.
    indicator.RecomputeScreenCenter();
    EXPECT_EQ(indicator.screenCenter(), Vec2(960, 540));
    EXPECT_EQ(indicator.Place(camera, {60, 0, 10}).position, Vec2(1870, 540));
    EXPECT_TRUE(indicator.Place(camera, {4, 0, 10}).onScreen);

    screen.width = 60;  // a margin wider than half the screen pins the arrow to the centre line
    indicator.RecomputeScreenCenter();
    EXPECT_EQ(indicator.Place(camera, {60, 0, 10}).position, Vec2(30, 540));
}

}  // namespace
}  // namespace hw
