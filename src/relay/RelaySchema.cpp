#include "relay/RelaySchema.h"

#include "scene/Game.h"

namespace hw {

// The very declarations the game builds, so a client cannot lie about an RPC's rules.
std::shared_ptr<const NetSchema> RelaySchema() { return GameSchema(); }

}  // namespace hw
