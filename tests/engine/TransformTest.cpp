/*
 * Checks transform maths, change stamps and kept world values, and ends with child lookup, Ref
 * handles and the random generator. Expected poses are either worked out by hand or composed again
 * from local values, so they do not depend on anything the transforms may have kept. The two table
 * tests apply their changes one after another to the same hierarchy, which means each case starts
 * from the state the previous one left and their order matters.
 */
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
    // The offset goes through scale, rotation and position in that order: (0,1,1) doubles to
    // (0,2,2), the quarter turn takes z to x and gives (2,2,0), and the parent's position makes it
    // (12,2,0).
    hand->transform().SetLocalPosition(Vec3(0, 1, 1));  // ahead and above
    ExpectNear(hand->transform().position(), Vec3(12, 2, 0));
    ExpectNear(parent->transform().forward(), Vec3(1, 0, 0));
    ExpectNear(parent->transform().right(), Vec3(0, 0, -1));
    ExpectNear(hand->transform().lossyScale(), Vec3(2));

    // Setting a world position runs the same steps backwards. (10,0,4) less the parent's position
    // is (0,0,4), the turn undone gives (-4,0,0), and halving for the scale gives (-2,0,0).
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
    // By default the world position is kept and the local one recomputed: (1,2,3) less (5,0,0) is
    // (-4,2,3).
    b->transform().SetParent(&a->transform());
    ExpectNear(b->transform().position(), Vec3(1, 2, 3));
    ExpectNear(b->transform().localPosition(), Vec3(-4, 2, 3));
    // Passing false keeps the local values instead, so the old local position (-4,2,3) becomes the
    // world position.
    b->transform().SetParent(nullptr, false);
    ExpectNear(b->transform().position(), Vec3(-4, 2, 3));
    a->transform().SetParent(&b->transform());
    // a already hangs under b, so accepting this would make every walk up the parents endless. The
    // call leaves b's parent as it was.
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
    // A write counts as a change even if it stores the same values, so a stamp may report a move
    // that did not happen but must not miss a real one. Once leaf has moved to "elsewhere",
    // changes to mid no longer concern it.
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
        // Unchanged also takes a new stamp when it finds a difference. That is why asking again at
        // once gives true, and why each case is measured only against the one before it.
        EXPECT_EQ(!stamp.Unchanged(leaf->transform()), c.moves) << c.what;
        EXPECT_TRUE(stamp.Unchanged(leaf->transform())) << c.what << ", asked again";
    }

    std::vector<GameObject*> deep{world.CreateObject("0")};
    for (int i = 1; i < 12; ++i) deep.push_back(world.CreateObject(std::to_string(i), deep.back()));
    TransformStamp deepStamp;
    // The result is dropped because this call only takes the stamp. On a short chain the next call
    // would then report no change, but twelve levels are more than a stamp holds, so it reports a
    // move each time and the caller recomputes.
    deepStamp.Unchanged(deep.back()->transform());
    EXPECT_FALSE(deepStamp.Unchanged(deep.back()->transform())) << "too deep to remember: always moved";
}

// The world pose a transform must report, composed afresh from the local values up the chain.
struct FreshPose {
    Vec3 position;
    Quat rotation;
};
// Starts with the local pose and carries it up through each parent by scaling, rotating and then
// adding the parent's position. It reads local values only, so a stale world value cannot slip
// into the expected result. Normalizing at each level keeps rounding errors from building up in
// the rotation.
FreshPose Fresh(const Transform& t) {
    FreshPose pose{t.localPosition(), t.localRotation()};
    for (const Transform* p = t.parent(); p; p = p->parent()) {
        pose.position = p->localPosition() + p->localRotation() * (p->localScale() * pose.position);
        pose.rotation = glm::normalize(p->localRotation() * pose.rotation);
    }
    return pose;
}

// World values kept from an earlier read must never outlive a change above them: each case reads
// some transforms first (so they hold values), changes one, then checks every one afresh.
TEST(Transform, KeptWorldValuesFollowEveryChangeAbove) {
    World world;
    GameObject* root = world.CreateObject("root");
    GameObject* mid = world.CreateObject("mid", root);
    GameObject* leaf = world.CreateObject("leaf", mid);
    GameObject* other = world.CreateObject("other");
    root->transform().SetLocalPosition({1, 2, 3});
    mid->transform().SetLocalPosition({0, 1, 0});
    leaf->transform().SetLocalPosition({0, 0, 2});
    const std::vector<GameObject*> all{root, mid, leaf, other};
    struct Case {
        const char* what;
        // Chooses which transforms hold a world value when the change comes. Reading only the
        // leaf, or nothing at all, covers the cases where some transforms in the chain have kept
        // values and others have none.
        std::vector<GameObject*> readFirst;
        std::function<void()> change;
    };
    // The hierarchy changes along the way: leaf goes under other, then mid goes under leaf, so the
    // later cases run on the chain other, leaf, mid, which reverses the first order of the two.
    const std::vector<Case> cases = {
        {"the root turns, only the leaf read", {leaf}, [&] { root->transform().SetLocalEulerAngles({0, 90, 0}); }},
        {"the root moves, all read", all, [&] { root->transform().SetPosition({4, 0, 0}); }},
        {"the middle scales", all, [&] { mid->transform().SetLocalScale({2, 2, 2}); }},
        {"the middle turns, the middle read", {mid}, [&] { mid->transform().SetRotation(math::FromEuler(30, 0, 0)); }},
        {"the root moves again, nothing read since", {}, [&] { root->transform().Translate({0, 0, 1}); }},
        {"the leaf moves in the world", all, [&] { leaf->transform().SetPositionAndRotation({9, 9, 9}, math::FromEuler(0, 45, 0)); }},
        {"the leaf changes parent", all, [&] { leaf->transform().SetParent(&other->transform(), false); }},
        {"the old parent moves", all, [&] { mid->transform().SetLocalPosition({5, 5, 5}); }},
        {"the new parent turns", all, [&] { other->transform().SetLocalEulerAngles({0, 0, 60}); }},
        {"the middle goes under the leaf", all, [&] { mid->transform().SetParent(&leaf->transform()); }},
        {"the leaf's parent moves under it", all, [&] { other->transform().LookAt({3, -1, 2}); }},
        {"the leaf leaves its parent", all, [&] { leaf->transform().SetParent(nullptr, false); }},
    };
    for (const Case& c : cases) {
        // The values are thrown away, as the reads are there only to make the transforms compute
        // and keep their world pose.
        for (GameObject* o : c.readFirst) (void)o->transform().position(), (void)o->transform().rotation();
        c.change();
        for (GameObject* o : all) {
            const FreshPose want = Fresh(o->transform());
            ExpectNear(o->transform().position(), want.position);
            const Quat got = o->transform().rotation();
            // A quaternion and its negative describe the same rotation, so their dot product may
            // be 1 or -1. Taking the absolute value accepts both.
            EXPECT_NEAR(std::fabs(glm::dot(got, want.rotation)), 1.f, 1e-5f) << c.what << ": " << o->name();
        }
    }
}

TEST(Transform, FindsChildrenByNameAndPath) {
    World world;
    GameObject* rig = world.CreateObject("PlayerTemplate");
    GameObject* body = world.CreateObject("Body", rig);
    GameObject* hand = world.CreateObject("RightHand", body);
    EXPECT_EQ(rig->transform().Find("Body"), &body->transform());
    EXPECT_EQ(rig->transform().Find("Body/RightHand"), &hand->transform());
    // A plain name matches direct children only. A deeper object needs its path with slashes, as
    // in the line before.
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
        // The raw pointer must not be used after the coming frame, which is when the object really
        // goes. The reference notices this by itself and reads as null.
        world.Destroy(o);
    }
    world.Frame(1.f / 60.f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_TRUE(ref == nullptr);
}

TEST(RandomNumbers, RangesAndShapes) {
    // A fixed seed makes every run draw the same numbers, so a failure can be repeated.
    Random r(7);
    bool sawA = false;
    for (int i = 0; i < 20000; ++i) {
        const int v = r.Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3) << "the int range excludes its upper end";
        const float f = r.Range(-2.f, 5.f);
        ASSERT_GE(f, -2.f);
        // The float range may reach its upper end, unlike the int range, which stops one short of
        // it.
        ASSERT_LE(f, 5.f);
        // Remembers whether 0 ever came up, since the bounds checks alone would also pass if the
        // lower end were never drawn.
        sawA |= (v == 0);
        ASSERT_LE(glm::length(r.insideUnitCircle()), 1.f + 1e-6f);
        ASSERT_NEAR(glm::length(r.onUnitSphere()), 1.f, 1e-5f);
    }
    EXPECT_TRUE(sawA);
    EXPECT_EQ(r.Range(5, 5), 5);
    // An empty or reversed range gives back the first argument, so callers need not check the
    // order of the bounds.
    EXPECT_EQ(r.Range(5, 2), 5);
    Random a(99), b(99);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.NextU32(), b.NextU32());
}

}  // namespace
}  // namespace hw
