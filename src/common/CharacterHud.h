#pragma once
// The HUD widgets the local character drives (side choice, keeper lock, stance, gauges, aim and
// ball marker). The HUD that builds them registers itself in the world; a world without a HUD
// (a bare test scene) has none, and the character then draws nothing.
#include "platform/engine/Component.h"
#include "platform/engine/World.h"

namespace hw {

class Image;
class Slider;
class Text;
class Widget;

class CharacterHud : public Behaviour {
public:
    static CharacterHud* Of(const World& world) { return world.Instance<CharacterHud>(); }

    Widget* TeamSelectionUI = nullptr;
    Widget* GKLOCKEDUI = nullptr;
    Text* TackleText = nullptr;
    Text* GKreturnText = nullptr;
    Widget* ballPredictionUI = nullptr;
    Slider* holdTimerSlider = nullptr;
    Slider* staminaSlider = nullptr;
    Image* staminaFill = nullptr;
    Widget* crosshairUI = nullptr;
    Widget* triangleDir = nullptr;
};

}  // namespace hw
