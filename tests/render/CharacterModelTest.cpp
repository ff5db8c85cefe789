#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "scene/models/CharacterModel.h"

namespace hw::render {
namespace {

glm::vec3 JointPosition(const CharacterModel& c, const char* name, const glm::mat4& world = glm::mat4(1.0f)) {
    return glm::vec3(c.JointWorlds(world)[std::size_t(c.FindJoint(name))][3]);
}

std::size_t PartsUsing(const CharacterModel& c, const std::shared_ptr<Material>& m) {
    RenderList list;
    c.Emit(list, glm::mat4(1.0f));
    std::size_t n = 0;
    for (const auto& item : list.items) n += item.material == m ? 1 : 0;
    return n;
}

TEST(CharacterModel, SkeletonHasTheNamedJointsParentsFirst) {
    const CharacterModel c;
    for (const char* name : {"Root", "Hips", "Spine", "Chest", "Neck", "Head", "LeftShoulder", "LeftElbow",
                             "LeftHand", "RightShoulder", "RightElbow", "RightHand", "BallAnchor", "LeftHip",
                             "LeftKnee", "LeftFoot", "RightHip", "RightKnee", "RightFoot"})
        EXPECT_GE(c.FindJoint(name), 0) << name;
    EXPECT_EQ(c.FindJoint("Tail"), -1);
    for (int j = 0; j < c.JointCount(); ++j) EXPECT_LT(c.JointParent(j), j) << c.JointName(j);
    // Standing: the head tops out near the capsule's 1.9 m, the right hand is on +x.
    EXPECT_NEAR(JointPosition(c, "Head").y, 1.6f, 0.05f);
    EXPECT_GT(JointPosition(c, "RightHand").x, 0.15f);
    EXPECT_LT(JointPosition(c, "LeftHand").x, -0.15f);
}

TEST(CharacterModel, PosingAJointMovesItsChainOnly) {
    CharacterModel c;
    const glm::vec3 shoulder = JointPosition(c, "RightShoulder");
    const glm::vec3 leftHand = JointPosition(c, "LeftHand");
    // Arm raised straight forward: the hand goes to shoulder height in front (+z).
    c.SetJointRotation("RightShoulder", glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0)));
    const glm::vec3 hand = JointPosition(c, "RightHand");
    EXPECT_GT(hand.z, shoulder.z + 0.45f);
    EXPECT_NEAR(hand.y, shoulder.y, 0.08f);
    EXPECT_NEAR(glm::distance(JointPosition(c, "LeftHand"), leftHand), 0.0f, 1e-5f);
    // The ball anchor follows the hand; the whole model follows its world matrix.
    EXPECT_LT(glm::distance(JointPosition(c, "BallAnchor"), hand), 0.15f);
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, -2));
    EXPECT_NEAR(glm::distance(JointPosition(c, "RightHand", moved), hand + glm::vec3(5, 0, -2)), 0.0f, 1e-4f);
    c.ResetPose();
    EXPECT_LT(JointPosition(c, "RightHand").y, shoulder.y - 0.4f);
    EXPECT_FALSE(c.SetJointRotation("NoSuchJoint", glm::quat(1, 0, 0, 0)));
}

TEST(CharacterModel, HairStylesUseTheGradientMaterial) {
    CharacterModel c;
    ASSERT_GE(CharacterModel::kHairStyles, 4);
    for (int style = 0; style < CharacterModel::kHairStyles; ++style) {
        c.SetHairStyle(style);
        EXPECT_EQ(PartsUsing(c, c.HairMaterial()), 1u) << CharacterModel::HairStyleName(style);
        EXPECT_STRNE(CharacterModel::HairStyleName(style), "");
    }
    for (int none : {-1, CharacterModel::kHairStyles, 1000}) {
        c.SetHairStyle(none);
        EXPECT_EQ(PartsUsing(c, c.HairMaterial()), 0u) << none;
        EXPECT_EQ(c.Looks().hairStyle, -1);
    }
    // The profile's slider value 0.5 puts the blend between 0.4 and 0.5.
    c.SetHairGradient(0.5f);
    EXPECT_FLOAT_EQ(c.HairMaterial()->GetFloat("_MinY"), 0.4f);
    EXPECT_FLOAT_EQ(c.HairMaterial()->GetFloat("_MaxY"), 0.5f);
    c.SetHairColors({1, 0, 0, 1}, {0, 0, 1, 1});
    EXPECT_EQ(c.HairMaterial()->GetColor("_TopColor"), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(c.HairMaterial()->GetColor("_BottomColor"), glm::vec4(0, 0, 1, 1));
}

TEST(CharacterModel, LooksGoToTheirMaterialsAndSlots) {
    CharacterLooks looks;
    looks.skinColor = CharacterModel::SkinColors()[3];
    looks.jerseyColor = {0.85f, 0.15f, 0.15f, 1.0f};
    looks.glasses = 2;
    CharacterModel c(looks);
    EXPECT_EQ(c.SkinMaterial()->GetColor("_Color"), looks.skinColor);
    EXPECT_EQ(c.JerseyMaterial()->GetColor("_Color"), looks.jerseyColor);
    const std::size_t withGlasses = c.PartCount();
    c.SetGlasses(-1);
    EXPECT_EQ(c.PartCount(), withGlasses - 2);
    c.SetGlasses(CharacterModel::kGlassesStyles);
    EXPECT_EQ(c.Looks().glasses, -1);
    // A team material put in the jersey slot dresses shorts, jersey and wristbands.
    const std::size_t jerseyParts = PartsUsing(c, c.JerseyMaterial());
    auto blue = Material::Lit({0.15f, 0.35f, 0.9f, 1.0f});
    c.SetJerseyMaterial(blue);
    EXPECT_EQ(PartsUsing(c, blue), jerseyParts);
    EXPECT_GE(jerseyParts, 5u);
    // An override hides every part behind one material.
    auto invisible = Material::Transparent({0, 0, 0, 0});
    c.SetMaterialOverride(invisible);
    EXPECT_EQ(PartsUsing(c, invisible), c.PartCount());
}

// A character in front of the camera is drawn see-through with its own colours; solid again, it
// draws with its looks' materials as before.
TEST(CharacterModel, AFadedCharacterKeepsItsLooksSeeThroughAndComesBackSolid) {
    CharacterModel c;
    c.SetJerseyColor(glm::vec4(0.2f, 0.4f, 0.9f, 1.0f));
    RenderList solid, faded, again;
    c.Emit(solid, glm::mat4(1.0f));
    c.SetOpacity(0.25f);
    c.Emit(faded, glm::mat4(1.0f));
    c.Emit(faded, glm::mat4(1.0f));  // a second frame reuses the copies
    c.SetOpacity(1.0f);
    c.Emit(again, glm::mat4(1.0f));
    ASSERT_EQ(faded.items.size(), 2 * solid.items.size());
    for (std::size_t i = 0; i < solid.items.size(); ++i) {
        const Material& was = *solid.items[i].material;
        const Material& seeThrough = *faded.items[i].material;
        EXPECT_EQ(seeThrough.blend, BlendMode::Alpha);
        EXPECT_FLOAT_EQ(seeThrough.GetColor("_TintColor").w, 0.25f * was.GetColor("_TintColor").w);
        EXPECT_EQ(seeThrough.GetColor("_Color"), was.GetColor("_Color")) << "its own colours";
        EXPECT_FALSE(faded.items[i].castShadow);
        EXPECT_EQ(faded.items[i + solid.items.size()].material, faded.items[i].material);
        EXPECT_EQ(again.items[i].material, solid.items[i].material);
    }
    EXPECT_GT(PartsUsing(c, c.JerseyMaterial()), 0u) << "solid again, the jersey itself draws";
}

// Far off, the body is drawn with fewer segments: the same parts in the same places, with far
// fewer triangles; hair and glasses keep theirs.
TEST(CharacterModel, TheLeanBodyCoversTheSamePartsWithFarFewerTriangles) {
    CharacterModel c;
    RenderList list;
    c.Emit(list, glm::mat4(1.0f));
    std::size_t full = 0, lean = 0, leanParts = 0;
    for (const DrawItem& item : list.items) {
        full += item.mesh->TriangleCount();
        lean += (item.lean ? item.lean : item.mesh)->TriangleCount();
        if (!item.lean) continue;
        ++leanParts;
        EXPECT_GT(item.leanBeyond, 2.0f) << "a near character is drawn whole";
        EXPECT_LE(item.lean->TriangleCount(), item.mesh->TriangleCount());
        const Bounds a = item.mesh->ComputeBounds(), b = item.lean->ComputeBounds();
        EXPECT_LT(glm::length(a.Center() - b.Center()), 0.02f);
        EXPECT_LT(glm::length(a.Size() - b.Size()), 0.05f);
    }
    EXPECT_GT(leanParts, list.items.size() / 2);
    EXPECT_LT(lean * 2, full);
}

}  // namespace
}  // namespace hw::render
