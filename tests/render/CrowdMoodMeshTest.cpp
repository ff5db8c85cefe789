// The stands hold only the arms of the mood on show: hidden arms would still cost the vertex stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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


TEST(CrowdCards, SeatEveryoneInTheSameChunksWithAQuarterOfTheLeanTriangles) {
    CrowdModel crowd(5);
    crowd.Cheer(7);
    for (const float cheer : {0.0f, 1.0f}) {
        SCOPED_TRACE(cheer);
        crowd.SetCheerAmount(cheer);
        const auto& full = crowd.Chunks();
        const auto& lean = crowd.Chunks(true);
        const auto& cards = crowd.Cards();
        ASSERT_EQ(cards.size(), full.size());
        std::size_t leanTris = 0, cardTris = 0;
        for (std::size_t i = 0; i < full.size(); ++i) {
            EXPECT_EQ(Seated(*cards[i]), Seated(*full[i])) << "chunk " << i;
            leanTris += lean[i]->TriangleCount();
            cardTris += cards[i]->TriangleCount();
        }
        EXPECT_LE(cardTris * 4, leanTris + leanTris / 10);
        EXPECT_GE(cardTris * 8, leanTris) << "a card is more than a dot";
    }
    // Cards are tagged apart from the boxes (4 and up); only cheering jumpers raise card arms.
    for (const float cheer : {0.0f, 1.0f}) {
        crowd.SetCheerAmount(cheer);
        std::size_t arms = 0;
        for (const auto& chunk : crowd.Cards())
            for (const glm::vec4& c : chunk->custom) {
                const int part = int(c.w + 0.5f);
                ASSERT_TRUE(part == 4 || part == 6) << part;
                if (part == 6) {
                    ++arms;
                    ASSERT_LT(c.z, 0.5f) << "a clapper's card raises its arms";
                }
            }
        EXPECT_EQ(arms > 0, cheer > 0.5f) << "cheer " << cheer;
    }
}

// A camera the stands are seen from.
Camera Looking(glm::vec3 from, glm::vec3 at) {
    Camera c;
    c.aspect = 16.0f / 9.0f;
    c.nearClip = 0.3f;
    c.farClip = 220.0f;
    c.fieldOfView = 58.0f;
    c.position = from;
    c.LookAt(at);
    return c;
}

bool InView(const glm::mat4& viewProj, const glm::vec3& p) {
    const glm::vec4 c = viewProj * glm::vec4(p, 1.0f);
    return c.w > 0.0f && std::abs(c.x) <= c.w && std::abs(c.y) <= c.w && std::abs(c.z) <= c.w;
}

TEST(CrowdEmit, FarStretchesAreCardsAndOnlyStretchesNobodyInViewAreLeftOut) {
    CrowdModel crowd(5);
    const struct {
        const char* name;
        Camera camera;
    } views[] = {
        {"overview", Looking({0, 17, -27.5f}, {0, 0, 1.5f})},
        {"court", Looking({-4, 4.5f, 0}, {20, 0, 0})},
        {"corner", Looking({30, 1.5f, -17}, {-10, 3, 10})},
        {"roof", Looking({0, 2, 0}, {0, 30, 1})},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        RenderList list;
        list.camera = v.camera;
        crowd.Emit(list);
        const glm::mat4 viewProj = v.camera.ViewProjection();
        const auto& full = crowd.Chunks();
        std::size_t left = 0;
        for (std::size_t i = 0; i < full.size(); ++i) {
            const auto listed = std::find_if(list.items.begin(), list.items.end(),
                                             [&](const DrawItem& d) { return d.mesh == full[i]; });
            float nearest = 1e9f;
            bool seen = false;
            for (const glm::vec3& p : full[i]->positions) {
                nearest = std::min(nearest, glm::distance(p, v.camera.position));
                seen = seen || InView(viewProj, p);
            }
            if (listed == list.items.end()) {
                ++left;
                EXPECT_FALSE(seen) << "chunk " << i << " has someone in view but is not listed";
                continue;
            }
            // Within a metre or so of the line either may stand in: the line is drawn at seats.
            if (nearest > CrowdModel::kCardsBeyond + 1.5f) {
                EXPECT_EQ(listed->lean, crowd.Cards()[i]) << "chunk " << i;
            }
            if (nearest < CrowdModel::kCardsBeyond - 1.5f) {
                EXPECT_EQ(listed->lean, crowd.Chunks(true)[i]) << "chunk " << i;
            }
        }
        EXPECT_GT(left, 0u) << "each of these views has stands behind or beside it";
        // The free seats go by the same stretches.
        RenderList seats;
        seats.camera = v.camera;
        const auto material = Material::Lit(glm::vec4(1.0f));
        crowd.EmitFreeSeats(seats, material);
        for (const CrowdModel::FreeSeatChunk& c : crowd.FreeSeats()) {
            const bool listed = std::any_of(seats.items.begin(), seats.items.end(),
                                            [&](const DrawItem& d) { return d.mesh == c.full; });
            const bool seen = std::any_of(c.full->positions.begin(), c.full->positions.end(),
                                          [&](const glm::vec3& p) { return InView(viewProj, p); });
            EXPECT_TRUE(listed || !seen) << "free seats in view are not listed";
        }
    }
    // Lean seats lose their thin sides, far ones all but the faces seen from the court or behind.
    for (const CrowdModel::FreeSeatChunk& c : crowd.FreeSeats()) {
        EXPECT_LT(c.lean->TriangleCount() * 10, c.full->TriangleCount() * 6);
        EXPECT_LT(c.far->TriangleCount() * 10, c.full->TriangleCount() * 4);
    }
}

}  // namespace
}  // namespace hw::render
