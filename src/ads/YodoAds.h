#pragma once
// The phone ad mediation wrapper: interstitials at the menu after a match and rewarded ads for
// coins; on desktop builds a rewarded ad goes to the portal wrapper instead. One instance survives
// scene reloads. It starts the mediation SDK once a run on phone builds and preloads one ad of each
// kind (here the platform's placeholder ads).
#include "platform/engine/Component.h"

namespace hw {

class AdMediation;
class World;

class YodoAds : public Behaviour {
public:
    static YodoAds* Instance(World& world);

    static constexpr int kRewardCoins = 50;

    bool WatchedOpenAd = false;
    // 1: no interstitial is due; 0: one is due.
    int adShowed = 0;

    void ShowAd();
    void LoadAd();
    void ShowRewardedAd();
    void LoadRewardAd();
    void LoadOpenAd();

    void Awake() override;
    void Start() override;

private:
    AdMediation& ads();
    void StartUp();
    void AdLine(const char* kind, const char* outcome);
    bool duplicate_ = false;
};

}  // namespace hw
