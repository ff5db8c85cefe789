// Proxies drawn on their senders' timeline: the adaptive delay over patterns of arrival, a lost
// bundle bridged then held, and a running character that a jittery link cannot make stutter.
#include <gtest/gtest.h>

#include <vector>

#include "platform/net/PlaybackDelay.h"
#include "support/Harness.h"
#include "support/TestBehaviours.h"
#include "support/TestSchema.h"

namespace hw::test {
namespace {

TEST(PlaybackDelay, OneTickPlusTheJitterOfTheLinkBehindItsFastestArrival) {
    auto repeat = [](std::vector<double> pattern, int times) {
        std::vector<double> v;
        for (int i = 0; i < times; ++i) v.insert(v.end(), pattern.begin(), pattern.end());
        return v;
    };
    std::vector<double> outlier = repeat({2.0}, 99);
    outlier.push_back(9.0);  // one state in a hundred held up: a hold then, not a longer delay always
    const struct {
        const char* name;
        std::vector<double> lateness;
        double base, delayLo, delayHi;
    } cases[] = {
        {"nothing yet", {}, 0, 1, 1},
        {"a steady link", repeat({3.0}, 50), 3, 1, 1},
        {"0.6 ticks of jitter", repeat({2.0, 2.3, 2.6, 2.1, 2.45, 2.2}, 20), 2, 1.55, 1.6},
        {"a whole tick each other state", repeat({1.0, 2.0}, 30), 1, 2, 2},
        {"a rare late state", outlier, 2, 1, 1},
        {"a link of seconds of jitter", repeat({0.0, 40.0}, 10), 0, 7, 7},
    };
    for (const auto& c : cases) {
        const PlaybackEstimate e = EstimatePlayback(c.lateness);
        EXPECT_DOUBLE_EQ(e.base, c.base) << c.name;
        EXPECT_GE(e.delay, c.delayLo) << c.name;
        EXPECT_LE(e.delay, c.delayHi) << c.name;
    }
    // The window forgets: a link that calmed down is drawn closer again.
    PlaybackDelay d;
    for (int i = 0; i < 200; ++i) d.Add(i + (i % 2 ? 3.0 : 0.0), i);
    EXPECT_DOUBLE_EQ(d.Estimate().delay, 4.0);
    for (int i = 200; i < 400; ++i) d.Add(i + 0.5, i);
    EXPECT_DOUBLE_EQ(d.Estimate().delay, 1.0);
    EXPECT_DOUBLE_EQ(d.Target(500.0), 500.0 - 0.5 - 1.0);
}

StartGameArgs Room() {
    StartGameArgs a;
    a.sessionName = "room";
    return a;
}

// A runner and a viewer on the relay.
struct Pair {
    Harness h;
    Harness::Client* runner = nullptr;
    Harness::Client* viewer = nullptr;
    GameObject* proxy = nullptr;
    bool running = true;

    Pair(LinkSettings up, LinkSettings down, float frameDt) : h(TestSchema(), Options(frameDt)) {
        runner = &h.AddClient("runner", BuildTestScene, up);
        viewer = &h.AddClient("viewer", BuildTestScene, down);
    }
    static HarnessOptions Options(float frameDt) {
        HarnessOptions o;
        o.frameDt = frameDt;
        o.seed = 5;
        return o;
    }
    // Starts both; the runner's character runs along x at 6 m/s while `running`.
    bool Start() {
        if (!h.StartAndWait(*runner, Room()) || !h.StartAndWait(*viewer, Room())) return false;
        NetworkObject* me = runner->runner->Spawn("Character", Vec3(0), Quat(1, 0, 0, 0), runner->runner->LocalPlayer());
        if (!me) return false;
        me->GetComponent<TestCharacter>()->onTick = [this](TestCharacter& c) {
            if (running) c.transform().SetPosition(c.transform().position() + Vec3(6.0f / 60.0f, 0, 0));
        };
        const NetworkId id = me->Id();
        return h.StepUntil([&] { return (proxy = viewer->runner->FindObject(id) ? &viewer->runner->FindObject(id)->gameObject() : nullptr); });
    }
    float X() const { return proxy->transform().position().x; }
};

TEST(Interpolation, ARunningCharacterMovesOnEveryFrameAndNeverBackUnderJitterEitherWay) {
    const LinkConditions calm{0.03, 0, 0}, jittery{0.03, 0.010, 0};
    for (const bool onUpload : {true, false}) {
        Pair r(onUpload ? LinkSettings{jittery, calm, false} : LinkSettings::Symmetric(calm),
              onUpload ? LinkSettings::Symmetric(calm) : LinkSettings{calm, jittery, false}, 1.0f / 144.0f);
        ASSERT_TRUE(r.Start());
        r.h.Step(144 * 3);  // the delay settles
        float last = r.X();
        int still = 0;
        for (int i = 0; i < 144 * 3; ++i) {
            r.h.Step();
            const float step = r.X() - last;
            EXPECT_GE(step, 0.0f) << (onUpload ? "upload" : "download") << " jitter, frame " << i;
            still += step < 1e-4f;
            last = r.X();
        }
        EXPECT_LE(still, 4) << (onUpload ? "upload" : "download") << " jitter: frames the proxy stood";
        const auto p = r.viewer->runner->GetPlayback();
        EXPECT_LT(p.newestTick - p.shownTick, 2.5) << "drawn about a tick plus the jitter behind";
    }
}

TEST(Interpolation, OverALostBundleTheProxyRunsOnBrieflyThenHoldsWhereTheStatesStopped) {
    Pair r(LinkSettings::Symmetric({0.02, 0, 0}), LinkSettings::Symmetric({0.02, 0, 0}), 1.0f / 60.0f);
    ASSERT_TRUE(r.Start());
    r.h.Step(120);
    // The viewer's link drops everything for one tick: the proxy carries on at the same pace.
    float last = r.X();
    r.h.Step(10);
    const float pace = (r.X() - last) / 10;
    EXPECT_NEAR(pace, 0.1f, 0.01f);
    r.h.SetLink(*r.viewer, LinkSettings{{0.02, 0, 0}, {0.02, 0, 1.0}, false});
    r.h.Step(1);
    r.h.SetLink(*r.viewer, LinkSettings::Symmetric({0.02, 0, 0}));
    for (int i = 0; i < 30; ++i) {
        last = r.X();
        r.h.Step();
        EXPECT_NEAR(r.X() - last, pace, 0.02f) << "frame " << i << " after the lost bundle";
    }
    // The runner stops: the proxy overshoots by two ticks at most, then settles where it stopped.
    r.running = false;
    NetworkObject* mine = nullptr;
    r.runner->runner->TryGetPlayerObject(r.runner->runner->LocalPlayer(), mine);
    float maxX = r.X();
    for (int i = 0; i < 60; ++i) {
        r.h.Step();
        maxX = std::max(maxX, r.X());
    }
    const float stopped = r.runner->world->Find("Character")->transform().position().x;
    EXPECT_LE(maxX, stopped + 2 * 0.1f + 0.01f);  // positions travel quantised
    EXPECT_NEAR(r.X(), stopped, 1e-4f);
}

}  // namespace
}  // namespace hw::test
