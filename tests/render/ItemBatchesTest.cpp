// Small pieces merged into a few meshes: when a patch is merged and merged again, what a merged
// mesh holds, and the same picture with fewer draws on a real renderer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Log.h"
#include "platform/render/QualityControl.h"
#include "platform/render/Render.h"
#include "platform/render/ItemBatches.h"
#include "render/HiddenWindow.h"

namespace hw::render {
namespace {

glm::mat4 At(float x, float z) {
    return glm::translate(glm::mat4(1.0f), {x, 0.0f, z});
}

TEST(ItemBatches, MergesEachPatchOfAGroupAndMergesAgainOnlyWhatMovedOrChanged) {
    auto box = MeshBuilder().Box({1, 1, 1}).BuildShared();
    int red = 0, blue = 0;  // two groups: their addresses tell them apart
    ItemBatches batches;
    std::vector<ItemBatches::Piece> frame = {
        {box.get(), At(1, 1), &red}, {box.get(), At(3, 1), &red},   // one patch of red
        {box.get(), At(2, 2), &blue},                               // blue alone in its patch
        {box.get(), At(30, 1), &red},                               // red alone, far away
    };
    auto batched = batches.Update(frame);
    ASSERT_EQ(batched.size(), 1u);
    EXPECT_EQ(batched[0].group, &red);
    EXPECT_EQ(batched[0].pieces, (std::vector<std::size_t>{0, 1}));
    const std::shared_ptr<const Mesh> merged = batched[0].mesh;
    EXPECT_EQ(merged->TriangleCount(), 2 * box->TriangleCount());
    const std::uint64_t revision = merged->revision;
    EXPECT_EQ(batches.Update(frame)[0].mesh->revision, revision) << "a still patch is not merged again";

    frame[1].world = At(3.5f, 1);  // it moves: the same mesh, merged afresh where it is now
    batched = batches.Update(frame);
    ASSERT_EQ(batched.size(), 1u);
    EXPECT_EQ(batched[0].mesh, merged);
    EXPECT_NE(merged->revision, revision);
    EXPECT_FLOAT_EQ(merged->ComputeBounds().max.x, 4.0f);

    const std::uint64_t moved = merged->revision;
    box->Touch();  // edited in place, as the ball's trail is
    EXPECT_NE(batches.Update(frame)[0].mesh->revision, moved);

    frame.pop_back();  // a piece gone from another patch leaves this one as it was
    const std::uint64_t kept = merged->revision;
    EXPECT_EQ(batches.Update(frame)[0].mesh->revision, kept);
    frame.erase(frame.begin());
    EXPECT_TRUE(batches.Update(frame).empty()) << "a single piece is left alone";
}

TEST(ItemBatches, APatchTooLargeToMergeEveryFrameWaitsUntilItStandsStill) {
    auto big = MeshBuilder().Sphere(0.5f, 128, 64).BuildShared();
    ASSERT_GT(2 * big->VertexCount(), ItemBatches::kMaxMovingVertices);
    ASSERT_LT(big->VertexCount(), ItemBatches::kMaxMovingVertices);
    int grey = 0;
    ItemBatches batches;
    std::vector<ItemBatches::Piece> frame = {{big.get(), At(1, 1), &grey}, {big.get(), At(2, 1), &grey}};
    EXPECT_TRUE(batches.Update(frame).empty()) << "new, as good as moved";
    EXPECT_EQ(batches.Update(frame).size(), 1u);
    EXPECT_EQ(batches.Update(frame).size(), 1u);
    frame[0].world = At(1.5f, 1);
    EXPECT_TRUE(batches.Update(frame).empty());
    EXPECT_EQ(batches.Update(frame).size(), 1u);
}

TEST(ItemBatches, AMergedMeshHoldsEachPieceInWorldSpace) {
    Mesh plain;  // one upward triangle without colours
    plain.positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    plain.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    plain.indices = {0, 1, 2};
    Mesh tinted = plain;
    tinted.colors.assign(3, glm::vec4(1, 0, 0, 1));
    tinted.normals.clear();  // the renderer's fallback: up
    // Stretched and stood on its side: the normal follows the surface, unit length.
    const glm::mat4 side = glm::scale(glm::rotate(At(5, 0), glm::radians(90.0f), {0, 0, 1}), {1, 4, 1});
    const std::vector<ItemBatches::Piece> pieces = {{&plain, side, nullptr}, {&tinted, At(0, 7), nullptr}};
    const std::vector<std::size_t> both = {0, 1};
    auto merged = std::make_shared<Mesh>();
    merged->positions.assign(9, glm::vec3(0.0f));  // whatever it held before goes
    ItemBatches::Merge(pieces, both, *merged);
    ASSERT_TRUE(merged->Validate());
    ASSERT_EQ(merged->VertexCount(), 6u);
    EXPECT_EQ(merged->indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_NEAR(glm::distance(merged->positions[2], glm::vec3(5, 1, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(merged->normals[0], glm::vec3(-1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(merged->positions[4], glm::vec3(0, 0, 8)), 0.0f, 1e-5f);
    EXPECT_EQ(merged->normals[3], glm::vec3(0, 1, 0));
    EXPECT_EQ(merged->colors[0], glm::vec4(1.0f)) << "untinted pieces keep white";
    EXPECT_EQ(merged->colors[3], glm::vec4(1, 0, 0, 1));
    EXPECT_TRUE(merged->uvs.empty());
}

constexpr glm::ivec2 kSize{320, 180};

TEST(ItemBatchesOnRenderer, TheSamePictureInFewerDrawsAndAMovingPieceWhereItIs) {
    std::string error;
    auto window = OpenHiddenWindow(kSize, &error);
    if (!window) GTEST_SKIP() << "no window could be opened: " << error;
    Log log;
    RendererOptions ro;
    ro.log = &log;
    ro.vignette = 0.0f;
    auto renderer = Renderer::Create(ro, &error);
    ASSERT_TRUE(renderer) << error;
    static auto box = MeshBuilder().Box({0.8f, 0.8f, 0.8f}).BuildShared();
    const auto grey = Material::Lit({0.7f, 0.7f, 0.7f, 1});
    const auto green = Material::Lit({0.2f, 0.8f, 0.2f, 1});
    // A grid of grey boxes and one green box that can move.
    auto stage = [&](float greenX) {
        RenderList list;
        list.camera.position = {0, 9, -9};
        list.camera.LookAt({0, 0, 0});
        list.camera.aspect = float(kSize.x) / float(kSize.y);
        for (int x = -4; x <= 4; ++x)
            for (int z = -2; z <= 2; ++z) list.Add(box, grey, At(float(x) * 1.5f, float(z) * 1.5f), false);
        list.Add(box, green, At(greenX, -3.5f), false);
        list.Add(box, green, At(greenX + 1.0f, -3.5f), false);
        return list;
    };
    auto draw = [&](bool merge, float greenX) {
        QualitySettings s = SettingsFor(QualityLevel::Low);
        s.mergeSmallItems = merge;
        renderer->SetQuality(s);
        window->PumpEvents();
        renderer->Draw(stage(greenX), kSize);
        Image img = renderer->ReadBackBuffer();
        window->Swap();
        return img;
    };
    const Image apart = draw(false, 2.0f);
    const int apartDraws = renderer->Stats().drawCalls;
    draw(true, 2.0f);
    const Image merged = draw(true, 2.0f);
    EXPECT_LT(renderer->Stats().drawCalls, apartDraws / 3);
    EXPECT_EQ(renderer->Stats().culled, 0);
    int differ = 0;
    for (int y = 0; y < kSize.y; ++y)
        for (int x = 0; x < kSize.x; ++x) {
            const Rgba8 a = apart.At(x, y), b = merged.At(x, y);
            differ += std::abs(int(a.x) - int(b.x)) + std::abs(int(a.y) - int(b.y)) + std::abs(int(a.z) - int(b.z)) > 6;
        }
    EXPECT_LT(differ, kSize.x * kSize.y / 500) << "merging changes how it is drawn, not what";

    // The green pair moves in the frame after it was merged: drawn where it is now.
    const Image moved = draw(true, 3.0f);
    const Image movedApart = draw(false, 3.0f);
    int greenPixels = 0, misplaced = 0;
    for (int y = 0; y < kSize.y; ++y)
        for (int x = 0; x < kSize.x; ++x) {
            auto isGreen = [](Rgba8 c) { return int(c.y) > int(c.x) + 40; };
            greenPixels += isGreen(movedApart.At(x, y));
            misplaced += isGreen(moved.At(x, y)) != isGreen(movedApart.At(x, y));
        }
    EXPECT_GT(greenPixels, 100);
    EXPECT_LT(misplaced, greenPixels / 50);
    EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().text;
}

}  // namespace
}  // namespace hw::render
