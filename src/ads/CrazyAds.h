#pragma once
// The web portal's wrapper: gameplay start and stop notices, the invite button, midgame ads.
// One instance survives scene reloads. This build talks to no portal: it reports none and
// records what the game asked of it.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"

namespace hw {

class World;

class CrazyAds : public Behaviour {
public:
    static CrazyAds* Instance(World& world);

    // 1: no midgame ad is due; 0: one is due at the next menu.
    int adShowed = 0;

    bool PortalAvailable() const { return false; }
    void GameplayStart() { Record("GameplayStart"); }
    void GameplayStop() { Record("GameplayStop"); }
    void OpenInvite(std::string_view code, std::string_view region);
    void HideInvite() { Record("HideInvite"); }

    // Every request in order: "GameplayStart", "OpenInvite 4711 eu", ...
    const std::vector<std::string>& requests() const { return requests_; }

    void Awake() override;
    void Start() override;

private:
    void Record(std::string what) { requests_.push_back(std::move(what)); }
    std::vector<std::string> requests_;
    bool duplicate_ = false;
};

}  // namespace hw
