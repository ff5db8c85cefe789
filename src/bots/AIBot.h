#pragma once
// Marks a character as a bot: the bot brain that drives it through its input record lives here.
// A character with this component is a bot for every rule that asks (notices, team counts).
#include <string_view>

#include "platform/engine/Component.h"

namespace hw {

class AIBot : public Behaviour {
public:
    // The human character played `name` (single-player): the bot brain reacts to pass moves.
    void PlayerAnimation(std::string_view) {}
    // The human asked for the ball (quick chat "PASS"); the bot brain answers it and clears it.
    void PlayerRequestPass() { passRequested = true; }
    bool passRequested = false;
};

}  // namespace hw
