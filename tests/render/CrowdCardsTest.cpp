// Far stretches of the stands drawn as cards at the lean levels: each card turns about the
// vertical to face the camera, so from the court, from the side or from behind the stand it
// covers about what the lean spectators it stands in for do.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Log.h"
#include "platform/render/QualityControl.h"
#include "platform/render/Render.h"
#include "render/HiddenWindow.h"
#include "scene/CourtLayout.h"

namespace hw::render {
namespace {

constexpr glm::ivec2 kSize{320, 180};

class CrowdCardsDrawn : public HiddenRendererTest {
protected:
    void SetUp() override {
        RendererOptions ro;
        ro.shadows = false;
        ro.vignette = 0.0f;
        OpenRenderer(kSize, ro);
        if (!renderer_) return;
        QualityControl control;
        control.Frame(*renderer_, QualityLevel::Medium, 10.0f);  // lean stand-ins, no adapting
    }

    // Pixels not of the clear colour when one chunk is drawn with `standIn` at the lean levels.
    int Covered(const Camera& camera, const std::shared_ptr<Mesh>& full, const std::shared_ptr<Mesh>& standIn) {
        RenderList list;
        list.camera = camera;
        list.lighting.clearColor = glm::vec3(0.0f);
        list.lighting.fogColor = glm::vec3(0.0f);
        list.time = 1.0f;
        list.Add(full, crowd_.GetMaterial(), glm::mat4(1.0f), false);
        list.items.back().lean = standIn;
        const Image img = DrawAndRead(list, kSize);
        int covered = 0;
        for (int y = 0; y < kSize.y; ++y)
            for (int x = 0; x < kSize.x; ++x) {
                const Rgba8 c = img.At(x, y);
                covered += int(c.x) + int(c.y) + int(c.z) > 24;
            }
        return covered;
    }

    CrowdModel crowd_{5};
};

TEST_F(CrowdCardsDrawn, FaceTheCameraFromEverySideAndCoverAboutWhatTheSpectatorsDo) {
    // The fullest chunk: a whole stretch of a stand.
    std::size_t chunk = 0;
    for (std::size_t i = 0; i < crowd_.Chunks().size(); ++i)
        if (crowd_.Chunks()[i]->TriangleCount() > crowd_.Chunks()[chunk]->TriangleCount()) chunk = i;
    const Bounds b = crowd_.Chunks()[chunk]->ComputeBounds();
    const glm::vec3 centre = b.Center();
    // The way the stand faces, back into the court: off whichever wall the stretch is beyond.
    const glm::vec3 facing = std::abs(centre.z) > court::kWallZ ? glm::vec3(0, 0, centre.z > 0 ? -1 : 1)
                                                                 : glm::vec3(centre.x > 0 ? -1 : 1, 0, 0);
    const glm::vec3 side = glm::cross(glm::vec3(0, 1, 0), facing);
    const struct {
        const char* name;
        glm::vec3 from;
    } views[] = {
        {"from the court", centre + facing * 16.0f + glm::vec3(0, 3, 0)},
        {"from the side", centre + side * 16.0f + facing * 4.0f + glm::vec3(0, 2, 0)},
        {"from behind, above", centre - facing * 14.0f + glm::vec3(0, 8, 0)},
    };
    for (const float cheer : {0.0f, 1.0f}) {
        crowd_.Cheer(3);
        crowd_.SetCheerAmount(cheer);
        for (const auto& v : views) {
            SCOPED_TRACE(std::string(v.name) + (cheer > 0.5f ? ", cheering" : ", seated"));
            Camera cam;
            cam.aspect = float(kSize.x) / float(kSize.y);
            cam.fieldOfView = 50.0f;
            cam.position = v.from;
            cam.LookAt(centre);
            const auto& full = crowd_.Chunks()[chunk];
            const int boxes = Covered(cam, full, crowd_.Chunks(true)[chunk]);
            const int cards = Covered(cam, full, crowd_.Cards()[chunk]);
            EXPECT_GT(boxes, kSize.x * kSize.y / 50);
            EXPECT_GT(cards * 10, boxes * 6) << "cards " << cards << ", boxes " << boxes;
            EXPECT_LT(cards * 10, boxes * 14) << "cards " << cards << ", boxes " << boxes;
        }
    }
    EXPECT_TRUE(log_.Entries().empty()) << log_.Entries().front().text;
}

}  // namespace
}  // namespace hw::render
