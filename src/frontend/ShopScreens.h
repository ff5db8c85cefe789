#pragma once
// The profile's shop: the style roll page opened from the profile screen (the spinning result,
// the roll button, the drop rates and the catalogue of styles), and the unlock dialog shared by
// every locked item. Build it after the profile screen, before the scene's build ends, so the
// roll and the dialog find their widgets when they wake.
namespace hw {

class GachaSystem;
class UIUnlockPrompt;
class World;

void BuildStyleRollPage(World& world, GachaSystem& gacha);
void BuildUnlockDialog(World& world, UIUnlockPrompt& prompt);

}  // namespace hw
