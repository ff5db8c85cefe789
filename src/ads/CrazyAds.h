#pragma once
// The web portal's wrapper: gameplay start and stop notices, the invite button, midgame ads.
// One instance survives scene reloads. It passes the game's notices on to the world's portal
// (on the desktop the absent portal, which reports itself unavailable and records the calls).
#include <string_view>

#include "common/Signal.h"
#include "platform/engine/Component.h"

namespace hw {

struct MatchEvents;
class Portal;
class World;

class CrazyAds : public Behaviour {
public:
    static CrazyAds* Instance(World& world);

    // 1: no midgame ad is due; 0: one is due at the next menu.
    int adShowed = 0;

    bool PortalAvailable();
    void GameplayStart();
    void GameplayStop();
    // Shows the portal's invite button for the session `code` in `region`.
    void OpenInvite(std::string_view code, std::string_view region);
    void HideInvite();
    // The portal hears when play starts and stops and whether the invite button shows (the
    // desktop build only; single-player has no invite).
    void Follow(MatchEvents& events);

    void Awake() override;
    void Start() override;

private:
    Portal& portal();
    bool duplicate_ = false;
    MatchEvents* following_ = nullptr;  // handed on if this copy turns out a reload's duplicate
    Connections matchLinks_;
};

}  // namespace hw
