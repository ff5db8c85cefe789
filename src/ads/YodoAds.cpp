/*
 * Keeps one ad of each kind loaded ahead of need and shows it on request. The surviving instance
 * initialises the mediation SDK from Awake on phones, and the SDK's answer triggers the first
 * loads. Showing an ad subscribes to its close, and the close loads the next one. When nothing is
 * loaded, a show request turns into a load request and shows nothing that time.
 */
#include "ads/YodoAds.h"

#include "ads/CrazyAds.h"
#include "common/PrefKeys.h"
#include "economy/CurrencyManager.h"
#include "frontend/Options.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "platform/sdk/Sdk.h"

namespace hw {

YodoAds* YodoAds::Instance(World& world) {
    return world.Instance<YodoAds>();
}

AdMediation& YodoAds::ads() {
    return Sdks::Of(world()).ads();
}

void YodoAds::Awake() {
    if (YodoAds* existing = Instance(world()); existing && existing != this) {
        duplicate_ = true;
        // The duplicate returns before StartUp, so a scene reload does not initialise the SDK a
        // second time.
        world().Destroy(&gameObject());
        return;
    }
    world().SetInstance<YodoAds>(this);
    world().DontDestroyOnLoad(&gameObject());
    if (!Options::Desktop(world())) StartUp();
}

void YodoAds::Start() {
    if (!duplicate_) adShowed = 0;
}

// Once a run, with the SDK's own privacy dialog off: not child-directed, consent given, no
// do-not-sell request. Then one ad of each kind is preloaded.
void YodoAds::StartUp() {
    // The callbacks hold a Ref and test it first, because the answer may come after this component
    // has gone.
    Ref<YodoAds> self(this);
    ads().Init(AdPrivacy{}, [self](bool ok) {
        if (!self) return;
        if (!ok) {
            self->log().Info("ad mediation did not start");
            return;
        }
        self->LoadAd();
        self->LoadRewardAd();
        if (!self->ads().IsLoaded(AdFormat::AppOpen)) self->ads().Load(AdFormat::AppOpen);
    });
}

// The interstitial due after a match; without one loaded this menu only asks for the next.
void YodoAds::ShowAd() {
    log().Info("Show");
    if (adShowed == 1) return;
    Store& store = Services::Of(world()).store();
    // Counts each call made while an ad is due, whether or not one is loaded to show.
    store.SetInt(keys::Review, store.GetInt(keys::Review, 0) + 1);
    if (!ads().IsLoaded(AdFormat::Interstitial)) {
        ads().Load(AdFormat::Interstitial);
        return;
    }
    // Cleared before Show, so another call returns early until adShowed is set back to 0. The
    // not-loaded path above leaves the ad due.
    adShowed = 1;
    Ref<YodoAds> self(this);
    ads().OnClosed(AdFormat::Interstitial, nullptr);  // subscribed exactly once
    ads().OnClosed(AdFormat::Interstitial, [self] {
        if (!self) return;
        self->AdLine("interstitial", "closed");
        self->LoadAd();
    });
    ads().Show(AdFormat::Interstitial);
}

void YodoAds::LoadAd() {
    if (!ads().IsLoaded(AdFormat::Interstitial)) ads().Load(AdFormat::Interstitial);
}

void YodoAds::ShowRewardedAd() {
    if (Options::Desktop(world())) {
        if (CrazyAds* portal = CrazyAds::Instance(world())) portal->ShowRewardedAd();
        return;
    }
    if (!ads().IsLoaded(AdFormat::Rewarded)) {
        ads().Load(AdFormat::Rewarded);
        return;
    }
    Ref<YodoAds> self(this);
    ads().OnClosed(AdFormat::Rewarded, [self] {
        if (self) self->LoadRewardAd();
    });
    // The coins hang on the earned callback, not on the close, so closing the ad pays nothing by
    // itself.
    ads().OnEarned([self] {
        if (!self) return;
        self->AdLine("rewarded", "earned");
        if (CurrencyManager* wallet = CurrencyManager::Instance(self->world()))
            wallet->AddMoneyCode(kRewardCoins);
        else
            self->log().Warning("rewarded ad watched, but no wallet to pay it");
    });
    ads().Show(AdFormat::Rewarded);
}

void YodoAds::LoadRewardAd() {
    if (!ads().IsLoaded(AdFormat::Rewarded)) ads().Load(AdFormat::Rewarded);
}

void YodoAds::LoadOpenAd() {
    WatchedOpenAd = true;
}

void YodoAds::AdLine(const char* kind, const char* outcome) {
    Services::Of(world()).events().Make(time().time, "ad").Add("kind", kind).Add("outcome", outcome).Emit();
}

}  // namespace hw
