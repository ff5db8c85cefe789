#include "ads/YodoAds.h"

#include "platform/engine/World.h"

namespace hw {

YodoAds* YodoAds::Instance(World& world) {
    return world.Instance<YodoAds>();
}

void YodoAds::Awake() {
    if (YodoAds* existing = Instance(world()); existing && existing != this) {
        duplicate_ = true;
        world().Destroy(&gameObject());
        return;
    }
    world().SetInstance<YodoAds>(this);
    world().DontDestroyOnLoad(&gameObject());
}

void YodoAds::Start() {
    if (!duplicate_) adShowed = 0;
}

}  // namespace hw
