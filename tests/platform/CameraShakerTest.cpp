/*
 * Checks camera shakes by stepping them in fixed slices and comparing the offsets with a computed
 * fade envelope. A CameraShaker holds the running shakes; each Update advances them, sums their
 * position and rotation offsets, and drops those that have ended. The step is a power of two so
 * that ages add up without rounding and a shake's last step can be tested exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/kits/Kits.h"

namespace hw {
namespace {

constexpr float kStep = 1.f / 64.f;  // exact in binary, so ages land on the fade boundaries

float MaxAbs(Vec3 v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

// Compares exactly, with no tolerance: a camera left with a tiny offset after a shake would not
// count as at rest.
bool AtRest(const ShakeOffset& o) {
    return o.position == Vec3(0.f) && o.rotation == Vec3(0.f);
}

TEST(CameraShaker, StartsAtRestPeaksNearMagnitudeAndEndsExactlyAfterTheFades) {
    // The dunk's shake and a slower one with a fade-in.
    for (const ShakeParams p : {ShakeParams{1.f, 15.f, 0.f, 1.f}, ShakeParams{2.5f, 10.f, 0.5f, 1.f}}) {
        CameraShaker shaker(7);
        shaker.ShakeOnce(p.magnitude, p.roughness, p.fadeInSeconds, p.fadeOutSeconds);
        EXPECT_TRUE(AtRest(shaker.Update(0.f))) << "a shake starts from rest";

        const int steps = static_cast<int>((p.fadeInSeconds + p.fadeOutSeconds) / kStep);
        float peakRotation = 0.f, peakPosition = 0.f;
        // Stops one step short of the end, after 63 of 64 steps for the first shake and 95 of 96
        // for the second, so the final Update can be checked alone.
        for (int i = 1; i < steps; ++i) {
            const ShakeOffset& o = shaker.Update(kStep);
            const float t = i * kStep;
            // Rises over the fade-in, then falls at once, with no level part between. For the
            // second shake t = 0.25 and t = 1.0 both give 0.5, a rotation limit of 1.25. With no
            // fade-in the first branch is not taken, so nothing divides by zero.
            const float envelope =
                t < p.fadeInSeconds ? t / p.fadeInSeconds : 1.f - (t - p.fadeInSeconds) / p.fadeOutSeconds;
            EXPECT_LE(MaxAbs(o.rotation), p.magnitude * envelope + 1e-5f) << "t=" << t;
            EXPECT_LE(MaxAbs(o.position), 0.15f * p.magnitude * envelope + 1e-5f) << "t=" << t;
            peakRotation = std::max(peakRotation, MaxAbs(o.rotation));
            peakPosition = std::max(peakPosition, MaxAbs(o.position));
        }
        EXPECT_EQ(shaker.ActiveShakes(), 1u) << "still running one step before the end";
        // The limits above would also pass for a shake that hardly moves, so the peaks must exceed
        // half the full size.
        EXPECT_GT(peakRotation, 0.5f * p.magnitude);
        EXPECT_GT(peakPosition, 0.5f * 0.15f * p.magnitude);

        EXPECT_TRUE(AtRest(shaker.Update(kStep))) << "over at fade-in + fade-out";
        EXPECT_EQ(shaker.ActiveShakes(), 0u);
    }
}

TEST(CameraShaker, ShakesAddUp) {
    const ShakeInstance tackle(ShakeParams{0.5f, 10.f, 0.f, 1.f}, 11);
    const ShakeInstance dunk(ShakeParams{1.f, 15.f, 0.25f, 0.5f}, 22);
    CameraShaker shaker;
    shaker.Add(tackle);
    shaker.Add(dunk);
    // Copies advanced in step with the shaker predict its sum. After 48 steps the dunk is over and
    // must add exactly zero.
    ShakeInstance a = tackle, b = dunk;
    for (int i = 0; i < 56; ++i) {  // 0.875 s: past the dunk's end, inside the tackle's
        const ShakeOffset expectA = a.Advance(kStep), expectB = b.Advance(kStep);
        const ShakeOffset& sum = shaker.Update(kStep);
        ASSERT_EQ(sum.position, expectA.position + expectB.position) << i;
        ASSERT_EQ(sum.rotation, expectA.rotation + expectB.rotation) << i;
    }
    EXPECT_TRUE(b.finished());
    EXPECT_EQ(shaker.ActiveShakes(), 1u) << "the shorter shake has ended, the longer goes on";
    EXPECT_FALSE(AtRest(shaker.offset()));
}

TEST(CameraShaker, SeededDisabledAndBadInput) {
    CameraShaker a(3), b(3), c(4);
    for (CameraShaker* s : {&a, &b, &c}) s->ShakeOnce(1.f, 15.f, 0.f, 1.f);
    bool differs = false;
    for (int i = 0; i < 30; ++i) {
        const ShakeOffset oa = a.Update(kStep), ob = b.Update(kStep), oc = c.Update(kStep);
        ASSERT_EQ(oa.rotation, ob.rotation);
        // Gathered over all frames, since two different shakes may still agree on a single one.
        differs = differs || oa.rotation != oc.rotation;
    }
    EXPECT_TRUE(differs) << "another seed shakes differently";

    // The shake is less than half a second into its one second, so it is disabling that clears it.
    a.SetEnabled(false);  // a bot's camera
    EXPECT_EQ(a.ActiveShakes(), 0u);
    a.ShakeOnce(1.f, 15.f, 0.f, 1.f);
    EXPECT_TRUE(AtRest(a.Update(kStep)));

    CameraShaker bad;
    bad.ShakeOnce(1.f, 10.f, -1.f, 0.f);  // no length at all
    EXPECT_EQ(bad.ActiveShakes(), 0u);
    // Every comparison with NaN is false, so an unchecked NaN fade could keep a shake alive for
    // ever. 40 steps make 0.625 s, past the 0.5 s fade-out.
    bad.ShakeOnce(NAN, INFINITY, NAN, 0.5f);
    for (int i = 0; i < 40; ++i) {
        const ShakeOffset& o = bad.Update(kStep);
        ASSERT_TRUE(math::IsFinite(o.position) && math::IsFinite(o.rotation));
    }
    EXPECT_EQ(bad.ActiveShakes(), 0u);
}

}  // namespace
}  // namespace hw
