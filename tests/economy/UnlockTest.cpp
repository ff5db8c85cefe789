// Locked celebrations and glasses on the real profile screen: the padlock takes the player's
// clicks, the dialog pays through the wallet or refuses, an unlock survives a restart on the same
// store, the stored list is read as far as it is valid, and ids the list could not give back are
// refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "common/PrefKeys.h"
#include "economy/CurrencyManager.h"
#include "economy/UIUnlockPrompt.h"
#include "economy/UnlockableItem.h"
#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/ui/Ui.h"
#include "profile/CustomizationManager.h"
#include "support/GameRig.h"
#include "support/Program.h"

namespace hw::test {
namespace {

struct ShopRig {
    explicit ShopRig(const std::string& storePath = ":memory:") : game({}, 7, storePath) {}
    // The first frame, with the profile screen open as the player opens it.
    void Open() {
        game.Step();
        ui().Click(*ui().Find<Button>("ProfileButton"));
        game.Step();
    }
    UiModel& ui() { return Services::Of(*game.world).ui(); }
    Store& store() { return Services::Of(*game.world).store(); }
    CurrencyManager& wallet() { return *CurrencyManager::Instance(*game.world); }
    UIUnlockPrompt& prompt() { return *UIUnlockPrompt::Instance(*game.world); }
    CustomizationManager& profile() { return *CustomizationManager::Instance(*game.world); }
    void SetCoins(int coins) { wallet().AddMoney(coins - wallet().currentMoney); }
    UnlockableItem* Item(const std::string& id) {
        for (UnlockableItem* item : game.world->FindObjectsOfType<UnlockableItem>(true))
            if (item->itemId == id) return item;
        return nullptr;
    }
    // A player's click at the middle of a widget: whatever is drawn on top there takes it.
    Selectable* ClickOn(const Widget& w) {
        const glm::vec2 screen(1280.0f, 720.0f);
        return ui().ClickAt(ui().ScreenRect(w, screen).center(), screen);
    }
    Toggle& Celebration(int i) { return *profile().CelebrationsToggles[static_cast<std::size_t>(i)]; }
    Toggle& Glasses(int i) { return *profile().glassesToggles[static_cast<std::size_t>(i)]; }
    Widget& Box(Toggle& t) { return *t.FindChild("Background"); }
    SoloGame game;
};

// The priced choices are locked at the first start; a click on a locked box opens the dialog and
// previews the item, a click on its caption does nothing, and the free choices have no lock.
TEST(Unlockables, ThePadlockTakesTheClicksOfALockedChoice) {
    ShopRig rig;
    rig.Open();
    for (const char* id : {"Airplane", "Muscle Flex", "Robot", "Visor", "Square"}) {
        SCOPED_TRACE(id);
        const UnlockableItem* item = rig.Item(id);
        ASSERT_NE(item, nullptr) << "the id is the toggle's caption";
        ASSERT_NE(item->lockOverlay, nullptr);
        EXPECT_TRUE(item->lockOverlay->activeInHierarchy());
        EXPECT_FALSE(item->IsUnlocked());
    }
    EXPECT_EQ(rig.Item("Dance"), nullptr);
    EXPECT_EQ(rig.Item("Round"), nullptr);

    Toggle& robot = rig.Celebration(5);
    EXPECT_EQ(rig.ClickOn(*robot.Label()), nullptr) << "the caption takes no click";
    EXPECT_FALSE(rig.prompt().IsOpen());
    EXPECT_EQ(rig.ClickOn(rig.Box(robot)), rig.Item("Robot")->lockOverlay);
    EXPECT_FALSE(robot.isOn()) << "the padlock, not the toggle, took it";
    EXPECT_TRUE(rig.prompt().IsOpen());
    EXPECT_EQ(rig.prompt().promptText->text, "Unlock Robot for 300 coins?");
    EXPECT_EQ(rig.prompt().promptDesc->text, rig.Item("Robot")->description);
    EXPECT_EQ(rig.prompt().currentCost, 300);
    rig.game.Step(10);
    EXPECT_EQ(rig.profile().anim->animator().CurrentStateInfo(0).name, rig.profile().celebrationNames[5]) << "the celebration is previewed";

    // While the dialog is open it covers what is under it; closed, a free choice takes its clicks.
    Toggle& round = rig.Glasses(0);
    EXPECT_EQ(rig.ClickOn(*round.Label()), nullptr);
    rig.ui().Click(*rig.prompt().cancelButton);
    EXPECT_EQ(rig.ClickOn(*round.Label()), &round);
    EXPECT_TRUE(round.isOn());
}

// Too few coins: refused in the dialog, nothing spent or unlocked; cancel closes it and puts the
// stored glasses back over the preview; the next opening asks again.
TEST(Unlockables, AClickOnALockWithTooFewCoinsSpendsNothing) {
    ShopRig rig;
    rig.Open();
    rig.SetCoins(199);
    Toggle& visor = rig.Glasses(2);
    rig.ClickOn(rig.Box(visor));
    EXPECT_TRUE(rig.profile().glassesPreviews[2]->activeSelf()) << "the glasses are previewed";
    EXPECT_EQ(rig.prompt().promptText->text, "Unlock Visor for 200 coins?");
    rig.ui().Click(*rig.prompt().confirmButton);
    EXPECT_EQ(rig.prompt().promptText->text, "Not enough coins!");
    EXPECT_TRUE(rig.prompt().IsOpen()) << "open until cancelled";
    EXPECT_EQ(rig.wallet().currentMoney, 199);
    EXPECT_FALSE(rig.Item("Visor")->IsUnlocked());
    EXPECT_TRUE(rig.Item("Visor")->lockOverlay->activeSelf());
    EXPECT_FALSE(rig.store().HasKey(keys::UnlockedItems));

    rig.ui().Click(*rig.prompt().cancelButton);
    EXPECT_FALSE(rig.prompt().IsOpen());
    EXPECT_EQ(rig.prompt().currentCost, 0);
    EXPECT_FALSE(rig.profile().glassesPreviews[2]->activeSelf()) << "the stored choice (none) is back";
    rig.ClickOn(rig.Box(visor));
    EXPECT_EQ(rig.prompt().promptText->text, "Unlock Visor for 200 coins?");
}

// Exactly the price unlocks and leaves nothing; the choice then takes clicks, and the next run of
// the game on the same store still has it unlocked (and only it).
TEST(Unlockables, AnItemBoughtWithExactlyItsPriceStaysUnlockedAfterARestart) {
    const OwnStoreFile file("unlock-restart.sqlite3");
    {
        ShopRig rig(file.path);
        rig.Open();
        rig.SetCoins(300);
        Toggle& robot = rig.Celebration(5);
        rig.ClickOn(rig.Box(robot));
        rig.ui().Click(*rig.prompt().confirmButton);
        EXPECT_FALSE(rig.prompt().IsOpen());
        EXPECT_EQ(rig.wallet().currentMoney, 0);
        EXPECT_TRUE(rig.Item("Robot")->IsUnlocked());
        EXPECT_FALSE(rig.Item("Robot")->lockOverlay->activeSelf());
        EXPECT_EQ(rig.store().GetString(keys::UnlockedItems), "Robot");
        rig.profile().CelebrationsToggles[0]->SetIsOn(false);  // room for a third choice
        EXPECT_EQ(rig.ClickOn(rig.Box(robot)), &robot);
        EXPECT_TRUE(robot.isOn());
    }
    ShopRig again(file.path);
    again.Open();
    EXPECT_TRUE(again.Item("Robot")->IsUnlocked());
    EXPECT_FALSE(again.Item("Robot")->lockOverlay->activeSelf());
    for (const char* id : {"Airplane", "Muscle Flex", "Visor", "Square"}) EXPECT_FALSE(again.Item(id)->IsUnlocked()) << id;
    EXPECT_EQ(again.wallet().currentMoney, 0);
}

TEST(Unlockables, TheStoredListIsReadAsFarAsItIsValid) {
    using Ids = std::set<std::string>;
    const std::pair<const char*, Ids> table[] = {
        {"", {}},
        {"Robot", {"Robot"}},
        {",Robot,, ,Visor,", {"Robot", "Visor"}},
        {" \t,\n", {}},
        {"Muscle Flex,Robot,Robot", {"Muscle Flex", "Robot"}},
    };
    for (const auto& [stored, ids] : table) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(UnlockableItem::ParseIds(stored), ids);
        EXPECT_EQ(UnlockableItem::ParseIds(UnlockableItem::JoinIds(ids)), ids) << "what is written reads back";
    }
    // On the scene: a stray-comma list unlocks what it names; a list of the wrong type nothing.
    {
        ShopRig rig;
        rig.store().SetString(keys::UnlockedItems, ",Robot,,  ,Visor,,");
        rig.Open();
        EXPECT_TRUE(rig.Item("Robot")->IsUnlocked());
        EXPECT_TRUE(rig.Item("Visor")->IsUnlocked());
        EXPECT_FALSE(rig.Item("Square")->IsUnlocked());
    }
    ShopRig rig;
    rig.store().SetInt(keys::UnlockedItems, 5);
    rig.Open();
    EXPECT_FALSE(rig.Item("Robot")->IsUnlocked());
    EXPECT_TRUE(rig.game.world->log().Contains("\"UnlockedItems\" is not text"));
}

// An id the stored list could not give back (empty, blank, with a comma) is refused when the
// item starts: it stays locked and is never offered.
TEST(Unlockables, AnIdWithACommaOrNothingInItIsRefused) {
    for (const char* id : {"", "   ", "Gold,Chain"}) {
        SCOPED_TRACE(id);
        ShopRig rig;
        rig.Open();
        rig.game.ExpectLoggedError("refused");
        Toggle& toggle = rig.ui().CreateToggle("ChainToggle", rig.ui().Find("ProfileUI"), "");
        auto* item = rig.game.world->CreateObject("UnlockChain")->AddComponent<UnlockableItem>();
        item->isGlasses = true;
        item->itemId = id;
        item->toggle = &toggle;
        rig.game.Step();
        EXPECT_FALSE(item->IsUnlocked());
        ASSERT_NE(item->lockOverlay, nullptr);
        EXPECT_TRUE(item->lockOverlay->activeSelf());
        rig.ui().Click(*item->lockOverlay);
        EXPECT_FALSE(rig.prompt().IsOpen());
        EXPECT_EQ(rig.game.world->log().Count("refused"), 1u);
    }
    for (const char* id : {"Robot", " Robot ", "Gold Chain"}) EXPECT_TRUE(UnlockableItem::CanStoreId(id)) << id;
}

// One dialog per world: a second one removes itself, and the first keeps serving.
TEST(Unlockables, ASecondDialogRemovesItself) {
    ShopRig rig;
    rig.Open();
    UIUnlockPrompt* first = &rig.prompt();
    auto* second = rig.game.world->CreateObject("AnotherPrompt")->AddComponent<UIUnlockPrompt>();
    rig.game.Step();
    EXPECT_EQ(UIUnlockPrompt::Instance(*rig.game.world), first);
    EXPECT_EQ(rig.game.world->FindObjectsOfType<UIUnlockPrompt>(true).size(), 1u);
    (void)second;
}

}  // namespace
}  // namespace hw::test
