// The stands hold only the arms of the mood on show: hidden arms would still cost the vertex stage.
#include <gtest/gtest.h>

#include <set>

#include "scene/models/CrowdModel.h"

namespace hw::render {
namespace {

// The arm parts tagged in the chunks' vertices (1 idle, 2 raised jumper's, 3 clapping).
std::set<int> ArmParts(const CrowdModel& crowd) {
    std::set<int> parts;
    for (const auto& chunk : crowd.Chunks())
        for (const glm::vec4& c : chunk->custom)
            if (int(c.w + 0.5f) != 0) parts.insert(int(c.w + 0.5f));
    return parts;
}

TEST(CrowdMoodMesh, EachMoodCarriesOnlyTheArmsItShows) {
    CrowdModel crowd(5);
    const struct {
        float cheer;
        std::set<int> arms;
    } cases[] = {{0.0f, {1}}, {0.5f, {1}}, {0.51f, {2, 3}}, {1.0f, {2, 3}}};
    crowd.Cheer(7);
    for (const auto& c : cases) {
        crowd.SetCheerAmount(c.cheer);
        EXPECT_EQ(ArmParts(crowd), c.arms) << "cheer " << c.cheer;
    }
    // Each cheering member carries the arms of its own style.
    crowd.SetCheerAmount(1.0f);
    for (const auto& chunk : crowd.Chunks())
        for (const glm::vec4& c : chunk->custom) {
            const int part = int(c.w + 0.5f);
            if (part >= 2) {
                ASSERT_EQ(part == 3, c.z > 0.5f) << "arms of the other style";
            }
        }
    // Everyone is in both moods' stands: same bodies, only the arms differ.
    crowd.SetCheerAmount(0.0f);
    std::size_t idleBodies = 0, cheerBodies = 0;
    for (const auto& chunk : crowd.Chunks())
        for (const glm::vec4& c : chunk->custom) idleBodies += int(c.w + 0.5f) == 0;
    crowd.SetCheerAmount(1.0f);
    for (const auto& chunk : crowd.Chunks())
        for (const glm::vec4& c : chunk->custom) cheerBodies += int(c.w + 0.5f) == 0;
    EXPECT_EQ(idleBodies, cheerBodies);
    EXPECT_GT(idleBodies, 0u);
}

// The members in a chunk, known by their phase and speed.
std::set<std::pair<float, float>> Seated(const Mesh& chunk) {
    std::set<std::pair<float, float>> out;
    for (const glm::vec4& c : chunk.custom) out.insert({c.x, c.y});
    return out;
}

TEST(CrowdMoodMesh, LeanStandsSeatEveryoneInTheSameChunksWithAboutHalfTheTriangles) {
    CrowdModel crowd(5);
    crowd.Cheer(7);
    for (const float cheer : {0.0f, 1.0f}) {
        SCOPED_TRACE(cheer);
        crowd.SetCheerAmount(cheer);
        const auto& full = crowd.Chunks();
        const auto& lean = crowd.Chunks(true);
        ASSERT_EQ(lean.size(), full.size());
        std::size_t fullTris = 0, leanTris = 0, members = 0;
        for (std::size_t i = 0; i < full.size(); ++i) {
            fullTris += full[i]->TriangleCount();
            leanTris += lean[i]->TriangleCount();
            // The same members, chunk by chunk: a chunk culled whole is culled in both.
            EXPECT_EQ(Seated(*lean[i]), Seated(*full[i])) << "chunk " << i;
            members += Seated(*lean[i]).size();
        }
        EXPECT_EQ(members, std::size_t(crowd.MemberCount()));
        EXPECT_LE(leanTris * 10, fullTris * 7);
        EXPECT_GE(leanTris * 10, fullTris * 3) << "a member is more than a slab";
    }
    // The cheering lean members still show their own style's arms.
    crowd.SetCheerAmount(1.0f);
    for (const auto& chunk : crowd.Chunks(true))
        for (const glm::vec4& c : chunk->custom) {
            const int part = int(c.w + 0.5f);
            ASSERT_NE(part, 1) << "hanging arms in a cheer";
            if (part >= 2) {
                ASSERT_EQ(part == 3, c.z > 0.5f) << "arms of the other style";
            }
        }
}

}  // namespace
}  // namespace hw::render
