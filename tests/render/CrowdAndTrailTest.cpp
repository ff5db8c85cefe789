/*
 * Checks the stands' crowd and the ball's trail through their meshes, material property and
 * emitted items, without opening a window. The crowd tests reroll members by seed, step the mood
 * frame by frame, and weigh taken against free seats. The trail tests feed timed points, then call
 * Update, which must come before the mesh or Emit is looked at.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "scene/models/BallTrail.h"
#include "scene/CourtLayout.h"
#include "scene/models/CrowdModel.h"
#include "scene/models/Models.h"

namespace hw::render {
namespace {

TEST(CrowdModel, CheerRollsJumpersAndClappersAtTheirOwnSpeed) {
    CrowdModel crowd(3);
    // A large crowd keeps the share below steady: over 1000 independent even rolls the spread is
    // about 0.016, well inside the 0.05 allowed.
    ASSERT_GT(crowd.MemberCount(), 1000);
    crowd.Cheer(42);
    EXPECT_NEAR(crowd.JumperShare(), 0.5f, 0.05f);
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < crowd.MemberCount(); ++i) {
        lo = std::min(lo, crowd.MemberSpeed(i));
        hi = std::max(hi, crowd.MemberSpeed(i));
    }
    EXPECT_GE(lo, 0.7f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_GT(hi - lo, 0.25f);
    // The same seed rolls the same crowd; another seed rolls another.
    const float first = crowd.MemberSpeed(17);
    // Rolling 43 in between proves that 42 is rolled afresh, not merely left over.
    crowd.Cheer(43);
    EXPECT_NE(crowd.MemberSpeed(17), first);
    crowd.Cheer(42);
    EXPECT_EQ(crowd.MemberSpeed(17), first);
}

TEST(CrowdModel, MoodEasesThroughTheShaderProperty) {
    CrowdModel crowd(3);
    crowd.Cheer(1);
    for (int i = 0; i < 60; ++i) crowd.Update(1.0f / 60.0f);
    EXPECT_GT(crowd.CheerAmount(), 0.95f);
    EXPECT_FLOAT_EQ(crowd.GetMaterial()->GetFloat("_Cheer"), crowd.CheerAmount());
    crowd.Idle();
    // One frame only, so a snap to idle would show as a value near zero.
    crowd.Update(1.0f / 60.0f);
    EXPECT_LT(crowd.CheerAmount(), 0.95f);
    EXPECT_GT(crowd.CheerAmount(), 0.5f);  // eased, not snapped
    for (int i = 0; i < 120; ++i) crowd.Update(1.0f / 60.0f);
    EXPECT_LT(crowd.CheerAmount(), 0.01f);
}

TEST(CrowdModel, SpectatorsSitOnSeatsAndFreeSeatsAreTheRest) {
    const std::size_t seats = StandSeats().size();
    CrowdModel crowd(9, 0.5f);
    std::size_t freeBoxes = 0;
    // Seats share one shape, so the ratio of triangles equals the ratio of seats, and taken and
    // free must add up to one.
    for (const CrowdModel::FreeSeatChunk& c : crowd.FreeSeats()) freeBoxes += c.full->TriangleCount();
    const std::size_t allBoxes = SeatsMesh(StandSeats())->TriangleCount();
    EXPECT_NEAR(double(crowd.MemberCount()) / double(seats), 0.5, 0.05);
    EXPECT_NEAR(double(freeBoxes) / double(allBoxes), 1.0 - double(crowd.MemberCount()) / double(seats),
                1e-9);
    // Nobody sits where the lobby balcony would cut through them.
    for (const SeatPlace& s : StandSeats()) {
        // Goes over every seat, filled or not, so the result holds whichever seats the crowd
        // takes.
        if (std::abs(s.position.x) < court::kLobbyHalfX && s.position.z > court::kLobbyMinZ) {
            EXPECT_LT(s.position.y + 1.0f, court::kLobby.y - 0.3f);
        }
    }
}

TEST(BallTrail, FollowsRecentPointsAndFades) {
    BallTrail trail(0.3f, 0.3f);
    const glm::vec3 camera(0, 2, -10);
    for (int i = 0; i <= 30; ++i) trail.AddPoint({float(i) * 0.2f, 3, 0}, float(i) / 60.0f);
    // Just short of 0.5 puts the cutoff at 0.199, clear of point 12 at 0.2; at 0.5 rounding would
    // decide whether it stays.
    trail.Update(0.499f, camera);
    // Only the last 0.3 s remain: 19 points (t from 0.2 to 0.5).
    EXPECT_EQ(trail.PointCount(), 19u);
    const Mesh& m = *trail.GetMesh();
    // Two vertices per point and two triangles per gap: 19 points give 38 and 36.
    ASSERT_EQ(m.VertexCount(), 2 * trail.PointCount());
    EXPECT_EQ(m.TriangleCount(), 2 * (trail.PointCount() - 1));
    // The newest end is wide and bright, the oldest narrow and faint.
    const float newest = glm::distance(m.positions[m.VertexCount() - 1], m.positions[m.VertexCount() - 2]);
    // Points run oldest first, so the first vertex pair spans the tail's width and the last pair
    // the head's.
    const float oldest = glm::distance(m.positions[0], m.positions[1]);
    EXPECT_GT(newest, oldest * 2.0f);
    EXPECT_GT(m.colors.back().w, m.colors.front().w);
    for (const glm::vec3& n : m.normals) EXPECT_LT(n.z, 0.0f);  // facing the camera at -z
}

TEST(BallTrail, ABallAtRestLeavesNoTrail) {
    BallTrail trail;
    for (int i = 0; i < 30; ++i) trail.AddPoint({1, 0.15f, 1}, float(i) / 60.0f);
    trail.Update(0.5f, {0, 2, -10});
    EXPECT_TRUE(trail.GetMesh()->indices.empty());
    // An empty mesh must not reach the draw list either.
    RenderList list;
    trail.Emit(list);
    EXPECT_TRUE(list.items.empty());
}

}  // namespace
}  // namespace hw::render
