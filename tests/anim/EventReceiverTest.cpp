/*
 * Checks that clip events call the receiver's method registered under the same name, and that a
 * receiver lacking one of the names is refused when it is attached. Each test puts an animator and
 * a Feet component on one object, sets the receiver and only then steps the world in 1/60 s
 * frames. The result is read from the step count and the world's log.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/anim/Anim.h"
#include "platform/engine/Engine.h"

namespace hw::anim {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A character-like receiver that answers to footsteps only.
class Feet : public Behaviour {
public:
    Feet() { Method("OnFootstep", [this] { ++steps; }); }
    int steps = 0;
};

std::shared_ptr<const AnimatorController> WalkWith(std::initializer_list<const char*> events) {
    auto clip = std::make_shared<Clip>("Walk", 1.0f, true);
    float at = 0.1f;
    for (const char* name : events) {
        // Events start at 0.1 s and lie 0.3 s apart, so two names land at 0.1 and 0.4 s, inside
        // the one-second clip.
        clip->AddEvent({at, name});
        at += 0.3f;
    }
    auto controller = std::make_shared<AnimatorController>();
    const int base = controller->AddLayer("Base");
    controller->AddState(base, State{"Walk", Motion::Of(clip)});
    return controller;
}

struct Rigged {
    World world;
    GameObject* body = world.CreateObject("Body");
    Feet* feet = body->AddComponent<Feet>();

    AnimatorBehaviour* Attach(std::shared_ptr<const AnimatorController> controller) {
        world.log().SetEchoLevel(LogLevel::Off);
        return body->AddComponent<AnimatorBehaviour>(std::move(controller));
    }
    void Seconds(float s) {
        // Adding 0.5 rounds to the nearest frame count; a quotient of 59.999 would otherwise be
        // cut to 59.
        for (int i = 0; i < static_cast<int>(s / kFrame + 0.5f); ++i) world.Frame(kFrame);
    }
};

TEST(AnimationEvents, ReachTheReceiversMethodOfTheirName) {
    Rigged r;
    AnimatorBehaviour* anim = r.Attach(WalkWith({"OnFootstep", "OnFootstep"}));
    ASSERT_TRUE(anim->SetEventReceiver(r.feet));
    r.Seconds(1.0f);
    EXPECT_EQ(r.feet->steps, 2);
    EXPECT_FALSE(r.world.log().Contains("clip event"));
}

TEST(AnimationEvents, AnUnknownNameIsRefusedWhenTheReceiverIsAttached) {
    Rigged r;
    AnimatorBehaviour* anim = r.Attach(WalkWith({"OnFootstep", "OnFootsteb"}));
    EXPECT_FALSE(anim->SetEventReceiver(r.feet));
    EXPECT_TRUE(r.world.log().Contains("animator on Body: clip event OnFootsteb has no method on Body"));
    EXPECT_EQ(r.world.log().Count("has no method"), 1u) << "only the unknown name is reported";
    r.Seconds(1.0f);
    EXPECT_EQ(r.feet->steps, 0) << "a refused receiver hears nothing";
}

}  // namespace
}  // namespace hw::anim
