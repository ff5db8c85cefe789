#pragma once
// The declarations the relay validates with: the game's network behaviours, templates and scene
// objects, from the same code the game builds them with.
#include <memory>

#include "platform/net/NetSchema.h"

namespace hw {

std::shared_ptr<const NetSchema> RelaySchema();

}  // namespace hw
