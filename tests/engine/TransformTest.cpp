#include <gtest/gtest.h>

#include "platform/engine/Engine.h"

namespace hw {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, ChildFollowsParentPositionRotationAndScale) {
    World world;
    GameObject* parent = world.CreateObject("parent");
    GameObject* hand = world.CreateObject("hand", parent);
    parent->transform().SetPosition(Vec3(10, 0, 0));
    parent->transform().SetRotation(math::FromEuler(Vec3(0, 90, 0)));  // facing +x
    parent->transform().SetLocalScale(Vec3(2));
    hand->transform().SetLocalPosition(Vec3(0, 1, 1));  // ahead and above
    ExpectNear(hand->transform().position(), Vec3(12, 2, 0));
    ExpectNear(parent->transform().forward(), Vec3(1, 0, 0));
    ExpectNear(parent->transform().right(), Vec3(0, 0, -1));
    ExpectNear(hand->transform().lossyScale(), Vec3(2));

    hand->transform().SetPosition(Vec3(10, 0, 4));
    ExpectNear(hand->transform().localPosition(), Vec3(-2, 0, 0));
    ExpectNear(parent->transform().InverseTransformPoint(Vec3(12, 2, 0)), Vec3(0, 1, 1));
}

TEST(Transform, ReparentingKeepsTheWorldPoseUnlessAskedNotTo) {
    World world;
    GameObject* a = world.CreateObject("a");
    GameObject* b = world.CreateObject("b");
    a->transform().SetPosition(Vec3(5, 0, 0));
    b->transform().SetPosition(Vec3(1, 2, 3));
    b->transform().SetParent(&a->transform());
    ExpectNear(b->transform().position(), Vec3(1, 2, 3));
    ExpectNear(b->transform().localPosition(), Vec3(-4, 2, 3));
    b->transform().SetParent(nullptr, false);
    ExpectNear(b->transform().position(), Vec3(-4, 2, 3));
    a->transform().SetParent(&b->transform());
    b->transform().SetParent(&a->transform());  // would be a cycle: refused
    EXPECT_EQ(b->transform().parent(), nullptr);
}

// The stamp must see any change that can move a transform's world pose: its own values, any
// ancestor's, and a new parent; and nothing else.
TEST(Transform, StampSeesEveryChangeUpTheChain) {
    World world;
    GameObject* root = world.CreateObject("root");
    GameObject* mid = world.CreateObject("mid", root);
    GameObject* leaf = world.CreateObject("leaf", mid);
    GameObject* elsewhere = world.CreateObject("elsewhere");
    GameObject* sibling = world.CreateObject("sibling", mid);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, false},
        {"a sibling", [&] { sibling->transform().SetLocalPosition({1, 0, 0}); }, false},
        {"another object", [&] { elsewhere->transform().SetLocalScale({2, 2, 2}); }, false},
        {"its own position", [&] { leaf->transform().SetLocalPosition({0, 1, 0}); }, true},
        {"the parent's rotation", [&] { mid->transform().SetLocalEulerAngles({0, 90, 0}); }, true},
        {"the root's scale", [&] { root->transform().SetLocalScale({3, 3, 3}); }, true},
        {"the same values set again", [&] { root->transform().SetLocalScale({3, 3, 3}); }, true},
        {"a new parent", [&] { leaf->transform().SetParent(&elsewhere->transform(), false); }, true},
        {"the old parent, now elsewhere", [&] { mid->transform().SetLocalPosition({5, 0, 0}); }, false},
        {"the new parent", [&] { elsewhere->transform().SetLocalPosition({0, 0, 4}); }, true},
        {"no parent", [&] { leaf->transform().SetParent(nullptr); }, true},
    };
    TransformStamp stamp;
    EXPECT_FALSE(stamp.Unchanged(leaf->transform())) << "never taken";
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(!stamp.Unchanged(leaf->transform()), c.moves) << c.what;
        EXPECT_TRUE(stamp.Unchanged(leaf->transform())) << c.what << ", asked again";
    }

    std::vector<GameObject*> deep{world.CreateObject("0")};
    for (int i = 1; i < 12; ++i) deep.push_back(world.CreateObject(std::to_string(i), deep.back()));
    TransformStamp deepStamp;
    deepStamp.Unchanged(deep.back()->transform());
    EXPECT_FALSE(deepStamp.Unchanged(deep.back()->transform())) << "too deep to remember: always moved";
}

TEST(Transform, FindsChildrenByNameAndPath) {
    World world;
    GameObject* rig = world.CreateObject("PlayerTemplate");
    GameObject* body = world.CreateObject("Body", rig);
    GameObject* hand = world.CreateObject("RightHand", body);
    EXPECT_EQ(rig->transform().Find("Body"), &body->transform());
    EXPECT_EQ(rig->transform().Find("Body/RightHand"), &hand->transform());
    EXPECT_EQ(rig->transform().Find("RightHand"), nullptr);
    EXPECT_EQ(hand->transform().root(), &rig->transform());
}

TEST(RefHandle, ReadsEmptyOnceItsTargetIsGone) {
    World world;
    Ref<GameObject> ref;
    {
        GameObject* o = world.CreateObject("o");
        ref = o;
        EXPECT_TRUE(ref);
        EXPECT_EQ(ref->name(), "o");
        world.Destroy(o);
    }
    world.Frame(1.f / 60.f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_TRUE(ref == nullptr);
}

TEST(RandomNumbers, RangesAndShapes) {
    Random r(7);
    bool sawA = false;
    for (int i = 0; i < 20000; ++i) {
        const int v = r.Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3) << "the int range excludes its upper end";
        const float f = r.Range(-2.f, 5.f);
        ASSERT_GE(f, -2.f);
        ASSERT_LE(f, 5.f);
        sawA |= (v == 0);
        ASSERT_LE(glm::length(r.insideUnitCircle()), 1.f + 1e-6f);
        ASSERT_NEAR(glm::length(r.onUnitSphere()), 1.f, 1e-5f);
    }
    EXPECT_TRUE(sawA);
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 2), 5);
    Random a(99), b(99);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.NextU32(), b.NextU32());
}

}  // namespace
}  // namespace hw
