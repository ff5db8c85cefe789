#pragma once
// The phone ad mediation wrapper: interstitials and rewarded ads. One instance survives scene
// reloads. This build has no mediation SDK: it keeps the due flag the match resets and shows
// nothing.
#include "platform/engine/Component.h"

namespace hw {

class World;

class YodoAds : public Behaviour {
public:
    static YodoAds* Instance(World& world);

    // 1: no interstitial is due; 0: one is due.
    int adShowed = 0;

    void Awake() override;
    void Start() override;

private:
    bool duplicate_ = false;
};

}  // namespace hw
