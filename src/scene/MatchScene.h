#pragma once
// The match scene on top of the court: the GameManager and the Ball (scene network objects with
// fixed ids), the hoop attractors, the camera, the HUD widget models, and the scene-wide helpers
// (options, sound table, crowd, menu, ad wrappers, the event log's match lines), all linked as the
// match reads them.
#include <optional>

#include "netdecl/GameDecl.h"
#include "scene/Court.h"
#include "skills/SkillStyle.h"

namespace hw {

class Ball;
class GameManager;
class SpawnBots;

// kGameManagerId and kBallId come from netdecl/GameDecl.h.

// What a program chooses about the scene it builds.
struct GameOptions {
    // The side an online client asks for as soon as its character exists; empty: none (the
    // team-selection screen decides).
    std::optional<bool> teamChoiceBlue = true;
    bool desktopBuild = true;  // Options.IsPC
    // Seeds the menu's room codes and default nicknames; 0: taken from the world's seed, so they
    // repeat with it.
    std::uint64_t codeSeed = 0;
    // The style the local characters play in place of the stored one (a bot keeps its own).
    std::optional<SkillStyle> style;
    // A bot brain of this difficulty (0 easy, 1 medium, 2 hard) drives the local character.
    std::optional<int> autopilot;
};

struct MatchScene {
    CourtLinks court;
    GameManager* gameManager = nullptr;
    Ball* ball = nullptr;
    SpawnBots* spawnBots = nullptr;
};

MatchScene BuildMatchScene(World& world, const GameOptions& options = {});

}  // namespace hw
