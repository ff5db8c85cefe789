#pragma once
// The colour every ping icon shows for a round trip: the local one on the HUD and the one over
// each remote character.
#include "platform/ui/Color.h"

namespace hw {

// Green below 70 ms, yellow up to 150, red above 150, black above 250.
inline Color PingColour(double ms) {
    if (ms > 250.0) return Color(0.0f, 0.0f, 0.0f, 1.0f);
    if (ms > 150.0) return Color(1.0f, 0.0f, 0.0f, 1.0f);
    if (ms < 70.0) return Color(0.0f, 1.0f, 0.0f, 1.0f);
    return Color(1.0f, 0.92156863f, 0.015686275f, 1.0f);
}

}  // namespace hw
