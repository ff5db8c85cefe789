#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsScene.h"
#include "scene/Court.h"
#include "scene/CourtLayout.h"
#include "scene/models/ArenaSet.h"

namespace hw {
namespace {

using court::Look;
using court::PartShape;
using court::SolidPart;

// The court as the match builds it and as the window draws it.
struct CourtLayoutFixture : ::testing::Test {
    World world;
    CourtLinks links = BuildCourt(world);
    PhysicsWorld& physics = PhysicsSystem::Of(world).physics();
    render::ArenaSet drawn;

    ColliderId ColliderOf(const SolidPart& part) {
        GameObject* o = world.Find(part.name);
        EXPECT_NE(o, nullptr) << part.name << " has no object in the world";
        const Collider* c = o ? o->GetComponent<Collider>() : nullptr;
        EXPECT_NE(c, nullptr) << part.name << " has no collider";
        return c ? c->id() : ColliderId{};
    }
};

void ExpectNear(Vec3 a, Vec3 b, float tolerance, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << what << " axis " << i;
}

TEST_F(CourtLayoutFixture, EverySolidPartCollidesWhereItIsDrawn) {
    std::set<std::string> names;
    int drawnParts = 0;
    for (const SolidPart& part : court::Layout()) {
        SCOPED_TRACE(part.name);
        EXPECT_TRUE(names.insert(part.name).second) << "two parts share the name " << part.name;
        const ColliderId id = ColliderOf(part);
        if (!id) continue;
        EXPECT_EQ(physics.LayerOf(id), part.layer);
        EXPECT_EQ(physics.IsTrigger(id), part.trigger);
        const render::Bounds look = drawn.SolidBounds(part.name);
        if (part.look == Look::None) {
            EXPECT_TRUE(look.Empty()) << "an unseen part is drawn";
            continue;
        }
        ASSERT_FALSE(look.Empty()) << "a visible part is not drawn";
        EXPECT_FALSE(part.trigger) << "a drawn part the ball passes through";
        ++drawnParts;
        if (part.shape == PartShape::Plane) {
            // The floor: drawn flat at the plane's height over the part's extent, solid under all of it.
            ExpectNear(look.min, part.centre - part.Half(), 1e-4f, "drawn floor min");
            ExpectNear(look.max, part.centre + part.Half(), 1e-4f, "drawn floor max");
            for (Vec3 at : {look.min, look.max, Vec3(look.min.x, 0, look.max.z), Vec3(look.max.x, 0, look.min.z)}) {
                const Vec3 inside = glm::mix(at, look.Center(), 0.001f);
                auto hit = physics.Raycast(Vec3(inside.x, 1.f, inside.z), Vec3(0, -1, 0), 2.f, Layer::Ground);
                ASSERT_TRUE(hit.has_value());
                EXPECT_NEAR(hit->point.y, look.max.y, 1e-4f);
            }
            continue;
        }
        const auto [lo, hi] = physics.ColliderBounds(id);
        // Bullet bounds the rim's capsules by their turned boxes: a few millimetres over the ring.
        const float tolerance = part.shape == PartShape::Ring ? 0.005f : 1e-4f;
        ExpectNear(lo, look.min, tolerance, "collider min vs drawn min");
        ExpectNear(hi, look.max, tolerance, "collider max vs drawn max");
    }
    EXPECT_GT(drawnParts, 60);
}

TEST_F(CourtLayoutFixture, TheLayoutKeepsTheCourtsMeasures) {
    for (bool blue : {false, true}) {
        const std::string side = blue ? "Blue" : "Red";
        const float away = blue ? 1.f : -1.f;
        const SolidPart& rim = court::Part(side + "Rim");
        EXPECT_EQ(rim.centre, Vec3(away * 27.f, 3.05f, 0.f));
        EXPECT_FLOAT_EQ(rim.size.x / 2, 0.46f);
        // The backboard: 1.8 wide, 1.05 tall, behind the rim with a gap the ball cannot pass.
        const SolidPart& board = court::Part(side + "Backboard");
        EXPECT_FLOAT_EQ(board.size.z, 1.8f);
        EXPECT_FLOAT_EQ(board.size.y, 1.05f);
        const float front = std::fabs(board.centre.x) - board.size.x / 2;
        EXPECT_GT(front, 27.f + 0.46f);
        EXPECT_LT(front - (27.f + 0.46f + court::kRimTube), 2 * court::kBallRadius);
        EXPECT_LT(board.centre.y - board.size.y / 2, 3.05f);
        // The stanchion stands behind the baseline, clear of the painted court.
        for (const char* piece : {"Post", "PostPad", "PostPadTop"}) {
            const SolidPart& p = court::Part(side + piece);
            EXPECT_GT(std::fabs(p.centre.x) - p.size.x / 2, court::kCourtHalfLength) << piece;
            EXPECT_LT(std::fabs(p.centre.x) + p.size.x / 2, court::kWallX) << piece;
        }
    }
    // The balcony around the lobby spawn leaves room for the spawn radius of 3 inside its rails.
    const SolidPart& deck = court::Part("LobbyDeck");
    EXPECT_FLOAT_EQ(deck.centre.y + deck.size.y / 2, 6.f);
    const SolidPart& front = court::Part("LobbyRailFront");
    EXPECT_LT(front.centre.z + front.size.z / 2, 24.f - 3.f);
    EXPECT_GT(court::Part("LobbyBackWall").centre.z - court::Part("LobbyBackWall").size.z / 2, 24.f + 3.f);
    // The boards and the barrier above them stand on the wall lines, up to 8 m.
    const SolidPart& barrier = court::Part("BarrierEast");
    EXPECT_FLOAT_EQ(court::Part("WallEast").centre.x - court::kWallThickness / 2, 34.f);
    EXPECT_FLOAT_EQ(court::Part("WallNorth").centre.z - court::kWallThickness / 2, 20.f);
    EXPECT_FLOAT_EQ(barrier.centre.y + barrier.size.y / 2, 8.f);
    EXPECT_THROW(court::Part("NoSuchPart"), std::out_of_range);
}

}  // namespace
}  // namespace hw
