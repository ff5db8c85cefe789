#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "scene/models/Models.h"

namespace hw::render {
namespace {

Bounds PartBounds(Model& m, const char* name) {
    const ModelPart* p = m.Find(name);
    EXPECT_NE(p, nullptr) << name;
    return p ? p->mesh->ComputeBounds().Transformed(p->local) : Bounds{};
}

TEST(Models, HoopsSitWhereTheSceneHasThem) {
    for (bool red : {true, false}) {
        Model hoop = BuildHoop(red);
        const float side = red ? -1.0f : 1.0f;
        // The rim's ring: centre at the rim, 0.46 m radius (plus the tube) towards the court.
        const Bounds rim = PartBounds(hoop, "Rim");
        EXPECT_NEAR(rim.Center().z, 0.0f, 1e-3f);
        EXPECT_NEAR(side < 0 ? rim.max.x : rim.min.x, side * (arena::kRimX - arena::kRimRadius - 0.02f),
                    1e-3f);
        EXPECT_NEAR(rim.max.y, arena::kRimY + 0.02f, 1e-3f);
        // The glass: 1.8 wide and 1.05 tall, behind the rim, its front face at the board line.
        const Bounds glass = PartBounds(hoop, "Backboard");
        EXPECT_NEAR(glass.Size().z, arena::kBackboardWidth, 1e-4f);
        EXPECT_NEAR(glass.Size().y, arena::kBackboardHeight, 1e-4f);
        EXPECT_NEAR(side < 0 ? glass.max.x : glass.min.x, side * arena::kBackboardX, 0.02f);
        EXPECT_LT(glass.min.y, arena::kRimY);
        // The net hangs from the rim.
        const Bounds net = PartBounds(hoop, "Net");
        EXPECT_NEAR(net.max.y, arena::kRimY - 0.02f, 1e-3f);
        EXPECT_LT(net.min.y, arena::kRimY - 0.3f);
        EXPECT_NEAR(net.Center().x, side * arena::kRimX, 1e-3f);
    }
}

TEST(Models, CourtMarkingsMatchTheCourt) {
    Model court = BuildCourt();
    const Bounds lines = PartBounds(court, "Lines");
    EXPECT_NEAR(lines.max.x, arena::kCourtHalfLength + 0.05f, 1e-3f);
    EXPECT_NEAR(lines.min.z, -arena::kCourtHalfWidth - 0.05f, 1e-3f);
    // On the long axis between the centre circle and the free-throw circles the only paint is the
    // three-point arc: its two edges, 16 m from the rim give or take half a line.
    const Mesh& m = *court.Find("Lines")->mesh;
    for (float side : {-1.0f, 1.0f}) {
        float nearest = 1e9f, farthest = 0.0f;
        for (const glm::vec3& p : m.positions) {
            if (std::abs(p.z) > 1e-3f || p.x * side < 3.2f || p.x * side > 20.0f) continue;
            const float d = std::abs(p.x - side * arena::kRimX);
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
        }
        EXPECT_NEAR(nearest, arena::kThreePointRadius - 0.05f, 1e-3f) << side;
        EXPECT_NEAR(farthest, arena::kThreePointRadius + 0.05f, 1e-3f) << side;
    }
    // Floor and apron cover the arena inside the walls, at floor level.
    Bounds floor = PartBounds(court, "Floor");
    floor.Add(PartBounds(court, "ApronEnds"));
    floor.Add(PartBounds(court, "ApronSides"));
    EXPECT_NEAR(floor.max.x, arena::kWallX, 1e-3f);
    EXPECT_NEAR(floor.min.z, -arena::kWallZ, 1e-3f);
    EXPECT_NEAR(floor.max.y, 0.0f, 1e-6f);
}

TEST(Models, BallAndLobbyMeasurements) {
    Model ball = BuildBall();
    EXPECT_NEAR(PartBounds(ball, "Ball").Size().x, 2 * arena::kBallRadius, 1e-4f);
    EXPECT_GT(ball.Find("Ball")->blobShadow, 0.0f);
    Model lobby = BuildLobby();
    const Bounds deck = PartBounds(lobby, "LobbyFloor");
    EXPECT_NEAR(deck.max.y, arena::kLobbyCenter.y, 0.01f);
    EXPECT_LT(deck.min.z, arena::kLobbyCenter.z - 3.0f);  // room for the spawn radius of 3
    EXPECT_GT(deck.max.z, arena::kLobbyCenter.z + 3.0f);
    EXPECT_GT(deck.max.x, 3.0f);
    // Rails stand around the balcony at about waist height.
    const Bounds rails = PartBounds(lobby, "LobbyRails");
    EXPECT_NEAR(rails.max.y, arena::kLobbyCenter.y + 1.09f, 0.05f);
}

}  // namespace
}  // namespace hw::render
