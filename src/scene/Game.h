#pragma once
// What the programs need of the game: the network declarations the relay shares (GameSchema,
// from netdecl), and the installation of templates and the scene builder into a client's world.
#include "netdecl/GameDecl.h"
#include "scene/MatchScene.h"

namespace hw {

class World;

// Registers the game's templates ("PlayerTemplate", "PhantomSmoke", "ZoneMarker") and sets the world's scene builder.
void InstallGame(World& world, const GameOptions& options = {});

// Registers the templates and builds the scene now (what the installed builder runs; tests and
// the harness call it directly).
void BuildGameScene(World& world, const GameOptions& options = {});

}  // namespace hw
