#pragma once
// The menu's widgets in the world's UI model, over the match HUD: the start panel (nickname,
// region, the single-player bot choice, public match, join by code, private room, the outside
// pages), the online panel with the status and Cancel, the options screen and the review
// request; linked to the menu and the options as they read them, and the end screen's rematch
// and play-again buttons bound to the menu. Build it after the HUD ("GameUI"); building it again
// (a scene reload) replaces the old panel.
#include <string>

#include "platform/engine/Math.h"
#include "platform/ui/Text.h"

namespace hw {

class Button;
class UiModel;
class Widget;
class Options;
class UIGameMenu;
class World;

void BuildMenuScreens(World& world, UIGameMenu& menu, Options& options);

// The menu's buttons: an orange face for the main choice, slate for the others, white captions.
// The end screen's buttons wear it too.
enum class ButtonLook { Main, Other };
void ApplyButtonLook(Button& button, ButtonLook look);

// A white caption of the menu screens, centre-anchored at `pos`; it never takes clicks.
Text& MenuLabel(UiModel& ui, Widget* parent, std::string name, Vec2 pos, Vec2 size, std::string text,
                int fontSize = 18, TextAnchor align = TextAnchor::MiddleLeft);

}  // namespace hw
