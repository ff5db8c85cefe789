#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "scene/models/Models.h"
#include "scene/CourtLayout.h"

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
        const Bounds rim = PartBounds(hoop, red ? "RedRim" : "BlueRim");
        EXPECT_NEAR(rim.Center().z, 0.0f, 1e-3f);
        EXPECT_NEAR(side < 0 ? rim.max.x : rim.min.x, side * (court::kHoopX - court::kRimRadius - 0.02f),
                    1e-3f);
        EXPECT_NEAR(rim.max.y, court::kRimHeight + 0.02f, 1e-3f);
        // The glass: 1.8 wide and 1.05 tall, behind the rim, its front face at the board line.
        const Bounds glass = PartBounds(hoop, red ? "RedBackboardGlass" : "BlueBackboardGlass");
        EXPECT_NEAR(glass.Size().z, court::kBoardWidth, 1e-4f);
        EXPECT_NEAR(glass.Size().y, court::kBoardHeight, 1e-4f);
        EXPECT_NEAR(side < 0 ? glass.max.x : glass.min.x, side * (court::kHoopX + court::kBoardFront), 0.02f);
        EXPECT_LT(glass.min.y, court::kRimHeight);
        // The net hangs from the rim.
        const Bounds net = PartBounds(hoop, "Net");
        EXPECT_NEAR(net.max.y, court::kRimHeight - 0.02f, 1e-3f);
        EXPECT_LT(net.min.y, court::kRimHeight - 0.3f);
        EXPECT_NEAR(net.Center().x, side * court::kHoopX, 1e-3f);
    }
}

TEST(Models, CourtMarkingsMatchTheCourt) {
    Model court = BuildCourt();
    const Bounds lines = PartBounds(court, "Lines");
    EXPECT_NEAR(lines.max.x, court::kCourtHalfLength + 0.05f, 1e-3f);
    EXPECT_NEAR(lines.min.z, -court::kCourtHalfWidth - 0.05f, 1e-3f);
    // On the long axis between the centre circle and the free-throw circles the only paint is the
    // three-point arc: its two edges, 16 m from the rim give or take half a line.
    const Mesh& m = *court.Find("Lines")->mesh;
    for (float side : {-1.0f, 1.0f}) {
        float nearest = 1e9f, farthest = 0.0f;
        for (const glm::vec3& p : m.positions) {
            if (std::abs(p.z) > 1e-3f || p.x * side < 3.2f || p.x * side > 20.0f) continue;
            const float d = std::abs(p.x - side * court::kHoopX);
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
        }
        EXPECT_NEAR(nearest, court::kThreePointRadius - 0.05f, 1e-3f) << side;
        EXPECT_NEAR(farthest, court::kThreePointRadius + 0.05f, 1e-3f) << side;
    }
    // Floor and apron cover the arena inside the walls, at floor level.
    Bounds floor = PartBounds(court, "Floor");
    floor.Add(PartBounds(court, "ApronEnds"));
    floor.Add(PartBounds(court, "ApronSides"));
    EXPECT_NEAR(floor.max.x, court::kWallX, 1e-3f);
    EXPECT_NEAR(floor.min.z, -court::kWallZ, 1e-3f);
    EXPECT_NEAR(floor.max.y, 0.0f, 1e-6f);
}

TEST(Models, BallAndLobbyMeasurements) {
    Model ball = BuildBall();
    EXPECT_NEAR(PartBounds(ball, "Ball").Size().x, 2 * court::kBallRadius, 1e-4f);
    EXPECT_GT(ball.Find("Ball")->blobShadow, 0.0f);
    Model lobby = BuildLobby();
    const Bounds deck = PartBounds(lobby, "LobbyFloor");
    EXPECT_NEAR(deck.max.y, court::kLobby.y, 0.01f);
    EXPECT_LT(deck.min.z, court::kLobby.z - 3.0f);  // room for the spawn radius of 3
    EXPECT_GT(deck.max.z, court::kLobby.z + 3.0f);
    EXPECT_GT(deck.max.x, 3.0f);
    // Rails stand around the balcony at about waist height.
    const Bounds rails = PartBounds(lobby, "LobbyRailFront");
    EXPECT_NEAR(rails.max.y, court::kLobby.y + 1.09f, 0.05f);
}

}  // namespace
}  // namespace hw::render
