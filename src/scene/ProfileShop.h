#pragma once
// What the profile sells: the style roll's table (styles with their rarity and description, the
// drop rates, the rarity colours) and the locked celebrations and glasses with their prices.
// Build it after the profile screen and its shop screens, before the scene's build ends.
namespace hw {

class CustomizationManager;
class GachaSystem;
class World;

void FillStyleRoll(GachaSystem& gacha);
// One item per priced toggle of the profile, on its own object under "ProfileShop".
void SellProfileItems(World& world, const CustomizationManager& profile);

}  // namespace hw
