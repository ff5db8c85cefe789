// The window's view of the profile screen: opening it from the start panel turns the view to the
// preview camera and draws the preview character, which wears what the screen chooses at once.
#include <gtest/gtest.h>

#include "app/WorldView.h"
#include "platform/Services.h"
#include "platform/engine/GameObject.h"
#include "platform/render/RenderList.h"
#include "platform/render/SceneCamera.h"
#include "platform/ui/Ui.h"
#include "profile/CustomizationManager.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

TEST(ProfileView, TheProfileScreenShowsThePreviewThroughItsOwnCamera) {
    SoloGame g;
    World& w = *g.world;
    app::WorldView view;
    render::RenderList menu, profile, glasses;
    view.Update(w, kFrame);
    view.Fill(w, menu, 16.f / 9.f);
    UiModel& ui = Services::Of(w).ui();
    ui.Find<Button>("ProfileButton")->onClick.Invoke();
    ASSERT_TRUE(ui.Find("ProfileUI")->activeInHierarchy());
    EXPECT_FALSE(ui.Find("StartMenuUI")->activeSelf());
    g.Step();
    view.Update(w, kFrame);
    view.Fill(w, profile, 16.f / 9.f);
    const glm::vec3 eye = profile.camera.position;
    EXPECT_NEAR(eye.z, -56.8f, 1e-3f) << "3.2 in front of the preview at z -60";
    EXPECT_GT(profile.items.size(), menu.items.size()) << "the preview character is drawn";
    CustomizationManager::Instance(w)->glassesToggles[1]->SetIsOn(true);
    view.Update(w, kFrame);
    view.Fill(w, glasses, 16.f / 9.f);
    EXPECT_GT(glasses.items.size(), profile.items.size()) << "the chosen glasses show at once";
    ui.Find("ProfileUI")->SetActive(false);
    view.Update(w, kFrame);
    render::RenderList back;
    view.Fill(w, back, 16.f / 9.f);
    EXPECT_EQ(back.items.size(), menu.items.size()) << "closed, the preview is not drawn";
}

// Turning, arms out in a celebration, the preview stands in the strip left of the ability column,
// head and feet on screen, at the common window sizes; the style roll page over the whole width
// hides it until the page closes.
TEST(ProfileView, ThePreviewStandsClearOfTheColumnAndHidesBehindTheStyleRollPage) {
    SoloGame g;
    World& w = *g.world;
    UiModel& ui = Services::Of(w).ui();
    ui.Find<Button>("ProfileButton")->onClick.Invoke();
    g.Step();
    const CustomizationManager& profile = *CustomizationManager::Instance(w);
    const SceneCamera* lens = profile.previewCam->GetComponent<SceneCamera>();
    ASSERT_NE(lens, nullptr);
    const Vec3 feet = w.Find("PreviewCharacter")->transform().position();
    constexpr float kReach = 0.7f;   // a hand's furthest from the body's axis
    constexpr float kHeight = 2.1f;  // the hair's top
    for (const glm::vec2 screen : {glm::vec2(1280.0f, 720.0f), glm::vec2(1920.0f, 1080.0f)}) {
        w.screen().width = static_cast<int>(screen.x);
        w.screen().height = static_cast<int>(screen.y);
        const Rect column = ui.ScreenRect(*ui.Find("AbilitiesUI"), screen);
        for (const float up : {0.0f, kHeight})
            for (const float side : {-kReach, kReach})
                for (const Vec3 out : {Vec3(side, 0.0f, 0.0f), Vec3(0.0f, 0.0f, side)}) {
                    const Vec3 at = lens->WorldToScreen(feet + out + Vec3(0.0f, up, 0.0f));
                    ASSERT_GT(at.z, 0.0f);
                    EXPECT_GT(at.x, 0.0f) << "cut at the left, " << screen.x << " wide";
                    EXPECT_LT(at.x, column.min.x) << "over the ability column, " << screen.x << " wide";
                    EXPECT_GT(at.y, 0.0f) << up;
                    EXPECT_LT(at.y, screen.y) << up;
                }
    }

    app::WorldView view;
    const auto drawn = [&] {
        g.Step();
        view.Update(w, kFrame);
        render::RenderList list;
        view.Fill(w, list, 16.f / 9.f);
        return list.items.size();
    };
    const std::size_t withPreview = drawn();
    ui.Find<Button>("StyleRollButton")->onClick.Invoke();
    ASSERT_TRUE(ui.Find("StyleRollUI")->activeInHierarchy());
    const std::size_t underPage = drawn();
    EXPECT_LT(underPage + 10, withPreview) << "the page covers the screen: no preview round its edges";
    ui.Find<Button>("StyleRollBackButton")->onClick.Invoke();
    EXPECT_GT(drawn(), underPage + 10) << "back on the profile, the preview shows again";
}

}  // namespace
}  // namespace hw::test
