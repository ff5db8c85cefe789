// A replicated rigid body: simulated by its state authority, kinematic and interpolated on proxies,
// and carried on with its velocity by whoever takes the authority.
#include <gtest/gtest.h>

#include "platform/net/NetworkRigidbody.h"
#include "platform/physics/PhysicsScene.h"
#include "support/Harness.h"
#include "support/TestBehaviours.h"

namespace hw::test {
namespace {

void SceneWithFallingBall(World& w) {
    BuildTestScene(w);
    GameObject* ball = w.Find("Ball");
    ball->transform().SetPosition({0, 50, 0});
    BodyDesc desc;
    desc.collider.shape = Shape::Sphere(0.15f);
    desc.mass = 0.6f;
    ball->AddComponent<Rigidbody>(desc);
    ball->AddComponent<NetworkRigidbody>()->Attach();
}

StartGameArgs Room() {
    StartGameArgs a;
    a.sessionName = "room";
    return a;
}

TEST(RigidbodySync, TheAuthoritySimulatesProxiesFollowAndANewAuthorityCarriesOn) {
    Harness h(TestSchema());
    auto& a = h.AddClient("a", SceneWithFallingBall, LinkSettings::Symmetric({0.02, 0, 0}));
    auto& b = h.AddClient("b", SceneWithFallingBall, LinkSettings::Symmetric({0.02, 0, 0}));
    ASSERT_TRUE(h.StartAndWait(a, Room()));
    ASSERT_TRUE(h.StartAndWait(b, Room()));
    Rigidbody* bodyA = a.world->Find("Ball")->GetComponent<Rigidbody>();
    Rigidbody* bodyB = b.world->Find("Ball")->GetComponent<Rigidbody>();
    EXPECT_FALSE(bodyA->isKinematic());
    EXPECT_TRUE(bodyB->isKinematic());

    h.Step(30);
    const float yA = a.world->Find("Ball")->transform().position().y;
    const float yB = b.world->Find("Ball")->transform().position().y;
    EXPECT_LT(yA, 49.0f);
    EXPECT_LT(yB, 50.0f);
    EXPECT_GT(yB, yA);  // the proxy shows a moment in the past

    NetworkObject* ballB = BallOf(*b.world)->Object();
    ballB->RequestStateAuthority();
    ASSERT_TRUE(h.StepUntil([&] { return ballB->HasStateAuthority(); }, 60));
    EXPECT_FALSE(bodyB->isKinematic());
    EXPECT_LT(bodyB->velocity().y, -3.0f);  // it keeps the fall it was given
    const float handedOver = b.world->Find("Ball")->transform().position().y;
    h.Step(20);
    EXPECT_LT(b.world->Find("Ball")->transform().position().y, handedOver - 1.0f);
    ASSERT_TRUE(h.StepUntil([&] { return bodyA->isKinematic(); }, 30));
    EXPECT_NEAR(a.world->Find("Ball")->transform().position().y,
                b.world->Find("Ball")->transform().position().y, 3.0f);
}

}  // namespace
}  // namespace hw::test
