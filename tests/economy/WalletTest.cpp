// The coin wallet on the real scene: the first start's grant and its pop-up, spending, gifts, the
// pop-up a scene reload shows for what the match brought, and a damaged stored balance.
#include <gtest/gtest.h>

#include "common/PrefKeys.h"
#include "economy/CurrencyManager.h"
#include "platform/Services.h"
#include "platform/ui/Ui.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

struct WalletRig {
    Store& store() { return Services::Of(*game.world).store(); }
    CurrencyManager& wallet() { return *CurrencyManager::Instance(*game.world); }
    bool PopUpShown() { return wallet().EarnedPrompt->activeSelf(); }
    std::string PopUpText() { return wallet().earned->text; }
    // Leaving a match reloads the scene: a new wallet reads the balance back.
    void Reload() {
        wallet().EarnedPrompt->SetActive(false);
        game.world->ReloadScene();
        game.Step();
    }
    SoloGame game;
};

TEST(Wallet, TheFirstStartHasAHundredCoinsAndSaysSoOnce) {
    WalletRig rig;
    EXPECT_EQ(rig.wallet().currentMoney, 100);
    EXPECT_EQ(rig.wallet().moneyText->text, "Coins: 100");
    EXPECT_TRUE(rig.PopUpShown());
    EXPECT_EQ(rig.PopUpText(), "Earned 100 coins!");
    EXPECT_EQ(rig.store().GetInt(keys::MatchStartMoney), -1);
    rig.Reload();
    EXPECT_FALSE(rig.PopUpShown()) << "the pop-up is shown once";
    EXPECT_EQ(rig.wallet().currentMoney, 100);
}

TEST(Wallet, SpendingTheWholeBalanceWorksAndOneCoinMoreIsRefused) {
    WalletRig rig;
    rig.wallet().AddMoney(20);
    EXPECT_FALSE(rig.wallet().SpendMoney(121));
    EXPECT_EQ(rig.wallet().currentMoney, 120);
    EXPECT_TRUE(rig.wallet().SpendMoney(120));
    EXPECT_EQ(rig.wallet().currentMoney, 0);
    EXPECT_EQ(rig.store().GetInt(keys::PlayerMoney, -1), 0);
    EXPECT_EQ(rig.wallet().moneyText->text, "Coins: 0");
    EXPECT_FALSE(rig.wallet().SpendMoney(1));
    rig.wallet().AddMoney(-40);  // a penalty goes below zero
    EXPECT_EQ(rig.wallet().currentMoney, -40);
    EXPECT_FALSE(rig.wallet().SpendMoney(0)) << "below zero every cost fails";
}

// The pop-up after a match reports the net gain; a loss or no change shows nothing.
TEST(Wallet, TheReloadAfterAMatchPopsUpOnlyAGain) {
    struct Row {
        int during;
        bool shown;
        const char* text;
    };
    for (const Row& r : {Row{13, true, "Earned 13 coins!"}, Row{-40, false, ""}, Row{0, false, ""}}) {
        SCOPED_TRACE(r.during);
        WalletRig rig;
        rig.Reload();  // past the first start's pop-up
        rig.wallet().StartMatch();
        EXPECT_EQ(rig.store().GetInt(keys::MatchStartMoney), 100);
        rig.wallet().AddMoney(r.during);
        EXPECT_FALSE(rig.PopUpShown()) << "match amounts pop nothing up by themselves";
        rig.Reload();
        EXPECT_EQ(rig.wallet().currentMoney, 100 + r.during);
        EXPECT_EQ(rig.PopUpShown(), r.shown);
        EXPECT_EQ(rig.PopUpText(), r.shown ? r.text : "");
        EXPECT_EQ(rig.store().GetInt(keys::MatchStartMoney), r.shown ? -1 : 100);
    }
}

TEST(Wallet, AGiftPopsUpWhatItBroughtAtOnce) {
    WalletRig rig;
    rig.Reload();
    rig.wallet().AddMoneyCode(50);
    EXPECT_TRUE(rig.PopUpShown());
    EXPECT_EQ(rig.PopUpText(), "Earned 50 coins!");
    EXPECT_EQ(rig.store().GetInt(keys::MatchStartMoney), -1);
    EXPECT_EQ(rig.store().GetInt(keys::PlayerMoney), 150);
    rig.wallet().EarnedPrompt->SetActive(false);
    rig.wallet().AddMoneyCode(0);
    EXPECT_FALSE(rig.PopUpShown());
    EXPECT_EQ(rig.store().GetInt(keys::MatchStartMoney), 150);
}

// A hand-edited balance of the wrong type is the starting balance, with a warning; the rest of
// the profile stays as it was.
TEST(Wallet, ABalanceStoredAsTextFallsBackToTheStartingBalance) {
    WalletRig rig;
    rig.store().SetString(keys::PlayerMoney, "lots");
    rig.store().SetInt(keys::Goals, 4);
    rig.Reload();
    EXPECT_EQ(rig.wallet().currentMoney, 100);
    EXPECT_GE(rig.game.world->log().Count("\"PlayerMoney\" is not a whole number"), 1u);
    EXPECT_EQ(rig.store().GetInt(keys::Goals), 4);
    rig.wallet().AddMoney(1);
    EXPECT_EQ(rig.store().GetInt(keys::PlayerMoney), 101) << "the next save repairs it";
}

}  // namespace
}  // namespace hw::test
