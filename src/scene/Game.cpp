#include "scene/Game.h"

#include <stdexcept>

#include "match/AuthorityHandler.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/engine/World.h"
#include "player/Player.h"
#include "scene/PlayerTemplate.h"

namespace hw {

std::shared_ptr<const NetSchema> GameSchema() {
    std::string error;
    auto schema = NetSchema::Builder()
                      .Behaviour<GameManager>()
                      .Behaviour<Ball>()
                      .Behaviour<AuthorityHandler>()
                      .Behaviour<Player>()
                      .SceneObject(kGameManagerId, "GameManager", {"GameManager"}, /*masterObject=*/true)
                      .SceneObject(kBallId, "Ball", {"Ball", "AuthorityHandler"})
                      .Template("PlayerTemplate", {"Player"}, kCharacterMaxSpeed)
                      .Build(&error);
    if (!schema) throw std::logic_error("game schema: " + error);
    return schema;
}

void BuildGameScene(World& world, const GameOptions& options) {
    if (!world.HasTemplate("PlayerTemplate")) world.RegisterTemplate("PlayerTemplate", BuildPlayerTemplate);
    BuildMatchScene(world, options);
}

void InstallGame(World& world, const GameOptions& options) {
    world.RegisterTemplate("PlayerTemplate", BuildPlayerTemplate);
    world.SetSceneBuilder([options](World& w) { BuildGameScene(w, options); });
}

}  // namespace hw
