/*
 * Builds a world whose scene holds one UIMainMenu, then drives it through a failed load, a reload
 * and the quit request. The counter in the scene builder tells a real rebuild from a rejected
 * load.
 */
#include <gtest/gtest.h>

#include "frontend/UIMainMenu.h"
#include "platform/engine/World.h"

namespace hw {
namespace {

TEST(MainMenu, FreesTheCursorLoadsTheOneSceneAndQuits) {
    World w;
    int builds = 0;
    w.SetSceneBuilder([&builds](World& world) {
        ++builds;
        world.CreateObject("Title")->AddComponent<UIMainMenu>();
    });
    w.screen().cursorLocked = true;
    w.LoadScene();
    EXPECT_FALSE(w.screen().cursorLocked) << "shown with a free cursor";
    UIMainMenu* menu = w.FindObjectOfType<UIMainMenu>();
    menu->LoadScene(3);
    w.Frame(1.0f / 60.0f);
    EXPECT_EQ(builds, 1) << "no scene has that index";
    EXPECT_TRUE(w.log().Contains("no scene with build index 3"));
    // The menu is looked up again rather than kept, since a load that succeeds rebuilds the scene.
    w.FindObjectOfType<UIMainMenu>()->LoadScene(0);
    w.Frame(1.0f / 60.0f);
    EXPECT_EQ(builds, 2);
    w.FindObjectOfType<UIMainMenu>()->QuitGame();
    EXPECT_TRUE(w.application().quitRequested);
}

}  // namespace
}  // namespace hw
