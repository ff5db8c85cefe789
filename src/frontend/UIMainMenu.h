#pragma once
// The small title menu: load a scene by its build index, quit, and a free, visible cursor
// whenever it shows.
#include "platform/engine/Component.h"

namespace hw {

class UIMainMenu : public Behaviour {
public:
    // The game has one scene (menu and match share it), build index 0; loading it is a reload.
    // Any other index is reported and ignored.
    void LoadScene(int index);
    void QuitGame();
    void OnEnable() override;
};

}  // namespace hw
