#include "ads/CrazyAds.h"

#include <string>

#include "common/PrefKeys.h"
#include "economy/CurrencyManager.h"
#include "frontend/Options.h"
#include "frontend/UIGameMenu.h"
#include "match/MatchEvents.h"
#include "platform/Services.h"
#include "platform/net/NetworkRunner.h"
#include "platform/sdk/Sdk.h"

// Sections: [lifecycle] [online check] [ads] [notices and invite] [event lines]

namespace hw {

CrazyAds* CrazyAds::Instance(World& world) {
    return world.Instance<CrazyAds>();
}

Portal& CrazyAds::portal() {
    return Sdks::Of(world()).portal();
}

bool CrazyAds::PortalAvailable() {
    return portal().available();
}

// ---------------------------------------------------------------------------------[lifecycle]
// The first instance lives on across reloads; the copy a reloaded scene builds goes.
void CrazyAds::Awake() {
    if (CrazyAds* existing = Instance(world()); existing && existing != this) {
        duplicate_ = true;
        if (following_) existing->Follow(*following_);  // the new match speaks to the survivor
        matchLinks_.Clear();
        world().Destroy(&gameObject());
        return;
    }
    world().SetInstance<CrazyAds>(this);
    world().DontDestroyOnLoad(&gameObject());
    Sdks::Install(world());  // now, while no frame runs: a system added mid-frame breaks the loop
    Services::Of(world()).store().SetInt(keys::Retry, 0);
    adShowed = 1;  // no midgame ad at launch; set before the menu's first frame asks
    if (Options::Desktop(world()) && PortalAvailable()) {
        Ref<CrazyAds> self(this);
        portal().Init([self] {
            if (self) self->Initialised();
        });
    }
}

void CrazyAds::Initialised() {
    log().Info("portal SDK initialised");
    Invoke(&CrazyAds::OnlineCheck, 0.1f);
}

void CrazyAds::Update() {
    rewardAdCD -= time().deltaTime;
}

// ------------------------------------------------------------------------------[online check]
// Once a run: a friend's invite link joins that session; otherwise an instant-multiplayer start
// opens a private room. A portal without users (the desktop's) leaves the player's name alone.
void CrazyAds::OnlineCheck() {
    if (onlineChecked_) return;
    onlineChecked_ = true;
    UIGameMenu* menu = world().FindObjectOfType<UIGameMenu>(true);
    if (!menu) {
        log().Warning("online check: no menu in the scene");
        return;
    }
    Ref<UIGameMenu> target(menu);
    portal().GetUser([target](std::optional<PortalUser> user) {
        if (target && user) target->SetName();
    });
    if (joinedFriend == 0) {
        const bool joining = menu->JoinFriendCheck();
        joinedFriend = 1;
        if (joining) return;
    }
    if (portal().IsInstantMultiplayer() || IsPrivateMulti) {
        log().Info("Instant");
        menu->InstantMultiplayer();
    }
}

// ---------------------------------------------------------------------------------------[ads]
// The midgame ad due after a match; an ad that fails stays due for the next menu.
void CrazyAds::ShowAd() {
    log().Info("Show");
    if (adShowed == 1 || !portal().initialised()) return;
    Ref<CrazyAds> self(this);
    PortalAdCallbacks answer;
    answer.finished = [self] {
        if (!self) return;
        self->adShowed = 1;
        self->AdLine("midgame", "finished");
    };
    answer.error = [self](const std::string& why) {
        if (!self) return;
        self->log().Info("midgame ad failed: " + why);
        self->AdLine("midgame", "failed");
    };
    portal().RequestAd(PortalAdType::Midgame, std::move(answer));
}

void CrazyAds::ShowRewardedAd() {
    if (!portal().initialised()) return;
    Ref<CrazyAds> self(this);
    PortalAdCallbacks answer;
    answer.finished = [self] {
        if (!self) return;
        self->rewardAdCD = kRewardCooldown;
        self->AdLine("rewarded", "finished");
        if (CurrencyManager* wallet = CurrencyManager::Instance(self->world()))
            wallet->AddMoneyCode(kRewardCoins);
        else
            self->log().Warning("rewarded ad watched, but no wallet to pay it");
    };
    answer.error = [self](const std::string& why) {
        if (!self) return;
        self->log().Info("rewarded ad failed: " + why);
        self->AdLine("rewarded", "failed");
    };
    portal().RequestAd(PortalAdType::Rewarded, std::move(answer));
}

// ------------------------------------------------------------------------[notices and invite]
void CrazyAds::Follow(MatchEvents& events) {
    following_ = &events;
    matchLinks_.Clear();
    matchLinks_ += events.joined.Connect([this](const SessionInfo& info, bool singlePlayer) {
        if (singlePlayer || !Options::Desktop(world())) return;
        GameplayStart();
        OpenInvite(info.name, info.region);
    });
    matchLinks_ += events.sessionHasRoom.Connect([this](bool room, const SessionInfo& info) {
        if (room)
            OpenInvite(info.name, info.region);
        else
            HideInvite();
    });
    matchLinks_ += events.gameEnded.Connect([this] {
        if (Options::Desktop(world())) GameplayStop();
    });
    matchLinks_ += events.leaving.Connect([this](bool playWasOn) {
        if (playWasOn) GameplayStop();
    });
}

void CrazyAds::GameplayStart() {
    portal().GameplayStart();
}

void CrazyAds::GameplayStop() {
    portal().GameplayStop();
}

void CrazyAds::HappyTime() {
    portal().HappyTime();
}

void CrazyAds::OpenInvite(std::string_view code, std::string_view region) {
    portal().ShowInviteButton(MakeInviteParams(std::string(code), std::string(region)));
    inviteLink_ = MakeInviteLink(code, region);
    InviteLine(true);
}

void CrazyAds::HideInvite() {
    portal().HideInviteButton();
    const bool wasShown = !inviteLink_.empty();
    inviteLink_.clear();
    if (wasShown) InviteLine(false);
}

// -------------------------------------------------------------------------------[event lines]
void CrazyAds::AdLine(const char* kind, const char* outcome) {
    Services::Of(world()).events().Make(time().time, "ad").Add("kind", kind).Add("outcome", outcome).Emit();
}

void CrazyAds::InviteLine(bool shown) {
    Services::Of(world())
        .events()
        .Make(time().time, "invite")
        .Add("shown", shown)
        .Add("link", inviteLink_)
        .Emit();
}

}  // namespace hw
