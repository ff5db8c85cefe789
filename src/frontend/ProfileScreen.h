#pragma once
// The profile screen, opened from the start panel: hair styles with the two colours and the
// gradient, glasses, skin tones, jersey number, the celebrations, the career with its OVR and the
// balance, beside the turning preview character. Also the menu's balance label and the "Earned N
// coins!" pop-up. Build it after the menu screens and before the scene's build ends, so the
// profile and the wallet find their widgets when they wake.
// The ability choice stands in a column of its own left of the panel.
namespace hw {

class CurrencyManager;
class CustomizationManager;
class World;

void BuildProfileScreen(World& world, CustomizationManager& profile, CurrencyManager& wallet);

}  // namespace hw
