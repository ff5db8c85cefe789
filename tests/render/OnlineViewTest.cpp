// Two clients of the real game on one relay, each drawing its world in a hidden window as the game
// window does: each sees the other's character wherever the two stand.
#include <gtest/gtest.h>

#include <string>

#include "app/WorldView.h"
#include "match/GameManager.h"
#include "platform/kcc/KCC.h"
#include "platform/render/Render.h"
#include "player/Player.h"
#include "render/HiddenWindow.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

constexpr glm::ivec2 kSize{640, 360};

class OnlineView : public ::testing::Test {
protected:
    OnlineView() : h(GameSchema()) {}

    void SetUp() override {
        std::string error;
        window_ = render::OpenHiddenWindow(kSize, &error);
        if (window_) renderer_ = render::Renderer::Create({}, &error);
        if (!window_ || !renderer_) GTEST_SKIP() << "no window could be opened: " << error;
    }

    Harness::Client& Join(std::string name, bool blue) {
        auto& c = AddGameClient(h, std::move(name), NoAutoTeam(), LinkSettings::Symmetric({0.02, 0, 0}));
        EXPECT_TRUE(h.StartAndWait(c, SharedSession("room")));
        EXPECT_TRUE(h.StepUntil([&] { return LocalPlayerIn(*c.world) != nullptr; }));
        GameManagerIn(*c.world)->SelectTeam(blue);
        EXPECT_TRUE(h.StepUntil([&] { return LocalPlayerIn(*c.world)->TeamID.Get() == (blue ? Team::Blue : Team::Red); }));
        return c;
    }

    // Steps the session with both windows' views following their worlds.
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            h.Step();
            for (auto& [c, v] : views_) v.Update(*c->world, kFrame);
        }
    }

    // Moves a character of its own client there at a run the relay accepts from it (a jump of many
    // metres without a teleport is refused as too fast).
    void WalkTo(Player& p, Vec3 to) {
        for (;;) {
            const Vec3 at = p.kcc->Position(), d = to - at;
            const float left = glm::length(d);
            if (left < 1e-3f) return;
            p.kcc->SetPosition(left <= 0.3f ? to : at + d * (0.3f / left));  // 18 m/s
            Step(1);
        }
    }

    // `viewer`'s frame, with `other`'s character shown or hidden on the viewer's client.
    render::Image Frame(Harness::Client& viewer, Player& other, bool shown) {
        other.gameObject().SetActive(shown);
        render::RenderList list;
        views_.at(&viewer).Fill(*viewer.world, list, float(kSize.x) / float(kSize.y));
        other.gameObject().SetActive(true);
        window_->PumpEvents();
        renderer_->Draw(list, kSize);
        render::Image img = renderer_->ReadBackBuffer();
        window_->Swap();
        return img;
    }

    // Pixels of the viewer's frame that the other character changes.
    int PixelsOf(Harness::Client& viewer, Player& other) {
        const render::Image with = Frame(viewer, other, true), without = Frame(viewer, other, false);
        int n = 0;
        for (int y = 0; y < with.Height(); ++y)
            for (int x = 0; x < with.Width(); ++x) {
                const auto a = with.At(x, y), b = without.At(x, y);
                n += std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z) > 24;
            }
        return n;
    }

    Harness h;
    std::unique_ptr<render::Window> window_;
    std::unique_ptr<render::Renderer> renderer_;
    std::map<Harness::Client*, app::WorldView> views_;
};

TEST_F(OnlineView, EachClientDrawsTheOthersCharacterNearAndAroundTheCentreLine) {
    auto& red = Join("red", false);
    auto& blue = Join("blue", true);
    views_[&red];
    views_[&blue];
    Player* redMe = LocalPlayerIn(*red.world);
    Player* blueMe = LocalPlayerIn(*blue.world);
    Player* blueOnRed = CharacterIn(*red.world, blueMe->Object()->Id());
    Player* redOnBlue = CharacterIn(*blue.world, redMe->Object()->Id());
    ASSERT_TRUE(blueOnRed && redOnBlue);
    // One stands at its spawn, looking down the court; the other anywhere near the centre line,
    // on it, and 7 and 10 units to the side.
    struct Case {
        float x, z;
    };
    const Case around[] = {{-4, 0}, {-2, 2}, {0, 0}, {2, -3}, {4, 0}, {3, -10}, {0, 7}};
    const Vec3 redSpawn(-6, 0, 0), blueSpawn(6, 0, 0);
    for (const bool redLooks : {true, false}) {
        Player& still = redLooks ? *redMe : *blueMe;
        Player& mover = redLooks ? *blueMe : *redMe;
        WalkTo(still, redLooks ? redSpawn : blueSpawn);
        for (const Case& c : around) {
            WalkTo(mover, Vec3(c.x, 0, c.z));
            Step(20);
            Harness::Client& viewer = redLooks ? red : blue;
            Player& seen = redLooks ? *blueOnRed : *redOnBlue;
            ASSERT_NEAR(seen.transform().position().x, c.x, 0.05f) << "the position reached the viewer";
            EXPECT_GT(PixelsOf(viewer, seen), 150)
                << (redLooks ? "Red" : "Blue") << " at its spawn does not draw the other at x " << c.x << " z "
                << c.z;
        }
    }
}

}  // namespace
}  // namespace hw::test
