#include "ads/CrazyAds.h"

#include "common/PrefKeys.h"
#include "platform/Services.h"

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
    Services::Of(world()).store().SetInt(keys::Retry, 0);
}

void CrazyAds::Start() {
    if (!duplicate_) adShowed = 1;  // no midgame ad at launch
}

void CrazyAds::OpenInvite(std::string_view code, std::string_view region) {
    Record("OpenInvite " + std::string(code) + " " + std::string(region));
}

}  // namespace hw
