#include "scene/Game.h"

#include <stdexcept>

#include "platform/engine/World.h"
#include "scene/Court.h"

namespace hw {

std::shared_ptr<const NetSchema> GameSchema() {
    std::string error;
    auto schema = NetSchema::Builder().Build(&error);
    if (!schema) throw std::logic_error("game schema: " + error);
    return schema;
}

void InstallGame(World& world) {
    world.SetSceneBuilder([](World& w) { BuildCourt(w); });
}

}  // namespace hw
