/*
 * Checks delayed calls and coroutines by stepping worlds at 60 frames a second and looking at what
 * has run so far. Each wait is tested just before and just after it should end, with a few frames
 * of margin on either side. Calls and routines belong to the behaviour that started them, so the
 * tests also destroy or deactivate the owner and expect the scheduler's counts to fall to zero.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/engine/Engine.h"

namespace hw {
namespace {

constexpr float kFrame = 1.f / 60.f;

class Caller : public Behaviour {
public:
    // Stores the world's clock at each call, so the tests can check when a call ran as well as how
    // often.
    void Ping() { pings.push_back(time().time); }
    void StopNotif() {
        ++stops;
        // Asks from inside the call itself. The field starts as true, so the later check can only
        // pass if the call ran and found itself no longer pending.
        stillInvokingDuringCall = IsInvoking(&Caller::StopNotif);
    }
    void Throw() { throw std::runtime_error("no ball"); }
    std::vector<double> pings;
    int stops = 0;
    bool stillInvokingDuringCall = true;
};

void RunSeconds(World& w, double seconds) {
    // Adding 0.5 before the cast rounds to the nearest whole frame, so a product just below a
    // whole number does not lose one. 0.45 s gives 27 frames and 2.01 s gives 121.
    const int frames = static_cast<int>(seconds * 60.0 + 0.5);
    for (int i = 0; i < frames; ++i) w.Frame(kFrame);
}

TEST(Invoke, RunsOnceAfterItsDelayAndCancelsOnlyItsOwnMethod) {
    World world;
    auto* c = world.CreateObject("c")->AddComponent<Caller>();
    c->Invoke(&Caller::StopNotif, 0.5f);
    EXPECT_TRUE(c->IsInvoking(&Caller::StopNotif));
    // The call is due after about 30 frames. These 27 stop short of it and the next 6 go past it.
    RunSeconds(world, 0.45);
    EXPECT_EQ(c->stops, 0);
    RunSeconds(world, 0.1);
    EXPECT_EQ(c->stops, 1);
    EXPECT_FALSE(c->stillInvokingDuringCall) << "a one-shot is no longer pending while it runs";
    EXPECT_FALSE(c->IsInvoking(&Caller::StopNotif));

    // A newer notice replaces the older one: cancel, then schedule again.
    c->Invoke(&Caller::StopNotif, 0.5f);
    RunSeconds(world, 0.3);
    c->Invoke(&Caller::Ping, 0.1f);
    c->CancelInvoke(&Caller::StopNotif);
    c->Invoke(&Caller::StopNotif, 0.5f);
    // Counted from the first scheduling, 36 frames have now passed, so the cancelled call would
    // have fired at 30. The new one is only 18 frames old and fires during the following 15.
    RunSeconds(world, 0.3);
    EXPECT_EQ(c->stops, 1);
    EXPECT_EQ(c->pings.size(), 1u) << "cancelling one method leaves the others";
    RunSeconds(world, 0.25);
    EXPECT_EQ(c->stops, 2);
}

TEST(Invoke, RepeatsWithoutDriftUntilCancelled) {
    World world;
    auto* c = world.CreateObject("c")->AddComponent<Caller>();
    c->InvokeRepeating(&Caller::Ping, 1.f, 0.2f);
    RunSeconds(world, 2.01);
    ASSERT_EQ(c->pings.size(), 6u);  // 1.0, 1.2, ... 2.0
    EXPECT_NEAR(c->pings.front(), 1.0, 1e-6);
    // The sixth call must still land on 2.0 to within a microsecond, so lateness in one repeat may
    // not be carried into the next.
    EXPECT_NEAR(c->pings.back(), 2.0, 1e-6);
    c->CancelInvoke();
    RunSeconds(world, 1.0);
    EXPECT_EQ(c->pings.size(), 6u);
}

class Other : public Behaviour {
public:
    void Ping() {}
};

TEST(Invoke, DiesWithItsObjectAndRefusesAnotherClassesMethod) {
    World world;
    auto* c = world.CreateObject("c")->AddComponent<Caller>();
    world.log().SetEchoLevel(LogLevel::Off);
    c->Invoke(&Caller::Ping, 0.1f);
    // Both classes have a Ping, so the check has to go by class and not by method name. The
    // refused call is logged and never becomes pending, while the valid one stays.
    c->Invoke(&Other::Ping, 0.1f);
    EXPECT_TRUE(world.log().Contains("Invoke on c: the method is not of this behaviour's class"));
    EXPECT_FALSE(c->IsInvoking(&Other::Ping));
    EXPECT_TRUE(c->IsInvoking(&Caller::Ping));
    world.Destroy(&c->gameObject());
    RunSeconds(world, 0.5);  // would crash or record if the call outlived its owner
    EXPECT_EQ(world.scheduler().InvokeCount(), 0u);
}

TEST(Invoke, AThrowingCallIsLoggedAndTheOthersStillRun) {
    World world;
    world.log().SetEchoLevel(LogLevel::Off);
    auto* c = world.CreateObject("c")->AddComponent<Caller>();
    // Both calls have the same delay and the throwing one is scheduled first, so its exception
    // must be caught for that call alone if Ping is to run.
    c->Invoke(&Caller::Throw, 0.1f);
    c->Invoke(&Caller::Ping, 0.1f);
    RunSeconds(world, 0.2);
    EXPECT_TRUE(world.log().Contains("a delayed call of c (Caller) threw: no ball; the frame goes on"));
    EXPECT_EQ(c->pings.size(), 1u);
}

TEST(Invoke, RunsOnTheWorldThatScheduledIt) {
    World a, b;
    auto* ca = a.CreateObject("c")->AddComponent<Caller>();
    auto* cb = b.CreateObject("c")->AddComponent<Caller>();
    ca->Invoke(&Caller::Ping, 0.1f);
    // World b runs ten times the delay while a stands still, so a scheduler shared between worlds
    // would have fired a's call here.
    RunSeconds(b, 1.0);
    EXPECT_TRUE(cb->pings.empty());
    EXPECT_TRUE(ca->pings.empty()) << "world a has not advanced";
    RunSeconds(a, 0.2);
    EXPECT_EQ(ca->pings.size(), 1u);
    EXPECT_TRUE(cb->pings.empty());
}

// Main goes through each kind of wait in turn and notes a step after each one, so the last entry
// in steps tells where it is held. The test releases two of the waits from outside, by setting
// gate and completing fetch.
class Flow : public Behaviour {
public:
    std::vector<std::string> steps;
    Task<std::string> fetch;
    bool gate = false;

    Routine Child() {
        steps.push_back("child start");
        co_await NextFrame{};
        steps.push_back("child end");
    }
    Routine Main() {
        steps.push_back("begin");
        co_await NextFrame{};
        steps.push_back("frame " + std::to_string(time().frameCount));
        co_await WaitSeconds{0.5f};
        steps.push_back("waited");
        co_await WaitUntil{[this] { return gate; }};
        steps.push_back("gate");
        const std::string text = co_await fetch;
        steps.push_back("got " + text);
        co_await Child();
        steps.push_back("end");
    }
};

TEST(Routines, WaitForFramesSecondsConditionsTasksAndChildren) {
    World world;
    auto* f = world.CreateObject("f")->AddComponent<Flow>();
    // Running one frame first makes the routine start in frame 1, so the "frame 2" entry proves
    // that NextFrame resumed in the very next frame.
    world.Frame(kFrame);  // frame 1
    f->StartCoroutine(f->Main());
    EXPECT_EQ(f->steps, (std::vector<std::string>{"begin"})) << "runs at once up to its first wait";
    world.Frame(kFrame);
    EXPECT_EQ(f->steps.back(), "frame 2");
    RunSeconds(world, 0.45);
    EXPECT_EQ(f->steps.back(), "frame 2");
    RunSeconds(world, 0.1);
    EXPECT_EQ(f->steps.back(), "waited");
    // Half a second with the gate closed shows that the condition holds the routine until it is
    // true, however much time passes.
    RunSeconds(world, 0.5);
    EXPECT_EQ(f->steps.back(), "waited");
    f->gate = true;
    world.Frame(kFrame);
    EXPECT_EQ(f->steps.back(), "gate");
    RunSeconds(world, 0.5);
    f->fetch.Complete("sheet");
    world.Frame(kFrame);
    EXPECT_EQ(f->steps.back(), "child start") << "the child starts as soon as it is awaited";
    // Two frames leave room for the child's own one-frame wait and for Main to go on once the
    // child has ended.
    world.Frame(kFrame);
    world.Frame(kFrame);
    EXPECT_EQ(f->steps, (std::vector<std::string>{"begin", "frame 2", "waited", "gate", "got sheet",
                                                  "child start", "child end", "end"}));
    EXPECT_EQ(world.scheduler().RoutineCount(), 0u);
}

TEST(Routines, EndWithTheirOwnerAndWhenStopped) {
    World world;
    auto* f = world.CreateObject("f")->AddComponent<Flow>();
    auto id = f->StartCoroutine(f->Main());
    f->StartCoroutine(f->Main());
    EXPECT_EQ(world.scheduler().RoutineCount(), 2u);
    // The id belongs to one run. Stopping it must leave the second run of the same routine alone,
    // and that run then ends with its object.
    f->StopCoroutine(id);
    EXPECT_EQ(world.scheduler().RoutineCount(), 1u);
    world.Destroy(&f->gameObject());
    world.Frame(kFrame);
    EXPECT_EQ(world.scheduler().RoutineCount(), 0u);
}

TEST(Routines, StopWhenTheirObjectIsDeactivated) {
    World world;
    auto* f = world.CreateObject("f")->AddComponent<Flow>();
    f->StartCoroutine(f->Main());
    f->gameObject().SetActive(false);
    // No frame is run in between, so deactivation itself has to drop the routine.
    EXPECT_EQ(world.scheduler().RoutineCount(), 0u);
}

}  // namespace
}  // namespace hw
