/*
 * Polls the portal wrapper's cooldown every frame instead of waiting for a change notice, so
 * label, button and holder are worked out afresh in each Update.
 */
#include "ads/Coins.h"

#include <string>

#include "ads/CrazyAds.h"
#include "common/Show.h"
#include "frontend/Options.h"
#include "platform/engine/World.h"
#include "platform/ui/Text.h"

namespace hw {

void Coins::Update() {
    if (!found_) {
        options_ = world().FindObjectOfType<Options>(true);
        crazyAds_ = CrazyAds::Instance(world());
        found_ = true;
    }
    if (cooldown) cooldown->text.clear();
    if (options_ && options_->IsPC && crazyAds_) {
        const float cd = crazyAds_->rewardAdCD;
        const bool shown = watchadButton && watchadButton->activeSelf();
        if (cd > 0.0f) {
            // The cast drops the fraction: 4.7 left reads 4s, and the last second reads 0s.
            if (cooldown) cooldown->text = "New ad in: " + std::to_string(static_cast<int>(cd)) + "s";
            if (shown) Show(watchadButton, false);
        } else if (cd < 0.0f && !shown) {
            Show(watchadButton, true);
        }
    }
    bool required = false;
    // One active screen is enough; null entries are skipped, and an empty list hides the holder.
    for (const Widget* w : requiredObjects) required = required || (w && w->activeInHierarchy());
    Show(target, required);
}

}  // namespace hw
