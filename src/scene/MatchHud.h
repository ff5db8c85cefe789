#pragma once
// The match HUD as widget models in the world's UI model, under a panel named "GameUI": ping,
// connection warning, banner, kick-off text, scores, team selection with its counts, room and
// region labels, invite hint, rematch and exit panels, and the widgets the character drives.
// Building it again (a scene reload) replaces the old panel.
namespace hw {

class GameManager;
class World;

void BuildMatchHud(World& world, GameManager& gameManager);

}  // namespace hw
