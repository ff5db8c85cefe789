#pragma once
// Hides a character from this client's own view (the exit panel hides the local character). It
// keeps the flag; the material swap joins it with the renderer.
#include "platform/engine/Component.h"

namespace hw {

class PlayerVisibility : public Behaviour {
public:
    void SetInvisible(bool invisible) { isInvisible_ = invisible; }
    bool isInvisible() const { return isInvisible_; }

private:
    bool isInvisible_ = false;
};

}  // namespace hw
