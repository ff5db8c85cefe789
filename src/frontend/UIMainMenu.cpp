/*
 * Passes the title menu's buttons on to the world; loading means reloading the running scene, so
 * only index 0 gets through.
 */
#include "frontend/UIMainMenu.h"

#include <string>

#include "platform/engine/World.h"

namespace hw {

void UIMainMenu::LoadScene(int index) {
    if (index != 0) {
        log().Error("LoadScene: no scene with build index " + std::to_string(index));
        return;
    }
    world().ReloadScene();
}

void UIMainMenu::QuitGame() {
    world().application().Quit();
}

void UIMainMenu::OnEnable() {
    world().screen().cursorLocked = false;
}

}  // namespace hw
