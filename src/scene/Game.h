#pragma once
// What the programs need of the game: the network declarations the relay shares, and the
// installation of templates and the scene builder into a client's world.
#include <memory>

#include "platform/net/NetSchema.h"
#include "scene/MatchScene.h"

namespace hw {

class World;

// Every network behaviour type, template and scene object of the game.
std::shared_ptr<const NetSchema> GameSchema();

// Registers the game's templates ("PlayerTemplate") and sets the world's scene builder.
void InstallGame(World& world, const GameOptions& options = {});

// Registers the templates and builds the scene now (what the installed builder runs; tests and
// the harness call it directly).
void BuildGameScene(World& world, const GameOptions& options = {});

}  // namespace hw
