#pragma once
// The build profile other components read (found by type): desktop and web builds set IsPC in the
// scene, phone builds leave it clear. It also keeps the HUD's off-screen indicator, which it
// re-centres after a resolution change. The options screen itself (sensitivity, resolution,
// shadows, crowd, the review request) grows here.
#include <optional>

#include "platform/engine/World.h"
#include "platform/kits/OffScreenIndicator.h"

namespace hw {

class Options : public Behaviour {
public:
    bool IsPC = false;
    bool IsIOS = false;
    bool IsBeta = false;
    std::optional<OffScreenIndicator> offscreen;  // made at creation, on the world's screen

    void Awake() override { offscreen.emplace(world().screen()); }
};

}  // namespace hw
