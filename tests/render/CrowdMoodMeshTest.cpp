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

}  // namespace
}  // namespace hw::render
