#pragma once
// The style roll: the user's skill style is not chosen but bought as a roll of coins. A roll
// draws a rarity by its weight and a style of that rarity from the world's seeded random numbers,
// spins style names on the result label like a slot machine, then makes the drawn style the
// user's current one and stores it by name. Also fills the drop-rate table and the catalogue of
// every style with its description. Characters read the stored style when they start.
//
// Sections: [start] [roll] [drawing] [labels]
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/ui/Color.h"
#include "skills/SkillStyle.h"

namespace hw {

class Button;
class Text;

enum class Rarity : std::int32_t { Common = 0, Rare = 1, Epic = 2, Legendary = 3 };

std::string_view RarityName(Rarity rarity);

struct StyleEntry {
    SkillStyle style = SkillStyle::None;
    Rarity rarity = Rarity::Common;
    std::string description;
};

struct RarityDropRate {
    Rarity rarity = Rarity::Common;
    float dropRate = 0.0f;  // a probability, 0..1
};

struct RarityColor {
    Rarity rarity = Rarity::Common;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
};

class GachaSystem : public Behaviour {
public:
    static constexpr const char* STYLE_KEY = "CurrentStyle";

    int rollCost = 500;                       // coins per roll
    std::vector<StyleEntry> styles;           // scene: the rollable styles, in catalogue order
    std::vector<RarityDropRate> rarityRates;  // scene: tried in this order
    std::vector<RarityColor> rarityColors;    // scene
    Button* rollButton = nullptr;             // scene
    Text* resultText = nullptr;               // scene: current style, the spinning names, messages
    Text* ratesBox = nullptr;                 // scene
    Text* styleDescriptionBox = nullptr;      // scene
    Text* allStylesBox = nullptr;             // scene
    float rollDuration = 2.5f;                // seconds of spinning names
    float startInterval = 0.05f;              // first delay between names, seconds
    float endInterval = 0.3f;                 // last delay between names, seconds
    bool isRolling = false;

    SkillStyle currentStyle() const { return currentStyle_; }

    // [start] Binds the roll button, fills the two tables and shows the stored style.
    void Start() override;
    // Shows the stored style and makes it current; a stored text that names no style leaves the
    // user with None (and the labels as they were), with a warning.
    void LoadStoredStyle();

    // [roll] Takes the cost and spins; refused with "Not enough coins!" when the wallet is short.
    void StartRoll();
    // Makes an entry current (none: None) and shows it; the menu's character takes it too.
    void ApplyStyle(const StyleEntry* styleEntry, bool isLoad = false);

    // [drawing]
    Rarity PickRarity();
    // The rarity a draw of `v` (0..1) lands on: the first whose running sum of rates reaches v;
    // Common when the rates never do.
    static Rarity RarityAt(const std::vector<RarityDropRate>& rates, float v);
    // A rarity, then a style of it (a Common one, with a warning, when the rarity has none);
    // null only when there is no Common style either.
    const StyleEntry* DrawStyle();

    // [labels]
    Color GetRarityColor(Rarity rarity) const;
    std::string RatesText() const;
    std::string CatalogueText() const;

private:
    Routine RollSequence();
    void ShowResult(std::string_view name, const Color& color, const std::string& description);
    std::string Hex(Rarity rarity) const;

    SkillStyle currentStyle_ = SkillStyle::None;
};

}  // namespace hw
