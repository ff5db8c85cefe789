#pragma once
// Marks a character as a bot: the bot brain that drives it through its input record lives here.
// A character with this component is a bot for every rule that asks (notices, team counts).
#include "platform/engine/Component.h"

namespace hw {

class AIBot : public Behaviour {};

}  // namespace hw
