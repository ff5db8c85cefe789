// A hook that throws is logged as an error naming the hook, the object and the behaviour type,
// and the frame goes on for everyone else.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/engine/Engine.h"

namespace hw {
namespace {

// One frame is 1/60 s, so the ten frames below cover about 0.17 s, enough for the 0.05 s delayed
// call to come due.
constexpr float kFrame = 1.f / 60.f;

// Throws from the single hook whose name was handed to the constructor and behaves normally in the
// others. The name given to ThrowIf must match the wording the log uses for that hook.
class Thrower : public Behaviour {
public:
    explicit Thrower(std::string hook) : hook_(std::move(hook)) {
        Method("Cue", [this] { ThrowIf("call by name Cue"); });  // as an animation event calls it
    }
    void Serve() { ThrowIf("a delayed call"); }
    void Awake() override { ThrowIf("Awake"); }
    void OnEnable() override { ThrowIf("OnEnable"); }
    void Start() override {
        // The delayed call and the routine are set up before the throw, so both are pending even
        // when Start itself is the failing hook.
        Invoke(&Thrower::Serve, 0.05f);
        StartCoroutine(Later());
        ThrowIf("Start");
    }
    void Update() override {
        if (time().frameCount == 3) CallMethod("Cue");
        ThrowIf("Update");
    }
    void FixedUpdate() override { ThrowIf("FixedUpdate"); }
    void LateUpdate() override {
        ++lateUpdates;
        ThrowIf("LateUpdate");
    }
    void OnDisable() override { ThrowIf("OnDisable"); }
    void OnDestroy() override { ThrowIf("OnDestroy"); }
    int lateUpdates = 0;

private:
    Routine Later() {
        co_await NextFrame{};
        ThrowIf("a routine");
    }
    void ThrowIf(const std::string& hook) {
        if (hook == hook_) throw std::runtime_error("boom");
        // The name "Update!" matches no hook directly. "Update" plus "!" equals it, so Update
        // throws an int instead.
        if (hook + "!" == hook_) throw 42;  // not a std::exception
    }
    std::string hook_;
};

class Counter : public Behaviour {
public:
    void Update() override { ++updates; }
    int updates = 0;
};

TEST(HookFailure, IsLoggedNamingHookObjectAndTypeAndTheFrameGoesOn) {
    for (std::string hook : {"Awake", "OnEnable", "Start", "Update", "FixedUpdate", "LateUpdate", "OnDisable",
                             "OnDestroy", "a delayed call", "call by name Cue", "a routine", "Update!"}) {
        SCOPED_TRACE(hook);
        World w({.name = "hooks", .echoLevel = LogLevel::Off});
        auto* bench = w.CreateObject("Bench")->AddComponent<Counter>();
        GameObject* hoop = w.CreateObject("Hoop");
        auto* thrower = hoop->AddComponent<Thrower>(hook);
        auto* rim = w.CreateObject("Rim")->AddComponent<Counter>();
        for (int i = 0; i < 10; ++i) w.Frame(kFrame);
        EXPECT_EQ(thrower->lateUpdates, 10) << "the thrower's own later hooks still run";
        // OnDisable and OnDestroy are first reached here, so the log can only be judged after this
        // destruction and the frame that completes it. That frame is also the counters' eleventh
        // update.
        w.Destroy(hoop);
        w.Frame(kFrame);
        EXPECT_EQ(bench->updates, 11) << "every frame went on";
        EXPECT_EQ(rim->updates, 11) << "behaviours after the thrower in the same pass still ran";

        const bool plain = hook.back() == '!';
        const std::string name = plain ? hook.substr(0, hook.size() - 1) : hook;
        const std::string line = name + " of Hoop (Thrower) threw: " +
                                 (plain ? "an exception that is not a std::exception" : "boom") +
                                 "; the frame goes on";
        std::size_t errors = 0;
        for (const LogEntry& e : w.log().Entries()) {
            if (e.level != LogLevel::Error) continue;
            ++errors;
            EXPECT_EQ(e.text, line);
        }
        // The count is a lower bound because Awake throws once while Update throws every frame.
        // The loop above compares each error's full text, so an unrelated error fails the test
        // too.
        EXPECT_GE(errors, 1u);
    }
}

}  // namespace
}  // namespace hw
