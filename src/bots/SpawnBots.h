#pragma once
// Fills a single-player session with bots when it starts: team-mates on Blue (the human's side)
// and opponents on Red, as many and as able as the menu's drop-downs say. Each is a full
// character with a bot brain, a name, random looks and a spawn point of its side. It also puts a
// brain on the local character when the program asked for the autopilot.
#include <optional>
#include <string>

#include "bots/AIDifficultySettings.h"
#include "common/Signal.h"
#include "common/Team.h"
#include "netdecl/GameDecl.h"
#include "platform/net/Net.h"

namespace hw {

class Dropdown;
class GameManager;
class Player;
struct MatchEvents;

class SpawnBots : public NetworkBehaviour {
    HW_NETWORK_BEHAVIOUR(SpawnBots)
public:
    GameManager* gameManager = nullptr;
    std::string AIBot = "BotTemplate";  // the network template of a bot character
    // The menu's choices: the option text is the number of bots, the index the difficulty.
    Dropdown* allyNumberDropDown = nullptr;
    Dropdown* enemyNumberDropDown = nullptr;
    Dropdown* allyDifficultyDrop = nullptr;
    Dropdown* enemyDifficultyDrop = nullptr;
    std::int32_t GameMode = 0;  // 0: a normal match with bots; anything else spawns none
    std::int32_t botIndex = 0;  // running number of the session's bots, both sides
    // The local character's brain when the autopilot is on: its difficulty, and the records.
    std::optional<int> autopilot;
    AIDifficultySettings easySettings, mediumSettings, hardSettings;

    // One bot on `team`; null when it could not be spawned or `team` is no side.
    Player* SpawnBot(Team team);
    void StartNormal();
    // Attaches the autopilot's brain once the local character exists.
    void Follow(MatchEvents& events);
    // The whole number an option text says; 0 (with a warning) for anything else.
    int CountOf(const Dropdown* drop) const;

    void Spawned() override;

private:
    void AttachAutopilot();
    Connections matchLinks_;
};

static_assert(std::string_view(SpawnBots::kNetTypeName) == decl::kSpawnBots.name);

}  // namespace hw
