#include "ads/CrazyAds.h"

#include <string>

#include "common/PrefKeys.h"
#include "platform/Services.h"
#include "platform/sdk/Sdks.h"

namespace hw {

CrazyAds* CrazyAds::Instance(World& world) {
    return world.Instance<CrazyAds>();
}

// The first instance lives on across reloads; the copy a reloaded scene builds goes.
void CrazyAds::Awake() {
    if (CrazyAds* existing = Instance(world()); existing && existing != this) {
        duplicate_ = true;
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
