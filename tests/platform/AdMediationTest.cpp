/*
 * Drives two ad back ends through the same kind of calls and checks which callbacks run and in
 * what order. Handlers append to a local list or bump a counter, so the final comparison shows
 * both what was reported and what was not. The absent back end answers inside the call itself,
 * while the placeholder finishes a load or a full viewing only as Advance moves its clock.
 * Handlers are set before the calls that report to them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdk/Sdk.h"

namespace hw {
namespace {

TEST(AdMediation, AbsentAdsNeverLoadNeverRewardAndAnswerAtOnce) {
    AbsentAdMediation ads;
    EXPECT_FALSE(ads.available());
    std::vector<std::string> events;
    ads.Init(AdPrivacy{}, [&](bool ok) { events.push_back(ok ? "init ok" : "init failed"); });

    ads.OnLoaded(AdFormat::Rewarded,
                 [&](bool loaded) { events.push_back(loaded ? "loaded" : "load failed"); });
    ads.OnShowFailed(AdFormat::Rewarded,
                     [&](const std::string& e) { events.push_back("show failed: " + e); });
    // Closed and earned are subscribed although neither may fire: their absence from the list
    // below is what shows that no reward is paid.
    ads.OnClosed(AdFormat::Rewarded, [&] { events.push_back("closed"); });
    ads.OnEarned([&] { events.push_back("earned"); });

    EXPECT_EQ(ads.loadState(AdFormat::Rewarded), AdLoadState::NotLoaded);
    ads.Load(AdFormat::Rewarded);
    EXPECT_FALSE(ads.IsLoaded(AdFormat::Rewarded));
    EXPECT_EQ(ads.loadState(AdFormat::Rewarded), AdLoadState::Failed);
    ads.Show(AdFormat::Rewarded);
    ads.Load(AdFormat::Interstitial);  // no handler on this format: nothing runs
    EXPECT_EQ(events,
              (std::vector<std::string>{"init failed", "load failed", "show failed: ads unavailable"}));

    // The record holds Init, Load and Show, even when they fail; subscriptions and state queries
    // leave no entry.
    const std::vector<std::string> calls(ads.calls().begin(), ads.calls().end());
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "Init consentDialog=false childDirected=false consent=true doNotSell=false",
                         "Load rewarded", "Show rewarded", "Load interstitial"}));
}

TEST(AdMediation, HandlersReplaceEachOtherAndRetriesDoNotLoop) {
    AbsentAdMediation ads;
    int first = 0, second = 0, retries = 0;
    ads.OnLoaded(AdFormat::Interstitial, [&](bool) { ++first; });
    ads.OnLoaded(AdFormat::Interstitial, [&](bool) { ++second; });  // subscribing again replaces
    ads.Load(AdFormat::Interstitial);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // The wrapper asks for the next ad when one fails; absent ads must not recurse for ever.
    ads.OnLoaded(AdFormat::Interstitial, [&](bool loaded) {
        // The failure arrives inside Load, so this handler would run within itself if the nested
        // Load reported too. One outer Load must leave retries at 1.
        ++retries;
        if (!loaded) ads.Load(AdFormat::Interstitial);
    });
    ads.Load(AdFormat::Interstitial);
    EXPECT_EQ(retries, 1);

    // A handler that replaces itself while it runs.
    ads.OnShowFailed(AdFormat::AppOpen, [&](const std::string&) {
        // Clearing the slot must not destroy the closure that is running, since the next line
        // still uses its capture. The second Show then finds no handler, so retries goes from 1 to
        // 2 and no further.
        ads.OnShowFailed(AdFormat::AppOpen, nullptr);
        ++retries;
    });
    ads.Show(AdFormat::AppOpen);
    ads.Show(AdFormat::AppOpen);
    EXPECT_EQ(retries, 2);
}


TEST(AdMediation, ThePhoneStandInLoadsInASecondAndEarnsOnlyWhenWatchedThrough) {
    PlaceholderAdMediation ads;
    std::vector<std::string> events;
    ads.OnLoaded(AdFormat::Rewarded, [&](bool ok) { events.push_back(ok ? "loaded" : "load failed"); });
    ads.OnClosed(AdFormat::Rewarded, [&] { events.push_back("closed"); });
    ads.OnShowFailed(AdFormat::Rewarded, [&](const std::string& e) { events.push_back("failed: " + e); });
    ads.OnEarned([&] { events.push_back("earned"); });
    auto advance = [&](float seconds) {
        // Adding 0.5 rounds to the nearest whole frame: 0.5 s gives 30 steps and 0.6 s gives 36.
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) ads.Advance(1.0f / 60.0f);
    };

    ads.Show(AdFormat::Rewarded);  // nothing loaded yet
    ads.Load(AdFormat::Rewarded);
    EXPECT_EQ(ads.loadState(AdFormat::Rewarded), AdLoadState::Loading);
    advance(0.5f);
    ads.Load(AdFormat::Rewarded);  // already loading: no second load
    advance(0.6f);
    EXPECT_TRUE(ads.IsLoaded(AdFormat::Rewarded));
    ads.Show(AdFormat::Rewarded);
    EXPECT_FALSE(ads.IsLoaded(AdFormat::Rewarded)) << "a shown ad is used up";
    advance(2.0f);
    ads.Close();  // closed early
    ads.Load(AdFormat::Rewarded);
    advance(PlaceholderAdMediation::kLoadSeconds);
    ads.Show(AdFormat::Rewarded);
    ASSERT_TRUE(ads.showing());
    EXPECT_TRUE(ads.showing()->rewarded);
    // Watching the full length closes the ad without a Close call, and earned must come before
    // closed.
    advance(PlaceholderAdMediation::kRewardedSeconds);
    EXPECT_FALSE(ads.showing());
    EXPECT_EQ(events, (std::vector<std::string>{"failed: no ad loaded", "loaded", "closed", "loaded", "earned",
                                                "closed"}));

    ads.Load(AdFormat::AppOpen);
    advance(PlaceholderAdMediation::kLoadSeconds);
    ads.Show(AdFormat::AppOpen);
    EXPECT_FALSE(ads.showing()) << "the game never shows an app-open ad";
}

}  // namespace
}  // namespace hw
