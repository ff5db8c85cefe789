#pragma once
// The build profile other components read (found by type): desktop and web builds set IsPC in the
// scene, phone builds leave it clear. The options screen itself (sensitivity, resolution,
// shadows, crowd, the review request) grows here.
#include "platform/engine/Component.h"

namespace hw {

class Options : public Behaviour {
public:
    bool IsPC = false;
    bool IsIOS = false;
    bool IsBeta = false;
};

}  // namespace hw
