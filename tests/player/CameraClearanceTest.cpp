// The owner's camera among the arena's scenery: it keeps its place over the shoulder where it can,
// comes in before a wall, stand or hoop post would cut the view, sees through a character
// that stands between it and the player, and through the player's own once it is that close.
#include <gtest/gtest.h>

#include <string>

#include "platform/kcc/KCC.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/render/SceneCamera.h"
#include "player/Player.h"
#include "player/PlayerInput.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

// Look angles (pitch down positive, yaw) of a direction.
Vec2 LookOf(Vec3 d) {
    d = glm::normalize(d);
    return Vec2(-glm::degrees(std::asin(d.y)), glm::degrees(std::atan2(d.x, d.z)));
}

class CameraClearance : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g.Start());
        g.StepSeconds(1.0);  // on the court, placed on its spawn
        me = g.local();
        ASSERT_NE(me, nullptr);
    }
    Vec3 Eye() { return me->camHolder->transform().position(); }
    Vec3 Chest() { return me->transform().position() + Vec3(0, 1.2f, 0); }
    const PhysicsWorld& Physics() { return PhysicsSystem::Of(*g.world).physics(); }
    // Stands at `feet` looking towards `at` (level, as a player turning there would) and lets the
    // camera settle.
    void StandLooking(Vec3 feet, Vec3 at, float pitch) {
        me->RPC_Teleport(feet, at);
        g.Step(3);
        ASSERT_LT(glm::distance(me->transform().position(), feet), 0.1f);
        me->playerInput->_input.LookRotation = Vec2(pitch, LookOf(at - feet).y);
        g.StepSeconds(1.0);
    }
    float Free() { return glm::distance(me->CameraPivot->transform().position(), me->CameraHandle->transform().position()); }

    SoloGame g;
    Player* me = nullptr;
};

TEST_F(CameraClearance, TheCameraNeverEndsInsideScenery) {
    const LayerMask scenery = Layer::Ground | Layer::Walls;
    const struct {
        const char* where;
        Vec3 feet, at;
        int pulledIn;  // 1: the shoulder's place is behind scenery here, 0: in the open, -1: by the look
    } rows[] = {
        {"mid-court", Vec3(1, 0, 1), Vec3(-27, 0, 0), 0},
        {"on the sideline facing the court", Vec3(0, 0, 16), Vec3(0, 0, 0), 1},
        {"against the side wall", Vec3(5, 0, 19.5f), Vec3(5, 0, 0), 1},
        {"on the far sideline", Vec3(-10, 0, -19), Vec3(-10, 0, 0), 1},
        {"on the baseline facing up the court", Vec3(-30, 0, 0), Vec3(0, 0, 0), 1},
        {"in front of the hoop facing away from it", Vec3(-24, 0, 0), Vec3(0, 0, 0), -1},
        {"in the corner", Vec3(-32, 0, 18), Vec3(0, 0, 0), 1},
        {"in the opposite corner", Vec3(32, 0, -18), Vec3(0, 0, 0), 1},
    };
    for (const auto& r : rows) {
        for (float pitch : {-20.0f, 0.0f, 25.0f}) {
            SCOPED_TRACE(std::string(r.where) + " pitch " + std::to_string(static_cast<int>(pitch)));
            StandLooking(r.feet, r.at, pitch);
            const Vec3 eye = Eye();
            EXPECT_TRUE(Physics().OverlapSphere(eye, 0.3f, scenery).empty())
                << "camera at " << eye.x << " " << eye.y << " " << eye.z;
            EXPECT_FALSE(Physics().Raycast(eye, Chest() - eye, glm::distance(Chest(), eye), scenery).has_value())
                << "nothing between the camera and the player";
            const float away = glm::distance(me->CameraPivot->transform().position(), eye);
            const float toShoulders = glm::distance(me->transform().position() + Vec3(0, 1.5f, 0), eye);
            // A body filling the lens is seen through; one at a comfortable distance is solid.
            if (toShoulders < 0.8f) {
                EXPECT_LT(me->cameraFade, 0.3f) << "own body at the lens";
            } else if (toShoulders > 1.6f) {
                EXPECT_EQ(me->cameraFade, 1.0f) << "own body in view";
            }
            if (r.pulledIn == 1) {
                EXPECT_LT(away, Free() - 0.5f) << "came in before the scenery";
            } else if (r.pulledIn == 0) {
                EXPECT_NEAR(away, Free(), 0.01f) << "in the open it keeps its place";
            }
        }
    }
    // Back in the open it returns to the shoulder.
    StandLooking(Vec3(1, 0, 1), Vec3(-27, 0, 0), 0.0f);
    g.StepSeconds(1.0);
    EXPECT_LT(glm::distance(Eye(), me->CameraHandle->transform().position()), 0.01f);
}

TEST_F(CameraClearance, ACharacterBetweenTheCameraAndThePlayerIsSeenThroughUntilItMoves) {
    StandLooking(Vec3(1, 0, 1), Vec3(-27, 0, 0), 0.0f);
    const Vec3 behind = (Eye() + Chest()) * 0.5f;  // halfway to the camera, its head below the sight line
    Player* other = g.SpawnCharacter(Vec3(behind.x, 0, behind.z), Team::Red);
    Player* aside = g.SpawnCharacter(Vec3(-6, 0, 8), Team::Blue);
    ASSERT_TRUE(other && aside);
    other->isBot = aside->isBot = true;  // as the spawner's are: only the player's camera counts
    g.StepSeconds(0.5);                   // placed on their side's spawns; then put where wanted
    other->kcc->SetPosition(Vec3(behind.x, 0, behind.z));
    aside->kcc->SetPosition(Vec3(-6, 0, 8));
    g.StepSeconds(0.5);
    EXPECT_LT(other->cameraFade, 0.3f) << "in the way";
    EXPECT_EQ(aside->cameraFade, 1.0f) << "in plain view";
    EXPECT_EQ(me->cameraFade, 1.0f) << "the player itself stays solid";
    other->kcc->SetPosition(Vec3(behind.x, 0, behind.z + 6));
    g.StepSeconds(0.5);
    EXPECT_EQ(other->cameraFade, 1.0f) << "solid again once clear";
}

}  // namespace
}  // namespace hw::test
