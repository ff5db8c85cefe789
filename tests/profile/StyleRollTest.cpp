// The style roll on the real scene: the weighted draw, paying for a roll, the spinning names and
// the stored result, the character that plays it, a restart on the same store, what a hand-edited
// or older stored style gives, and the tables on the roll page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "common/PrefKeys.h"
#include "economy/CurrencyManager.h"
#include "platform/Services.h"
#include "platform/ui/Ui.h"
#include "player/Player.h"
#include "profile/GachaSystem.h"
#include "skills/SkillPlayer.h"
#include "support/GameRig.h"
#include "support/Program.h"

namespace hw::test {
namespace {

const Color kWhite(1.0f), kRed(1.0f, 0.0f, 0.0f, 1.0f);

struct RollRig {
    explicit RollRig(const std::string& storePath = ":memory:", std::uint64_t seed = 7)
        : game({}, seed, storePath) {}
    GachaSystem& gacha() { return *game.world->FindObjectOfType<GachaSystem>(true); }
    CurrencyManager& wallet() { return *CurrencyManager::Instance(*game.world); }
    Store& store() { return Services::Of(*game.world).store(); }
    const Text& result() { return *gacha().resultText; }
    const StyleEntry& EntryOf(SkillStyle s) {
        return *std::find_if(gacha().styles.begin(), gacha().styles.end(),
                             [s](const StyleEntry& e) { return e.style == s; });
    }
    void SetCoins(int coins) { wallet().AddMoney(coins - wallet().currentMoney); }
    SoloGame game;
};

TEST(StyleRoll, ADrawLandsOnTheFirstRarityWhoseRunningSumReachesIt) {
    const std::vector<RarityDropRate> usual{
        {Rarity::Common, 0.7f}, {Rarity::Rare, 0.2f}, {Rarity::Epic, 0.08f}, {Rarity::Legendary, 0.02f}};
    const std::vector<RarityDropRate> short_{{Rarity::Common, 0.5f}, {Rarity::Rare, 0.4f}};
    struct Row {
        const std::vector<RarityDropRate>* rates;
        float v;
        Rarity expected;
    };
    const std::vector<RarityDropRate> none;
    for (const Row& r : {Row{&usual, 0.0f, Rarity::Common}, Row{&usual, 0.7f, Rarity::Common},  // a tie: the earlier
                         Row{&usual, 0.7001f, Rarity::Rare}, Row{&usual, 0.95f, Rarity::Epic},
                         Row{&usual, 0.981f, Rarity::Legendary},
                         Row{&usual, 1.0f, Rarity::Legendary},  // the float sum falls just short of 1
                         Row{&short_, 0.95f, Rarity::Common}, Row{&none, 0.3f, Rarity::Common}}) {
        SCOPED_TRACE(r.v);
        EXPECT_EQ(GachaSystem::RarityAt(*r.rates, r.v), r.expected);
    }
}

// One statistical check with a fixed seed: the shares of many draws follow the scene's weights,
// and every style of the table can come out.
TEST(StyleRoll, ManySeededDrawsFollowTheRarityWeights) {
    RollRig rig;
    GachaSystem& g = rig.gacha();
    constexpr int kDraws = 20000;
    std::map<Rarity, int> byRarity;
    std::set<SkillStyle> seen;
    for (int i = 0; i < kDraws; ++i) {
        const StyleEntry* e = g.DrawStyle();
        ASSERT_NE(e, nullptr);
        ++byRarity[e->rarity];
        seen.insert(e->style);
    }
    for (const RarityDropRate& r : g.rarityRates) {
        SCOPED_TRACE(std::string(RarityName(r.rarity)));
        EXPECT_NEAR(static_cast<double>(byRarity[r.rarity]) / kDraws, r.dropRate, 0.01);
    }
    EXPECT_EQ(seen.size(), g.styles.size());
    EXPECT_FALSE(rig.game.world->log().Contains("No styles found"));
}

// Paying: the coins go when the roll starts, a short wallet is refused and keeps its coins, and a
// second press while the names spin is ignored.
TEST(StyleRoll, ARollCostsItsPriceUpFrontAndAShortWalletIsRefused) {
    struct Row {
        int coins;
        bool rolls;
        int left;
    };
    for (const Row& r : {Row{499, false, 499}, Row{500, true, 0}, Row{1200, true, 700}}) {
        SCOPED_TRACE(r.coins);
        RollRig rig;
        rig.game.Step();
        rig.SetCoins(r.coins);
        rig.gacha().StartRoll();
        rig.gacha().StartRoll();
        EXPECT_EQ(rig.wallet().currentMoney, r.left);
        EXPECT_EQ(rig.gacha().isRolling, r.rolls);
        if (r.rolls) {
            EXPECT_EQ(rig.result().text.rfind("Current style:\n", 0), 0u) << "the first name shows at once";
        } else {
            EXPECT_EQ(rig.result().text, "Not enough coins!");
            EXPECT_EQ(rig.result().color, kRed);
        }
        rig.game.StepSeconds(3.0);
        EXPECT_FALSE(rig.gacha().isRolling);
        EXPECT_EQ(rig.wallet().currentMoney, r.left) << "one roll paid, once";
        EXPECT_EQ(rig.store().HasKey(keys::CurrentStyle), r.rolls);
        if (!r.rolls) {
            EXPECT_EQ(rig.result().text, "Not enough coins!") << "nothing else changes";
        }
    }
}

// The names spin for at least the roll's length and stop within a few frames of it; only then
// is the drawn style shown, made current and stored.
TEST(StyleRoll, TheNamesSpinThenTheDrawnStyleIsShownAndStored) {
    RollRig rig;
    rig.game.Step();
    rig.SetCoins(500);
    GachaSystem& g = rig.gacha();
    g.StartRoll();
    EXPECT_EQ(g.styleDescriptionBox->text, "");
    std::set<std::string> shown;
    double stoppedAfter = -1;
    for (int frame = 1; frame <= 200 && stoppedAfter < 0; ++frame) {
        rig.game.Step();
        if (g.isRolling) {
            shown.insert(rig.result().text);
            EXPECT_FALSE(rig.store().HasKey(keys::CurrentStyle)) << "stored only once the names stop";
        } else {
            stoppedAfter = frame / 60.0;
        }
    }
    EXPECT_GE(stoppedAfter, 2.5);
    EXPECT_LE(stoppedAfter, 2.9);
    EXPECT_GE(shown.size(), 4u) << "the label spins through several names";
    for (const std::string& text : shown) EXPECT_EQ(text.rfind("Current style:\n", 0), 0u) << text;

    const SkillStyle rolled = g.currentStyle();
    ASSERT_NE(rolled, SkillStyle::None);
    const StyleEntry& entry = rig.EntryOf(rolled);
    EXPECT_EQ(rig.store().GetString(keys::CurrentStyle), SkillStyleName(rolled));
    EXPECT_EQ(rig.result().text, "Current style:\n" + std::string(SkillStyleName(rolled)));
    EXPECT_EQ(rig.result().color, g.GetRarityColor(entry.rarity));
    EXPECT_EQ(g.styleDescriptionBox->text, entry.description);
}

// The next character plays the rolled style, and so does the next run of the game on that store,
// which shows it as current in its rarity's colour with its description.
TEST(StyleRoll, TheRolledStyleIsPlayedNowAndAfterARestart) {
    const OwnStoreFile file("style-roll-restart.sqlite3");
    SkillStyle rolled = SkillStyle::None;
    {
        RollRig rig(file.path);
        rig.game.Step();
        rig.SetCoins(500);
        rig.gacha().StartRoll();
        rig.game.StepSeconds(3.0);
        rolled = rig.gacha().currentStyle();
        ASSERT_NE(rolled, SkillStyle::None);
        ASSERT_TRUE(rig.game.Start());
        rig.game.Step(3);
        EXPECT_EQ(rig.game.local()->skill->currentStyle, rolled);
    }
    RollRig again(file.path, 99);
    again.game.Step();
    const StyleEntry& entry = again.EntryOf(rolled);
    EXPECT_EQ(again.gacha().currentStyle(), rolled);
    EXPECT_EQ(again.result().text, "Current style:\n" + std::string(SkillStyleName(rolled)));
    EXPECT_EQ(again.result().color, again.gacha().GetRarityColor(entry.rarity));
    EXPECT_EQ(again.gacha().styleDescriptionBox->text, entry.description);
    ASSERT_TRUE(again.game.Start());
    again.game.Step(3);
    EXPECT_EQ(again.game.local()->skill->currentStyle, rolled);
}

// A closed scene ends a roll where it is: the coins are gone and the old style stays.
TEST(StyleRoll, ARollCutShortByAReloadKeepsTheCoinsTakenAndTheOldStyle) {
    RollRig rig;
    rig.store().SetString(keys::CurrentStyle, "Wall");
    rig.game.Step();
    rig.SetCoins(600);
    rig.gacha().StartRoll();
    rig.game.StepSeconds(1.0);
    rig.game.world->ReloadScene();
    rig.game.StepSeconds(3.0);
    EXPECT_EQ(rig.wallet().currentMoney, 100);
    EXPECT_EQ(rig.store().GetString(keys::CurrentStyle), "Wall");
    EXPECT_EQ(rig.gacha().currentStyle(), SkillStyle::Wall);
    EXPECT_FALSE(rig.gacha().isRolling);
}

// What the roll page shows at start for each kind of stored value.
TEST(StyleRoll, TheStoredStyleIsShownAndABadOneLeavesNone) {
    struct Row {
        const char* stored;  // null: an int stored under the key
        SkillStyle current;
        const char* label;    // null: the label as the page built it
        bool rareColour;      // else white
        const char* warning;  // or ""
    };
    const Row rows[] = {
        {"None", SkillStyle::None, "Current style:\nNone", false, ""},
        {"Marksman", SkillStyle::Marksman, "Current style:\nMarksman", true, ""},
        {"5", SkillStyle::Marksman, "Current style:\nMarksman", true, ""},  // an older profile's number
        {"Wizard", SkillStyle::None, nullptr, false, "\"Wizard\" is not a style"},
        {"99", SkillStyle::None, nullptr, false, "\"99\" is not a style"},
        {"marksman", SkillStyle::None, nullptr, false, "\"marksman\" is not a style"},
        {nullptr, SkillStyle::None, "Current style:\nNone", false, "\"CurrentStyle\" is not text"},
        {"Zone", SkillStyle::Zone, "Current style:\nZone", false, ""},  // not sold by this table
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored ? r.stored : "(int)");
        RollRig rig;
        if (r.stored)
            rig.store().SetString(keys::CurrentStyle, r.stored);
        else
            rig.store().SetInt(keys::CurrentStyle, 3);
        if (r.current == SkillStyle::Zone) std::erase_if(rig.gacha().styles, [](const StyleEntry& e) {
            return e.style == SkillStyle::Zone;
        });
        rig.game.Step();
        GachaSystem& g = rig.gacha();
        EXPECT_EQ(g.currentStyle(), r.current);
        EXPECT_EQ(rig.result().text, r.label ? r.label : "");
        if (r.label) {
            EXPECT_EQ(rig.result().color, r.rareColour ? g.GetRarityColor(Rarity::Rare) : kWhite);
        }
        const bool described = r.rareColour;
        EXPECT_EQ(g.styleDescriptionBox->text.empty(), !described);
        if (*r.warning) {
            EXPECT_TRUE(rig.game.world->log().Contains(r.warning));
        }
        ASSERT_TRUE(rig.game.Start());
        rig.game.Step(3);
        EXPECT_EQ(rig.game.local()->skill->currentStyle, r.current) << "the character plays what the page shows";
    }
}

TEST(StyleRoll, ARarityWithoutStylesFallsBackToACommonOneWithAWarning) {
    RollRig rig;
    GachaSystem& g = rig.gacha();
    std::erase_if(g.styles, [](const StyleEntry& e) { return e.rarity == Rarity::Epic; });
    g.rarityRates = {{Rarity::Epic, 1.0f}};
    rig.game.Step();
    rig.SetCoins(500);
    g.StartRoll();
    rig.game.StepSeconds(3.0);
    EXPECT_EQ(rig.game.world->log().Count("No styles found for rarity Epic, falling back to Common."), 1u);
    EXPECT_EQ(rig.EntryOf(g.currentStyle()).rarity, Rarity::Common);
}

TEST(StyleRoll, ThePageShowsTheDropRatesAndTheCatalogueInTheRarityColours) {
    RollRig rig;
    rig.game.Step();
    GachaSystem& g = rig.gacha();
    EXPECT_EQ(g.ratesBox->text,
              "<color=#B0B0B0>Common - 70%</color>\n<color=#3A8DFF>Rare - 20%</color>\n"
              "<color=#A04DFF>Epic - 8%</color>\n<color=#FFC107>Legendary - 2%</color>\n");
    const std::string& catalogue = g.allStylesBox->text;
    EXPECT_EQ(catalogue.rfind("<color=#B0B0B0>Breakthrough</color>\n" + g.styles[0].description + "\n\n", 0), 0u);
    EXPECT_NE(catalogue.find("<color=#FFC107>AngkleBreaker</color>\n"), std::string::npos);
    std::size_t entries = 0;
    for (std::size_t at = 0; (at = catalogue.find("</color>\n", at)) != std::string::npos; ++at) ++entries;
    EXPECT_EQ(entries, 14u) << "every style but None";
    EXPECT_EQ(g.GetRarityColor(static_cast<Rarity>(7)), kWhite) << "a rarity without a colour is white";
    EXPECT_EQ(g.rollButton->Label()->text, "ROLL - 500 COINS");
}

}  // namespace
}  // namespace hw::test
