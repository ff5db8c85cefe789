/*
 * Holds the constant tables behind the style roll and the priced cosmetics and copies them into
 * live objects. FillStyleRoll overwrites the gacha's style list, rates and colours, so a repeated
 * call replaces the entries instead of adding to them. SellProfileItems turns a priced row into an
 * object with an UnlockableItem bound to one of the profile's toggles. The toggle lists must be
 * filled before it runs, because a row whose index they do not reach is passed over.
 */
#include "scene/ProfileShop.h"

#include <string>

#include "economy/UnlockableItem.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "profile/CustomizationManager.h"
#include "profile/GachaSystem.h"

namespace hw {

namespace {

// Unpacks 0xRRGGBB into channels of 0 to 1 with full alpha: 0x3A8DFF becomes 58/255, 141/255 and
// 1, about (0.23, 0.55, 1.0). Bits above the lowest 24 are ignored.
Color Rgb(unsigned rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

// Catalogue order: by rarity, then as the players know them.
const StyleEntry kStyles[] = {
    {SkillStyle::Breakthrough, Rarity::Common, "A faster dash. Close shots: float."},
    {SkillStyle::Wall, Rarity::Common, "A stronger side-block dash. Close shots: float."},
    {SkillStyle::Sleight, Rarity::Common, "Passes home in on a team-mate. Close shots: float."},
    {SkillStyle::Clutch, Rarity::Common, "Long shots become fadeaways. Close shots: float."},
    {SkillStyle::Marksman, Rarity::Rare, "Close shots roll in; long shots are fadeaways."},
    {SkillStyle::Playmaker, Rarity::Rare, "Back passes off your facing; homing passes. Close: float."},
    {SkillStyle::Dunker, Rarity::Rare, "Dunk-in without the ball; a faster dash. Close: float."},
    {SkillStyle::Anchor, Rarity::Rare, "Jump tackle without the ball; strong block dash. Close: float."},
    {SkillStyle::Trickster, Rarity::Epic, "Fake-out; close hook shots; quicker dribbles."},
    {SkillStyle::Fakeout, Rarity::Epic, "Fake-out; close pump fakes; back passes."},
    {SkillStyle::Phantom, Rarity::Epic, "Blink instead of the dash; fadeaways; runs faster."},
    {SkillStyle::DoubleTime, Rarity::Epic, "A second dash right after the first; dunk-in. Close: float."},
    {SkillStyle::AngkleBreaker, Rarity::Legendary, "Dribbles break ankles; close shots roll in."},
    {SkillStyle::Zone, Rarity::Legendary, "Opens a zone on the court; long shots are fadeaways."},
};

// `celebration` picks the toggle list that `index` counts into, so one index can stand in both
// lists, as 3 does below.
struct Priced {
    bool celebration;
    int index;  // into the profile's celebration or glasses toggles
    int cost;
    const char* description;
};

const Priced kPriced[] = {
    {true, 3, 300, "A celebration: arms out, fly the court."},
    {true, 4, 300, "A celebration: show them the muscles."},
    {true, 5, 300, "A celebration: the robot dance."},
    {false, 2, 200, "Glasses: a wrap-round visor."},
    {false, 3, 200, "Glasses: square frames."},
};

}  // namespace

void FillStyleRoll(GachaSystem& gacha) {
    gacha.styles.assign(std::begin(kStyles), std::end(kStyles));
    // The four rates add up to 1, and each rarity used in kStyles has both a rate and a colour.
    gacha.rarityRates = {{Rarity::Common, 0.7f}, {Rarity::Rare, 0.2f}, {Rarity::Epic, 0.08f}, {Rarity::Legendary, 0.02f}};
    gacha.rarityColors = {{Rarity::Common, Rgb(0xB0B0B0)},
                          {Rarity::Rare, Rgb(0x3A8DFF)},
                          {Rarity::Epic, Rgb(0xA04DFF)},
                          {Rarity::Legendary, Rgb(0xFFC107)}};
}

// Each call creates a new "ProfileShop" object with its own items, so call it once per scene.
void SellProfileItems(World& world, const CustomizationManager& profile) {
    GameObject* shop = world.CreateObject("ProfileShop");
    for (const Priced& p : kPriced) {
        const auto& toggles = p.celebration ? profile.CelebrationsToggles : profile.glassesToggles;
        // With four glasses toggles the row for index 3 is sold; with three it is skipped without
        // an error.
        if (p.index >= static_cast<int>(toggles.size())) continue;
        Toggle* toggle = toggles[static_cast<std::size_t>(p.index)];
        auto* item = world.CreateObject((p.celebration ? "UnlockCelebration" : "UnlockGlasses") + std::to_string(p.index), shop)->AddComponent<UnlockableItem>();
        item->isCelebration = p.celebration;
        item->isGlasses = !p.celebration;
        item->toggle = toggle;
        item->unlockCost = p.cost;
        item->description = p.description;
    }
}

}  // namespace hw
