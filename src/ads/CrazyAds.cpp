#include "ads/CrazyAds.h"

#include <string>

#include "common/PrefKeys.h"
#include "frontend/Options.h"
#include "match/MatchEvents.h"
#include "platform/Services.h"
#include "platform/net/NetworkRunner.h"
#include "platform/sdk/Sdks.h"

namespace hw {

CrazyAds* CrazyAds::Instance(World& world) {
    return world.Instance<CrazyAds>();
}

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
}

void CrazyAds::Start() {
    if (!duplicate_) adShowed = 1;  // no midgame ad at launch
}

Portal& CrazyAds::portal() {
    return Sdks::Of(world()).portal();
}

bool CrazyAds::PortalAvailable() {
    return portal().available();
}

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

void CrazyAds::OpenInvite(std::string_view code, std::string_view region) {
    portal().ShowInviteButton(MakeInviteParams(std::string(code), std::string(region)));
}

void CrazyAds::HideInvite() {
    portal().HideInviteButton();
}

}  // namespace hw
