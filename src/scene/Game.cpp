#include "scene/Game.h"

#include "platform/engine/World.h"
#include "scene/PlayerTemplate.h"

namespace hw {

void BuildGameScene(World& world, const GameOptions& options) {
    if (!world.HasTemplate("PlayerTemplate")) world.RegisterTemplate("PlayerTemplate", BuildPlayerTemplate);
    BuildMatchScene(world, options);
}

void InstallGame(World& world, const GameOptions& options) {
    world.RegisterTemplate("PlayerTemplate", BuildPlayerTemplate);
    world.SetSceneBuilder([options](World& w) { BuildGameScene(w, options); });
}

}  // namespace hw
