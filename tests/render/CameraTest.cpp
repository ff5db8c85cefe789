/*
 * Checks a camera's conversions between world space, eye space and screen pixels. Table-driven
 * cases place a point around the camera and classify its pixel against the screen centre on each
 * axis, along with its signed depth. Separate tests pin the view matrix's axis convention, send
 * pixels out as rays and project them back, and look straight down. Each test builds its own
 * camera, so no state carries over.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/render/Camera.h"

namespace hw::render {
namespace {

constexpr glm::vec2 kScreen{1280.0f, 720.0f};

// Sets only the aspect, so the expected values also depend on the camera's default position and
// rotation: a point at z = 10 must get depth 10.
Camera LookingAlongZ() {
    Camera c;
    c.aspect = kScreen.x / kScreen.y;
    return c;
}

enum class Side { Less, Centre, More };

Side Compare(float v, float centre) {
    if (std::abs(v - centre) < 0.5f) return Side::Centre;
    return v < centre ? Side::Less : Side::More;
}

struct HandednessCase {
    const char* what;
    float yawDeg;  // camera turned about y
    glm::vec3 point;
    Side x, y;
    float depth;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct.
void PrintTo(const HandednessCase& c, std::ostream* os) {
    *os << c.what;
}

class Handedness : public ::testing::TestWithParam<HandednessCase> {};

TEST_P(Handedness, PointsLandWhereTheGameExpects) {
    const HandednessCase& c = GetParam();
    Camera cam = LookingAlongZ();
    // A yaw of 90 degrees turns +z into +x and +x into -z.
    cam.rotation = glm::angleAxis(glm::radians(c.yawDeg), glm::vec3(0, 1, 0));
    const glm::vec3 s = cam.WorldToScreen(c.point, kScreen);
    EXPECT_EQ(Compare(s.x, kScreen.x / 2), c.x) << c.what << " x=" << s.x;
    EXPECT_EQ(Compare(s.y, kScreen.y / 2), c.y) << c.what << " y=" << s.y;
    // Depth keeps its sign: a point 10 behind still lands at the centre, and only -10 tells it
    // from one ahead.
    EXPECT_NEAR(s.z, c.depth, 1e-4f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Camera, Handedness,
    ::testing::Values(HandednessCase{"10 m ahead", 0, {0, 0, 10}, Side::Centre, Side::Centre, 10},
                      HandednessCase{"to the +x side", 0, {1, 0, 10}, Side::More, Side::Centre, 10},
                      HandednessCase{"to the -x side", 0, {-1, 0, 10}, Side::Less, Side::Centre, 10},
                      HandednessCase{"above", 0, {0, 1, 10}, Side::Centre, Side::More, 10},
                      HandednessCase{"behind", 0, {0, 0, -10}, Side::Centre, Side::Centre, -10},
                      // Turned to face +x, the camera's right is -z (left-handed).
                      HandednessCase{"turned, ahead", 90, {10, 0, 0}, Side::Centre, Side::Centre, 10},
                      HandednessCase{"turned, -z side", 90, {10, 0, -1}, Side::More, Side::Centre, 10},
                      HandednessCase{"turned, +z side", 90, {10, 0, 1}, Side::Less, Side::Centre, 10}));

TEST(Camera, OpenGlEyeSpaceLooksDownMinusZ) {
    Camera cam = LookingAlongZ();
    cam.position = {3, 2, 1};
    cam.LookAt({3, 2, 11});
    // The camera sits at z = 1, so this point is 5 ahead and becomes -5 in eye space.
    const glm::vec4 eye = cam.ViewMatrix() * glm::vec4(3, 2, 6, 1);
    EXPECT_NEAR(eye.x, 0.0f, 1e-4f);
    EXPECT_NEAR(eye.y, 0.0f, 1e-4f);
    EXPECT_NEAR(eye.z, -5.0f, 1e-4f);
    // The flip is a reflection of the world, so the view keeps right on the right.
    const glm::vec4 right = cam.ViewMatrix() * glm::vec4(4, 2, 6, 1);
    EXPECT_GT(right.x, 0.0f);
}

TEST(Camera, ScreenRaysAndWorldToScreenRoundTrip) {
    struct View {
        glm::vec3 position, target;
        float fov, aspect;
    };
    // The last view looks almost straight down; its 0.001 offset in z keeps the direction just off
    // vertical.
    const View views[] = {{{0, 1.7f, -8}, {0, 1, 0}, 60, 16.0f / 9.0f},
                          {{-12.4f, 3.1f, -4.3f}, {-24, 2.3f, 0.6f}, 55, 16.0f / 9.0f},
                          {{5, 20, 5}, {0, 0, 0}, 40, 4.0f / 3.0f},
                          {{0, 10, 0}, {0, 0, 0.001f}, 70, 1.0f}};
    const glm::vec2 points[] = {{640, 360}, {0, 0}, {1280, 720}, {100, 650}, {1111, 37}};
    for (const View& v : views) {
        Camera cam;
        cam.position = v.position;
        cam.fieldOfView = v.fov;
        cam.aspect = v.aspect;
        cam.LookAt(v.target);
        for (const glm::vec2& p : points) {
            const Ray ray = cam.ScreenPointToRay(p, kScreen);
            EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
            // Rays start on the near plane, not at the camera position, so any positive distance
            // along one lies deeper than nearClip.
            EXPECT_NEAR(glm::dot(ray.origin - cam.position, cam.Forward()), cam.nearClip, 1e-4f);
            for (float d : {1.0f, 25.0f}) {
                const glm::vec3 s = cam.WorldToScreen(ray.GetPoint(d), kScreen);
                EXPECT_NEAR(s.x, p.x, 0.05f);
                EXPECT_NEAR(s.y, p.y, 0.05f);
                EXPECT_GT(s.z, cam.nearClip);
            }
        }
    }
}

TEST(Camera, LookingStraightDownStaysFinite) {
    Camera cam = LookingAlongZ();
    cam.position = {0, 10, 0};
    cam.LookAt({0, 0, 0});
    // Forward is parallel to the y axis here, so crossing the two gives a zero vector. A NaN from
    // normalising it would fail the comparisons below.
    const glm::vec3 s = cam.WorldToScreen({0, 0, 0}, kScreen);
    EXPECT_NEAR(s.x, 640.0f, 0.01f);
    EXPECT_NEAR(s.y, 360.0f, 0.01f);
    EXPECT_NEAR(s.z, 10.0f, 1e-4f);
}

}  // namespace
}  // namespace hw::render
