// The sun's shadow map spans only the casters: shadows must still land under every caster, however
// far apart they stand, and nowhere else.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/Log.h"
#include "platform/render/Render.h"
#include "render/HiddenWindow.h"

namespace hw::render {
namespace {

constexpr glm::ivec2 kSize{640, 360};

class SunShadow : public HiddenRendererTest {
protected:
    void SetUp() override {
        RendererOptions ro;
        ro.shadows = true;
        OpenRenderer(kSize, ro);
    }

    // The court-sized floor seen from above the south side, under a straight-down sun.
    static RenderList Stage() {
        RenderList list;
        list.camera.position = {0, 30, -30};
        list.camera.LookAt({0, 0, 0});
        list.camera.aspect = float(kSize.x) / float(kSize.y);
        list.lighting.sunDirection = {0, -1, 0};
        list.lighting.fogDensity = 0.0f;
        list.lighting.shadowRadius = 36.0f;
        static auto floor = MeshBuilder().Plane({80, 80}).BuildShared();
        list.Add(floor, Material::Lit({0.8f, 0.8f, 0.8f, 1}), glm::mat4(1.0f), false);
        return list;
    }

    // The floor's brightness at a point on the ground; -1 when it is off screen.
    static int FloorAt(const Image& img, const Camera& camera, glm::vec3 ground) {
        const glm::vec3 s = camera.WorldToScreen(ground, glm::vec2(kSize));
        const int x = int(s.x), y = kSize.y - 1 - int(s.y);
        if (!img.Contains(x, y)) return -1;
        const Rgba8 c = img.At(x, y);
        return c.x + c.y + c.z;
    }

    Image Render(const RenderList& list) { return DrawAndRead(list, kSize); }
};

TEST_F(SunShadow, FallsUnderEveryCasterAndNowhereElse) {
    struct Case {
        const char* name;
        std::vector<glm::vec3> casters;  // slab centres on the ground; the slabs float 3 m up
        std::vector<glm::vec3> litSpots;
    };
    const Case cases[] = {
        {"one in the middle", {{0, 0, 0}}, {{8, 0, 0}, {-8, 0, 5}}},
        {"one off in a corner", {{22, 0, 11}}, {{0, 0, 0}, {16, 0, 11}, {-22, 0, -11}}},
        {"two at opposite ends", {{-24, 0, -10}, {24, 0, 10}}, {{0, 0, 0}, {-24, 0, 10}, {24, 0, -10}}},
    };
    static auto slab = MeshBuilder().Box({2, 0.2f, 2}).BuildShared();
    const RenderList bare = Stage();
    const Image without = Render(bare);
    for (const Case& c : cases) {
        RenderList list = Stage();
        for (const glm::vec3& at : c.casters)
            list.Add(slab, Material::Lit({0.2f, 0.8f, 0.2f, 1}),
                     glm::translate(glm::mat4(1.0f), at + glm::vec3(0, 3, 0)), true);
        const Image with = Render(list);
        // From this camera the floor under a slab's centre shows beside the slab.
        for (const glm::vec3& at : c.casters) {
            const int lit = FloorAt(without, list.camera, at), shadowed = FloorAt(with, list.camera, at);
            ASSERT_GT(lit, 0) << c.name << ": the spot is off screen";
            EXPECT_LT(shadowed, lit * 3 / 4)
                << c.name << ": no shadow under the slab at " << at.x << ", " << at.z;
        }
        for (const glm::vec3& at : c.litSpots)
            EXPECT_NEAR(FloorAt(with, list.camera, at), FloorAt(without, list.camera, at), 6)
                << c.name << ": the floor at " << at.x << ", " << at.z << " should stay lit";
    }
}

}  // namespace
}  // namespace hw::render
