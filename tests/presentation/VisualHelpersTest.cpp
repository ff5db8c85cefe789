// The scene's visual helpers on a real single-player client: the ball's rolling visual, blob
// shadows, invisibility and name tags.
#include <gtest/gtest.h>

#include <cmath>

#include "match/Ball.h"
#include "platform/engine/Engine.h"
#include "platform/render/MeshRenderer.h"
#include "player/Player.h"
#include "presentation/BallGFX.h"
#include "presentation/BlobSha.h"
#include "presentation/NameTag.h"
#include "presentation/PlayerVisibility.h"
#include "scene/BlobShadow.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

// Each test starts its own solo game, puts a scene object or a new one into a known state, and
// reads back the transforms and materials the helpers leave. The fixture must start the game and
// play half a second before it asks for the local character, and a failed start ends the test
// there. Shadows and name tags are driven by stepping the game, while the ball's roll and
// invisibility are called directly. Rows of a table reuse one object, so each row sets its own
// starting state.
class Helpers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g.Start());
        g.StepSeconds(0.5);
        me = g.local();
        ASSERT_NE(me, nullptr);
    }
    World& world() { return *g.world; }

    SoloGame g;
    Player* me = nullptr;
};

// A unit quaternion's w is the cosine of half the angle: a turn of 10 degrees has w = cos 5 =
// 0.9962. The absolute value makes q and -q, the same rotation, give the same answer, so the
// result runs from 0 to 180 and carries no direction. The clamp keeps a w rounded past 1 from
// making acos return NaN.
float TurnDegrees(Quat q) {
    return glm::degrees(2.0f * std::acos(std::clamp(std::abs(q.w), 0.0f, 1.0f)));
}

TEST_F(Helpers, TheBallsVisualLeadsToTheBallAndRollsTheWayItTravels) {
    GameObject* gfxObject = g.ball().transform().Find("BallGFX") ? &g.ball().transform().Find("BallGFX")->gameObject() : nullptr;
    ASSERT_NE(gfxObject, nullptr);
    EXPECT_EQ(BallGFX::BallOf(gfxObject), &g.ball());
    EXPECT_EQ(BallGFX::BallOf(&me->gameObject()), nullptr);
    BallGFX& gfx = *gfxObject->GetComponent<BallGFX>();

    // The turn is 100 degrees a second for each unit of speed: 10 * 100 * 0.01 = 10. In the last
    // row the whole length of (0, -3, 4) counts, so 5 degrees and not the 4 of its floor part.
    struct Case {
        Vec3 velocity;
        float degrees;  // turned in 0.01 s
    } cases[] = {
        {Vec3(0.0f), 0.0f},
        {Vec3(0.1f, 0.0f, 0.0f), 0.0f},   // at the threshold: still
        {Vec3(0.0f, 10.0f, 0.0f), 0.0f},  // straight up: no roll axis
        {Vec3(10.0f, 0.0f, 0.0f), 10.0f},  // 1000 degrees a second
        {Vec3(0.0f, -3.0f, 4.0f), 5.0f},
    };
    for (const Case& c : cases) {
        // TurnDegrees measures from the identity, so a turn left by the row before would be
        // counted again.
        gfx.transform().SetRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
        gfx.Spin(c.velocity, 0.01f);
        EXPECT_NEAR(TurnDegrees(gfx.transform().rotation()), c.degrees, 1e-3f) << c.velocity.x << "," << c.velocity.y;
    }
    // Rolling forward: the top of the ball turns towards the travel.
    gfx.transform().SetRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
    gfx.Spin(Vec3(0.0f, 0.0f, 10.0f), 0.09f);  // a quarter turn
    // The angle alone can't tell forward from backward; a roll the wrong way would put the top at
    // z = -1.
    const Vec3 top = gfx.transform().rotation() * Vec3(0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(top.z, 1.0f, 1e-4f);
}

TEST_F(Helpers, ShadowsLieUnderTheBallAndEveryCharacterAndFadeWithHeight) {
    // The scene's own shadows follow on the floor.
    GameObject* ballShadow = world().Find("BallShadow");
    ASSERT_NE(ballShadow, nullptr);
    g.ball().MoveTo(Vec3(3.0f, 2.0f, -4.0f));
    g.Step(1);
    // Read after the step, since the ball may move during it and the shadow is compared with where
    // the ball is now.
    const Vec3 ballAt = g.ball().transform().position();
    EXPECT_NEAR(ballShadow->transform().position().x, ballAt.x, 1e-4f);
    EXPECT_NEAR(ballShadow->transform().position().z, ballAt.z, 1e-4f);
    EXPECT_FLOAT_EQ(ballShadow->transform().position().y, 0.03f);
    Transform* mine = me->transform().Find("BlobShadow");
    ASSERT_NE(mine, nullptr);
    EXPECT_NEAR(mine->position().x, me->transform().position().x, 1e-4f);
    EXPECT_NEAR(mine->position().y, 0.03f, 1e-5f);

    // Scale and opacity with height, on a shadow of its own.
    GameObject* thing = world().CreateObject("Thing");
    GameObject* shadow = AddBlobShadow(world(), nullptr, thing, 0.5f);
    // Taken once and read after every step, so the fade has to happen on this same material.
    const render::Material* mat = shadow->GetComponent<render::MeshRenderer>()->Slot(0);
    // Height counts from 0 to 10: scale is 1 + h / 10 and opacity 0.6 * (1 - h / 10). At 5 that is
    // 1.5 and 0.3; 12 is held at 10, and -2 counts as on the floor.
    struct Case {
        float height, scale, opacity;
    } cases[] = {{0.0f, 1.0f, 0.6f}, {5.0f, 1.5f, 0.3f}, {12.0f, 2.0f, 0.0f}, {-2.0f, 1.0f, 0.6f}};
    for (const Case& c : cases) {
        thing->transform().SetPosition(Vec3(-7.0f, c.height, 2.5f));
        g.Step(1);
        EXPECT_NEAR(shadow->transform().localScale().x, c.scale, 1e-5f) << c.height;
        EXPECT_NEAR(shadow->transform().localScale().z, c.scale, 1e-5f) << c.height;
        EXPECT_FLOAT_EQ(shadow->transform().localScale().y, 1.0f);
        EXPECT_NEAR(mat->GetColor("_Color").w, c.opacity, 1e-5f) << c.height;
        EXPECT_EQ(glm::vec3(mat->GetColor("_Color")), glm::vec3(0.0f));  // only the alpha changes
        EXPECT_EQ(shadow->transform().position(), Vec3(-7.0f, 0.03f, 2.5f));
    }
}

TEST_F(Helpers, InvisibilitySwapsEveryMaterialOnceAndShowingRestoresTheRecordedOnes) {
    auto* visibility = me->GetComponent<PlayerVisibility>();
    ASSERT_NE(visibility, nullptr);
    std::vector<render::MeshRenderer*> all;
    me->gameObject().GetComponentsInChildren<render::MeshRenderer>(all, true);  // hidden hair styles too
    ASSERT_GT(all.size(), 5u);
    // A renderer absent from the helper's list would stay visible.
    ASSERT_EQ(visibility->renderers.size(), all.size());
    std::vector<std::vector<std::shared_ptr<render::Material>>> before;
    // Copies of the shared pointers, so the later comparison asks for the very same materials
    // back, not lookalikes.
    for (auto* r : all) before.push_back(r->materials);

    visibility->SetInvisible(true);
    visibility->SetInvisible(true);  // once is enough: the record is not overwritten
    for (auto* r : all) {
        // An empty list would let the loop below pass without checking anything.
        EXPECT_FALSE(r->materials.empty());
        for (const auto& m : r->materials) EXPECT_EQ(m, visibility->invisibleMaterial);
    }
    EXPECT_TRUE(DrawsNothing(me->playerGFX->Slot(0)));
    visibility->SetInvisible(false);
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->materials, before[i]) << i;
    EXPECT_FALSE(DrawsNothing(me->playerGFX->Slot(0)));

    // A renderer destroyed since it was recorded is skipped.
    world().Destroy(&me->transform().Find("BlobShadow")->gameObject());
    g.Step(1);
    visibility->SetInvisible(true);
    EXPECT_EQ(me->playerGFX->Slot(0), visibility->invisibleMaterial.get());
}

TEST_F(Helpers, ANameTagWaitsASecondThenFacesTheCameraAndGrowsWithDistance) {
    GameObject* camera = world().Find("MainCamera");
    ASSERT_NE(camera, nullptr);
    GameObject* label = world().CreateObject("Label");
    auto* tag = label->AddComponent<NameTag>();
    const Vec3 from = camera->transform().position();
    label->transform().SetPosition(from + Vec3(0.0f, 0.0f, 10.0f));
    g.StepSeconds(0.9);
    // At distance 10 a working tag already has x = -1, so a scale of plain 1 shows it has not
    // begun.
    EXPECT_EQ(label->transform().localScale(), Vec3(1.0f));  // not yet looking for the camera
    EXPECT_EQ(label->transform().rotation(), Quat(1.0f, 0.0f, 0.0f, 0.0f));
    g.StepSeconds(0.2);
    ASSERT_EQ(tag->player.get(), camera);

    // Scale is distance / 20 held between 1 and 5: 60 gives 3, 10 gives 0.5 and so 1, 200 gives 10
    // and so 5.
    struct Case {
        float distance, scale;
    } cases[] = {{10.0f, 1.0f}, {2.0f, 1.0f}, {60.0f, 3.0f}, {200.0f, 5.0f}};
    for (const Case& c : cases) {
        const Vec3 cam = camera->transform().position();
        // (0.6, 0, 0.8) has length 1, so the distance is exact, and the slant means an unturned
        // label fails the facing check.
        label->transform().SetPosition(cam + Vec3(c.distance * 0.6f, 0.0f, c.distance * 0.8f));
        g.Step(1);
        // The camera may drift a little behind the character within the frame.
        EXPECT_NEAR(label->transform().localScale().x, -c.scale, 0.02f) << c.distance;
        EXPECT_NEAR(label->transform().localScale().y, c.scale, 0.02f) << c.distance;
        EXPECT_EQ(label->transform().localScale().z, label->transform().localScale().y);
        const Vec3 toCamera = glm::normalize(camera->transform().position() - label->transform().position());
        // 0.999 allows about 2.6 degrees off the line to the camera.
        EXPECT_GT(glm::dot(label->transform().forward(), toCamera), 0.999f) << c.distance;
    }
}

}  // namespace
}  // namespace hw::test
