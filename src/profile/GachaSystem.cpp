/*
 * Restores, sells and displays skill styles. On start the stored name is parsed and matched
 * against the style list, which sets the current style and the labels. A button press first takes
 * the coins, then runs a coroutine that draws the result up front, shows random names at growing
 * intervals, and finally applies and stores the drawn style. The draw and the spinning names use
 * the same random source, and the rolling flag blocks a second roll until the first has been
 * stored.
 */
#include "profile/GachaSystem.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "common/PrefKeys.h"
#include "common/StoredValue.h"
#include "economy/CurrencyManager.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "platform/store/Store.h"
#include "platform/ui/Ui.h"
#include "skills/SkillPlayer.h"

namespace hw {

namespace {
const Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kShortestInterval = 0.01f;  // seconds between two shown names
constexpr std::array<std::string_view, 4> kRarityNames = {"Common", "Rare", "Epic", "Legendary"};
// The key is written both in the class and in the shared key list; a change to just one of them
// stops the build instead of splitting the stored value in two.
static_assert(std::string_view(GachaSystem::STYLE_KEY) == keys::CurrentStyle);

std::string Titled(std::string_view name) { return fmt::format("Current style:\n{}", name); }
}  // namespace

std::string_view RarityName(Rarity rarity) {
    const auto i = static_cast<std::size_t>(rarity);
    // The cast to an unsigned type turns a negative value into a huge index, so this one test
    // catches values out of range on either side.
    return i < kRarityNames.size() ? kRarityNames[i] : std::string_view("Common");
}

// ------------------------------------------------------------------------------------[start]
void GachaSystem::Start() {
    if (rollButton) rollButton->onClick.AddListener([this] { StartRoll(); });
    if (ratesBox) ratesBox->text = RatesText();
    if (allStylesBox) allStylesBox->text = CatalogueText();
    LoadStoredStyle();
}

void GachaSystem::LoadStoredStyle() {
    const std::string stored = ReadStoredString(Services::Of(world()).store(), log(), STYLE_KEY, "None");
    if (stored == "None") {
        // The null entry resets both labels as well as the style, unlike the unreadable-text
        // branch below.
        ApplyStyle(nullptr);
        return;
    }
    const auto parsed = ParseStoredStyle(stored);
    if (!parsed) {
        log().Warning(fmt::format("The stored style \"{}\" is not a style; playing None", stored));
        currentStyle_ = SkillStyle::None;
        return;
    }
    // The match is by style alone, so if a style is listed twice the first entry supplies the
    // rarity colour and description.
    const auto entry = std::find_if(styles.begin(), styles.end(),
                                    [&parsed](const StyleEntry& e) { return e.style == *parsed; });
    if (entry != styles.end()) {
        ApplyStyle(&*entry, true);
        return;
    }
    // A real style the roll does not sell (an older profile): it still plays.
    ShowResult(stored, kWhite, "");
    currentStyle_ = *parsed;
}

// -------------------------------------------------------------------------------------[roll]
void GachaSystem::StartRoll() {
    if (isRolling) return;
    CurrencyManager* wallet = CurrencyManager::Instance(world());
    // The payment happens inside this condition, so it must stay the last test before the
    // coroutine starts. A missing wallet shows the user the same message as a short one; the log
    // tells them apart.
    if (wallet && wallet->SpendMoney(rollCost)) {
        StartCoroutine(RollSequence());
        return;
    }
    if (!wallet) log().Warning("no wallet to pay for a style roll");
    if (resultText) {
        resultText->text = "Not enough coins!";
        resultText->color = kRed;
    }
}

// The coins are already taken; the stored style changes only once the names stop. A scene that
// closes mid-roll ends the routine with its owner, so the old style stays.
Routine GachaSystem::RollSequence() {
    isRolling = true;
    if (styleDescriptionBox) styleDescriptionBox->text.clear();
    if (resultText) {
        resultText->text = "Rolling...";
        resultText->color = kWhite;
    }
    // The result is fixed before the spin, so the names shown afterwards have no influence on it.
    const StyleEntry* drawn = DrawStyle();
    if (!drawn) {
        log().Error("the style roll has no Common style to fall back on");
        // This early exit has to clear the flag too, or every later press would be ignored.
        isRolling = false;
        co_return;
    }
    const StyleEntry finalStyle = *drawn;  // the list may be edited while the names spin
    float elapsed = 0.0f;
    float interval = startInterval;
    while (elapsed < rollDuration) {
        if (resultText && !styles.empty()) {
            const StyleEntry& shown =
                styles[static_cast<std::size_t>(random().Range(0, static_cast<int>(styles.size())))];
            resultText->text = Titled(SkillStyleName(shown.style));
            resultText->color = GetRarityColor(shown.rarity);
        }
        // Scene data with no delay would never reach the roll's length.
        interval = std::max(interval, kShortestInterval);
        co_await WaitSeconds{interval};
        // Elapsed time adds up the requested waits, not measured time, so the number of names
        // shown does not depend on the frame rate.
        elapsed += interval;
        // The delay grows linearly with progress. With the defaults (0.05 to 0.3 over 2.5
        // seconds), 1.25 seconds elapsed gives 0.05 + 0.25 * 0.5 = 0.175.
        interval = startInterval + (endInterval - startInterval) * std::clamp(elapsed / rollDuration, 0.0f, 1.0f);
    }
    ApplyStyle(&finalStyle);
    Store& store = Services::Of(world()).store();
    store.SetString(STYLE_KEY, SkillStyleName(finalStyle.style));
    store.Flush();
    // Cleared only after the write, so a new roll cannot begin before this result is stored.
    isRolling = false;
}

void GachaSystem::ApplyStyle(const StyleEntry* styleEntry, bool /*isLoad*/) {
    if (!styleEntry) {
        ShowResult("None", kWhite, "");
        currentStyle_ = SkillStyle::None;
        return;
    }
    currentStyle_ = styleEntry->style;
    // The lookup runs on each call, and a world without such an object just skips this step.
    if (SkillPlayer* skills = world().FindObjectOfType<SkillPlayer>()) skills->currentStyle = currentStyle_;
    ShowResult(SkillStyleName(styleEntry->style), GetRarityColor(styleEntry->rarity), styleEntry->description);
}

// ----------------------------------------------------------------------------------[drawing]
// Rates written as decimals do not add up to exactly 1 in floats (0.7 + 0.2 + 0.08 + 0.02 is
// 0.99999994): a millionth of slack keeps a draw of 1 on the last rarity.
Rarity GachaSystem::RarityAt(const std::vector<RarityDropRate>& rates, float v) {
    constexpr double kSlack = 1e-6;
    double sum = 0.0;
    for (const RarityDropRate& r : rates) {
        sum += r.dropRate;
        // With rates 0.7, 0.2, 0.08 and 0.02, a draw of 0.85 passes 0.7 and stops at the running
        // sum 0.9, giving the second entry.
        if (v <= sum + kSlack) return r.rarity;  // a tie goes to the earlier entry
    }
    return Rarity::Common;
}

Rarity GachaSystem::PickRarity() { return RarityAt(rarityRates, random().Range(0.0f, 1.0f)); }

const StyleEntry* GachaSystem::DrawStyle() {
    const Rarity rarity = PickRarity();
    // Collects pointers into the style list, so they and the returned result hold only until that
    // list is changed.
    auto candidates = [this](Rarity r) {
        std::vector<const StyleEntry*> found;
        for (const StyleEntry& e : styles)
            if (e.rarity == r) found.push_back(&e);
        return found;
    };
    std::vector<const StyleEntry*> pool = candidates(rarity);
    if (pool.empty()) {
        log().Warning(fmt::format("No styles found for rarity {0}, falling back to Common.", RarityName(rarity)));
        pool = candidates(Rarity::Common);
    }
    if (pool.empty()) return nullptr;
    // Each entry of the pool has the same chance, so a style listed twice beside one other takes
    // two of the three places.
    return pool[static_cast<std::size_t>(random().Range(0, static_cast<int>(pool.size())))];
}

// -----------------------------------------------------------------------------------[labels]
Color GachaSystem::GetRarityColor(Rarity rarity) const {
    // The first matching entry wins, and a rarity without a colour is shown in white.
    for (const RarityColor& c : rarityColors)
        if (c.rarity == rarity) return c.color;
    return kWhite;
}

std::string GachaSystem::Hex(Rarity rarity) const {
    return ToHtmlColor(GetRarityColor(rarity)).substr(1);  // without the '#'
}

std::string GachaSystem::RatesText() const {
    std::string text;
    // Rates are printed as configured, without scaling them to a total of 1: 0.25 reads as 25
    // percent.
    for (const RarityDropRate& r : rarityRates)
        text += fmt::format("<color=#{0}>{1} - {2}%</color>\n", Hex(r.rarity), RarityName(r.rarity),
                            r.dropRate * 100.0f);
    return text;
}

std::string GachaSystem::CatalogueText() const {
    std::string text;
    for (const StyleEntry& e : styles)
        text += fmt::format("<color=#{0}>{1}</color>\n{2}\n\n", Hex(e.rarity), SkillStyleName(e.style), e.description);
    return text;
}

void GachaSystem::ShowResult(std::string_view name, const Color& color, const std::string& description) {
    if (resultText) {
        resultText->text = Titled(name);
        resultText->color = color;
    }
    // An empty description clears the text left by the previous style.
    if (styleDescriptionBox) styleDescriptionBox->text = description;
}

}  // namespace hw
