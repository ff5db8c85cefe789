/*
 * Computes a group's gain by walking up its parents, and refuses a parent that would make that
 * walk endless.
 */
#include "platform/audio/MixerGroup.h"

#include <algorithm>
#include <cmath>

namespace hw {

void MixerGroup::SetVolume(float volume) {
    if (!std::isnan(volume)) volume_ = std::clamp(volume, 0.0f, 1.0f);
}

bool MixerGroup::SetParent(MixerGroup* parent) {
    for (const MixerGroup* g = parent; g; g = g->parent_)
        if (g == this) return false;
    parent_ = parent;
    return true;
}

float MixerGroup::EffectiveGain() const {
    float gain = 1.0f;
    // Volume 0.5 under a parent at 0.8 gives 0.4.
    for (const MixerGroup* g = this; g; g = g->parent_) {
        if (g->muted_) return 0.0f;
        gain *= g->volume_;
    }
    return gain;
}

}  // namespace hw
