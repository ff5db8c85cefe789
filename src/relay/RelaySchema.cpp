#include "relay/RelaySchema.h"

namespace hw {

// The game's scene module declares its network types; until it does, the relay knows none, and
// a client's RPCs and spawns are refused as undeclared.
std::shared_ptr<const NetSchema> RelaySchema() {
    return NetSchema::Builder().Build();
}

}  // namespace hw
