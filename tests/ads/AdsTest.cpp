// The ads and the portal in the real game scene: when ads are due and shown, the rewarded ad's
// reward and cooldown, the invite link in the match menu, and a link the run could not read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ads/AdScreens.h"
#include "ads/CrazyAds.h"
#include "ads/YodoAds.h"
#include "common/PrefKeys.h"
#include "economy/CurrencyManager.h"
#include "frontend/UIGameMenu.h"
#include "platform/Services.h"
#include "platform/sdk/Sdk.h"
#include "platform/ui/Ui.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

// The menu is looked up again at each call because leaving a match reloads the scene, and the
// checks must read the menu that is there now.
UIGameMenu& Menu(World& w) {
    return *w.FindObjectOfType<UIGameMenu>(true);
}

// A missing widget is reported by name before the dereference, so the log shows which lookup
// failed.
Widget& Ui(World& w, const char* name) {
    Widget* widget = Services::Of(w).ui().Find(name);
    EXPECT_TRUE(widget) << name;
    return *widget;
}

// Goes through the button's own click event, and only when a player could press it. A failed
// ASSERT returns from this helper alone; the calling test runs on.
void Click(World& w, const char* button) {
    auto* b = Services::Of(w).ui().Find<Button>(button);
    ASSERT_TRUE(b && b->IsInteractable()) << button;
    b->onClick.Invoke();
}

// The cast is unchecked, so the name must belong to a Text widget.
std::string Label(World& w, const char* name) {
    return static_cast<Text&>(Ui(w, name)).text;
}

// Compares whole strings, so a call recorded with other arguments is not counted.
long Count(const std::vector<std::string>& calls, const std::string& call) {
    return std::count(calls.begin(), calls.end(), call);
}

const PlaceholderAd* Showing(World& w) {
    AdScreen* screen = Sdks::Of(w).ShowingAd();
    return screen ? screen->showing() : nullptr;
}

// Idle means that nothing holds the player back: every join button can be pressed, no status text
// is up and no start is scheduled.
bool MenuIdle(World& w) {
    UIGameMenu& menu = Menu(w);
    for (Button* b : menu.allJoinButtons)
        if (!b->IsInteractable()) return false;
    return menu.StatusText->text.empty() && !menu.startScheduled();
}

// A single-player match in which the local character spawns, then the leave back to the menu.
void PlayAMatchAndLeave(SoloGame& g) {
    ASSERT_TRUE(g.Start());
    g.Step(10);
    ASSERT_TRUE(g.local());
    Menu(*g.world).DisconnectClicked();
    // Read after the click and before the steps, so the assertion below proves that exactly one
    // reload happens within these three frames.
    const int loads = g.world->sceneLoadCount();
    g.Step(3);
    ASSERT_EQ(g.world->sceneLoadCount(), loads + 1);
}

// Follows adShowed through a run: 1 means nothing is due, a spawn makes an ad due, and showing it
// at the next menu brings the value back to 1.
TEST(Ads, OnTheDesktopAMidgameAdIsDueAfterAMatchWithASpawnAndNeverAtTheFirstMenu) {
    SoloGame g;
    World& w = *g.world;
    g.Step(10);
    // Kept as a reference across both reloads; the last check compares its address with the
    // instance found then.
    CrazyAds& ads = *CrazyAds::Instance(w);
    EXPECT_EQ(ads.adShowed, 1);
    EXPECT_EQ(Count(PortalCalls(w), "RequestAd midgame"), 0) << "no ad at launch";
    EXPECT_FALSE(Showing(w));

    PlayAMatchAndLeave(g);
    ASSERT_TRUE(Showing(w)) << "the reloaded menu shows the ad the spawn made due";
    EXPECT_EQ(Showing(w)->kind, "midgame");
    EXPECT_TRUE(Ui(w, "AdPlaceholder").activeInHierarchy());
    EXPECT_TRUE(MenuIdle(w)) << "the ad never blocks the menu";
    g.StepSeconds(PlaceholderPortal::kMidgameSeconds + 0.1);
    EXPECT_FALSE(Showing(w));
    EXPECT_FALSE(Ui(w, "AdPlaceholder").activeInHierarchy());
    EXPECT_EQ(ads.adShowed, 1);
    EXPECT_EQ(EventsIn(w, "ad").size(), 1u);

    // Back at the menu again before anyone spawned: nothing more is due.
    Menu(w).CancelPress();
    g.Step(3);
    // One load came before the leave, one with it and one with the cancel.
    EXPECT_EQ(w.sceneLoadCount(), 3);
    EXPECT_EQ(Count(PortalCalls(w), "RequestAd midgame"), 1);
    EXPECT_EQ(CrazyAds::Instance(w), &ads) << "the wrapper outlives the reloads";
}

// The rewarded ad started here is still playing when the match is left, so the midgame request
// collides with it.
TEST(Ads, AMidgameAdThatFailsStaysDueForTheNextMenu) {
    SoloGame g;
    World& w = *g.world;
    g.Step(2);
    Click(w, "WatchAdButton");  // a rewarded ad playing: the portal refuses a second ad
    ASSERT_TRUE(Showing(w));
    PlayAMatchAndLeave(g);
    CrazyAds& ads = *CrazyAds::Instance(w);
    // The portal records the request even though it refuses it, which is why the count is 1 here
    // and 2 after the retry.
    EXPECT_EQ(Count(PortalCalls(w), "RequestAd midgame"), 1);
    EXPECT_EQ(ads.adShowed, 0) << "refused, so still due";
    // Lets the rewarded ad run out, so that the portal can accept the next request.
    g.StepSeconds(PlaceholderPortal::kRewardedSeconds);
    Menu(w).CancelPress();
    g.Step(3);
    ASSERT_TRUE(Showing(w));
    EXPECT_EQ(Showing(w)->kind, "midgame");
    EXPECT_EQ(Count(PortalCalls(w), "RequestAd midgame"), 2);
}

TEST(Ads, ARewardedAdPaysFiftyThenItsButtonRestsFiveSecondsCountingDown) {
    SoloGame g;
    World& w = *g.world;
    g.Step(2);
    CurrencyManager& wallet = *CurrencyManager::Instance(w);
    // Leaves exactly 12 coins whatever the starting balance, so the reward has to give 12 + 50 =
    // 62.
    ASSERT_TRUE(wallet.SpendMoney(wallet.currentMoney - 12));
    Widget& button = Ui(w, "WatchAdButton");

    // Closed before its end: nothing paid, no cooldown.
    Click(w, "WatchAdButton");
    g.StepSeconds(1.0);
    Click(w, "AdCloseButton");
    g.Step(2);
    EXPECT_EQ(wallet.currentMoney, 12);
    EXPECT_TRUE(button.activeSelf());
    EXPECT_EQ(Label(w, "AdCooldownText"), "");

    // This second click also shows that closing early left the button usable, since Click requires
    // an interactable one.
    Click(w, "WatchAdButton");
    g.StepSeconds(PlaceholderPortal::kRewardedSeconds);
    g.Step();
    EXPECT_EQ(wallet.currentMoney, 62);
    EXPECT_EQ(w.FindObjectOfType<CurrencyManager>(true)->EarnedPrompt->activeSelf(), true);
    EXPECT_EQ(wallet.earned->text, "Earned 50 coins!");
    // The payment must reach the saved value as well as the wallet in memory.
    EXPECT_EQ(Services::Of(w).store().GetInt(keys::PlayerMoney), 62);

    // Keeps each label once for as long as it stays unchanged. The limit of 360 frames ends the
    // loop with a failed check if the button never returns.
    std::vector<std::string> labels;
    int frames = 0;
    while (!button.activeSelf() && frames++ < 6 * 60) {
        const std::string text = Label(w, "AdCooldownText");
        if (labels.empty() || labels.back() != text) labels.push_back(text);
        g.Step();
    }
    // The countdown starts at 4s because the first sample is taken with a little under five
    // seconds left, and 0s covers the last part of a second.
    EXPECT_EQ(labels, (std::vector<std::string>{"New ad in: 4s", "New ad in: 3s", "New ad in: 2s",
                                                "New ad in: 1s", "New ad in: 0s"}));
    EXPECT_NEAR(frames / 60.0, CrazyAds::kRewardCooldown, 0.1) << "hidden for the whole cooldown";
    EXPECT_EQ(Label(w, "AdCooldownText"), "");

    // The button's holder shows only with the start panel.
    Click(w, "OptionsButton");
    g.Step();
    EXPECT_FALSE(Ui(w, "RewardedAd").activeSelf());
}

TEST(Ads, OnPhonesTheInterstitialShowsWhenLoadedAndRewardedAdsHaveNoCooldown) {
    GameOptions phone;
    phone.desktopBuild = false;
    SoloGame g(phone);
    World& w = *g.world;
    Store& store = Services::Of(w).store();
    g.Step(2);
    // A cast to a reference throws if the phone build was given another ad service, so the test
    // fails here and not at a later check.
    auto& ads = dynamic_cast<PlaceholderAdMediation&>(Sdks::Of(w).ads());
    EXPECT_FALSE(Showing(w)) << "still loading at the first menu";
    // The stored number is 1 at the first menu and 2 at the menu after the match.
    EXPECT_EQ(store.GetInt(keys::Review), 1);
    g.StepSeconds(PlaceholderAdMediation::kLoadSeconds);
    EXPECT_TRUE(ads.IsLoaded(AdFormat::Interstitial));
    EXPECT_TRUE(ads.IsLoaded(AdFormat::Rewarded));

    PlayAMatchAndLeave(g);
    ASSERT_TRUE(Showing(w));
    EXPECT_EQ(Showing(w)->kind, "interstitial");
    EXPECT_EQ(YodoAds::Instance(w)->adShowed, 1);
    EXPECT_EQ(store.GetInt(keys::Review), 2);
    // Loading begins only when the ad closes, so the wait is the ad's length plus a full load.
    g.StepSeconds(PlaceholderAdMediation::kInterstitialSeconds + PlaceholderAdMediation::kLoadSeconds);
    EXPECT_TRUE(ads.IsLoaded(AdFormat::Interstitial)) << "the next one is loaded once it closed";

    CurrencyManager& wallet = *CurrencyManager::Instance(w);
    const int before = wallet.currentMoney;
    Click(w, "WatchAdButton");
    g.StepSeconds(PlaceholderAdMediation::kRewardedSeconds + 0.1);
    EXPECT_EQ(wallet.currentMoney, before + 50);
    EXPECT_TRUE(Ui(w, "WatchAdButton").activeSelf()) << "no cooldown on phones";
    EXPECT_EQ(Label(w, "AdCooldownText"), "");
}

TEST(Ads, TheMatchMenuOffersTheInviteLinkWhileAPlaceIsFreeAndCopiesIt) {
    Harness h(GameSchema());
    auto join = [&](std::string name) -> Harness::Client& {
        auto& c = AddGameClient(h, std::move(name), NoAutoTeam(), LinkSettings::Symmetric({0.02, 0.0, 0.0}));
        StartGameArgs args = SharedSession("Blue Room");
        // Two places: the first client leaves one free, and the second fills the room.
        args.playerCount = 2;
        args.isVisible = false;
        EXPECT_TRUE(h.StartAndWait(c, args));
        h.Step(20);
        return c;
    };
    auto& a = join("a");
    World& w = *a.world;
    Menu(w).TogglePanelVisibility();  // Esc: the menu over the match
    h.Step();
    // The room name is escaped in the link, its space becoming %20.
    const std::string link = "hoopwire://join?roomId=Blue%20Room&region=eu";
    ASSERT_TRUE(Ui(w, "InvitePanel").activeInHierarchy());
    EXPECT_EQ(Label(w, "InviteLink"), link);
    Click(w, "CopyInviteButton");
    h.Step();
    EXPECT_EQ(w.application().clipboard, link);
    EXPECT_EQ(static_cast<Button&>(Ui(w, "CopyInviteButton")).Label()->text, "COPIED");
    // Converts the label's time to frames at 60 a second, with two more so that the check falls
    // after the change.
    h.Step(static_cast<int>(AdScreens::kCopiedSeconds * 60) + 2);
    EXPECT_EQ(static_cast<Button&>(Ui(w, "CopyInviteButton")).Label()->text, "COPY");

    auto& b = join("b");
    // The first client's menu needs time to notice the other player; 70 frames are a little over a
    // second.
    h.Step(70);
    EXPECT_FALSE(Ui(w, "InvitePanel").activeSelf()) << "full: nobody else can join";
    b.runner->Shutdown();
    h.Step(70);
    EXPECT_TRUE(Ui(w, "InvitePanel").activeSelf());
}

// HOOPWIRE_INVITE is read where --join is not given, by the same stand-in.
class InviteVariable {
public:
    // The variable belongs to the whole process and replaces any earlier value. The destructor
    // removes it, so later tests start without a link.
    explicit InviteVariable(const char* value) { ::setenv(Sdks::kInviteVariable, value, 1); }
    ~InviteVariable() { ::unsetenv(Sdks::kInviteVariable); }
};

TEST(Ads, ALinkThatDoesNotReadIsToldOnceAndLeavesTheNormalMenu) {
    // Declared before the game so that the link is set when the game starts and is removed only
    // after the game is destroyed.
    InviteVariable bad("hoopwire://join?region=eu");
    SoloGame g;
    World& w = *g.world;
    g.StepSeconds(1.5);
    ASSERT_TRUE(Ui(w, "InviteNotice").activeInHierarchy());
    // Only the part with the reason is matched, which leaves the rest of the notice free to
    // change.
    EXPECT_NE(Label(w, "InviteNoticeText").find("could not be read (no roomId)"), std::string::npos);
    EXPECT_TRUE(MenuIdle(w));
    EXPECT_TRUE(EventsIn(w, "join_link").empty());
    Click(w, "InviteNoticeOk");
    EXPECT_FALSE(Ui(w, "InviteNotice").activeSelf());
    // The cancel reloads the menu, the moment at which a notice kept per scene would appear a
    // second time.
    Menu(w).CancelPress();
    g.Step(3);
    EXPECT_FALSE(Ui(w, "InviteNotice").activeSelf()) << "told once a run";
}

// The room and region in the link must reach the menu's own fields, and the start must be
// scheduled without any click.
TEST(Ads, AFriendsLinkStartsTheJoinOnceARun) {
    InviteVariable link("hoopwire://join?roomId=4711&region=sa");
    SoloGame g;
    World& w = *g.world;
    g.Step(12);  // the online check runs 0.1 s after the portal is up
    EXPECT_EQ(Menu(w).StatusText->text, "Joining friend...");
    EXPECT_EQ(Menu(w).RoomTextPublic->text(), "4711");
    EXPECT_EQ(Menu(w).appSettingsNew.fixedRegion, "sa");
    EXPECT_TRUE(Menu(w).startScheduled());
    ASSERT_EQ(EventsIn(w, "join_link").size(), 1u);
    EXPECT_EQ(CrazyAds::Instance(w)->joinedFriend, 1);
    Menu(w).CancelInvoke();  // no relay here: the join itself is the process test's
    Menu(w).CancelPress();
    // Longer than the 12 frames the first join needed, so a link followed again would show by now.
    g.Step(20);
    EXPECT_TRUE(MenuIdle(w)) << "the link is not followed again after a reload";
}

}  // namespace
}  // namespace hw::test
