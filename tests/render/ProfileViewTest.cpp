// The window's view of the profile screen: opening it from the start panel turns the view to the
// preview camera and draws the preview character, which wears what the screen chooses at once.
#include <gtest/gtest.h>

#include "app/WorldView.h"
#include "platform/Services.h"
#include "platform/render/RenderList.h"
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
    EXPECT_NEAR(eye.z, -57.5f, 1e-3f) << "2.5 in front of the preview at z -60";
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

}  // namespace
}  // namespace hw::test
