#pragma once
// The web portal's wrapper: portal start-up and the online check that serves the portal's entry
// paths (join a friend, instant multiplayer), midgame and rewarded ads, gameplay start and stop
// notices, the invite button. One instance survives scene reloads, so the due ad, the rewarded
// ad's cooldown and the once-a-run online check outlive the reload after every match. On the
// desktop the portal is the stand-in of the platform: placeholder ads, and an invite button that
// is a hoopwire://join link shown in the match menu.
#include <string>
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

    static constexpr int kRewardCoins = 50;
    static constexpr float kRewardCooldown = 5.0f;  // seconds

    bool IsPrivateMulti = false;  // scene: every portal start is an instant-multiplayer start
    int joinedFriend = 0;         // 1 once the invite link has been looked at
    // 1: no midgame ad is due; 0: one is due at the next menu.
    int adShowed = 0;
    // Seconds until the rewarded ad may show again; falls every frame, also below 0.
    float rewardAdCD = 0.0f;

    bool PortalAvailable();
    void ShowAd();
    void ShowRewardedAd();
    void GameplayStart();
    void GameplayStop();
    void HappyTime();
    // Shows the portal's invite button for the session `code` in `region`.
    void OpenInvite(std::string_view code, std::string_view region);
    void HideInvite();
    // The desktop link the invite button offers now; empty while it is hidden.
    const std::string& inviteLink() const { return inviteLink_; }
    // The once-a-run online check has run (a friend's link is being joined by then).
    bool onlineChecked() const { return onlineChecked_; }
    // The portal hears when play starts and stops and whether the invite button shows (the
    // desktop build only; single-player has no invite).
    void Follow(MatchEvents& events);

    void Awake() override;
    void Update() override;

private:
    Portal& portal();
    void Initialised();
    void OnlineCheck();
    void AdLine(const char* kind, const char* outcome);
    void InviteLine(bool shown);

    bool duplicate_ = false;
    bool onlineChecked_ = false;
    std::string inviteLink_;
    MatchEvents* following_ = nullptr;  // handed on if this copy turns out a reload's duplicate
    Connections matchLinks_;
};

}  // namespace hw
