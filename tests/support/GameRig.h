#pragma once
// Client worlds of the real game for tests: the match scene on the court, the character template
// and the game's network declarations, alone (single-player) or in the multi-client harness.
#include <memory>
#include <string>

#include "common/Team.h"
#include "platform/config/Config.h"
#include "platform/engine/World.h"
#include "platform/net/NetworkRunner.h"
#include "scene/Game.h"
#include "support/Harness.h"
#include "support/LogWatch.h"

namespace hw {
class Ball;
class CrowdSentiment;
class GameManager;
class MatchHud;
class Options;
class Player;
class UIGameMenu;
}  // namespace hw

namespace hw::test {

inline constexpr float kFrame = 1.0f / 60.0f;

GameManager* GameManagerIn(World& world);
Ball* BallIn(World& world);
// The match HUD, the options, the menu and the crowd of the scene `gm` belongs to.
MatchHud& HudOf(const GameManager& gm);
Options& OptionsOf(const GameManager& gm);
UIGameMenu& MenuOf(const GameManager& gm);
CrowdSentiment& CrowdOf(const GameManager& gm);
// This client's own character (the GameManager's local player), or nullptr.
Player* LocalPlayerIn(World& world);
// The character with this network id on this client, or nullptr.
Player* CharacterIn(World& world, NetworkId id);
// What the game asked of this client's portal, oldest first (the desktop's stand-in).
std::vector<std::string> PortalCalls(World& world);
// The event-log lines of this client named `ev`.
std::vector<std::string> EventsIn(World& world, std::string_view ev);

// A single-player client: world, services, physics, runner and the match scene.
class SoloGame {
public:
    // `storePath`: the persistent store, a file to carry a profile from one run to the next.
    // `config`: what the configuration file would set (the remote sheet's address, say).
    explicit SoloGame(GameOptions options = {}, std::uint64_t seed = 7, const std::string& storePath = ":memory:",
                      const Config& config = {});
    ~SoloGame();

    // The menu's bot choice the session starts with: none unless a test asks for bots.
    int allyBots = 0, enemyBots = 0, allyDifficulty = 1, enemyDifficulty = 1;
    // Starts the single-player session and runs the frame in which it begins.
    bool Start();
    void Step(int frames = 1);
    void StepSeconds(double seconds) { Step(static_cast<int>(seconds * 60.0 + 0.5)); }
    double Now() const { return world->time().time; }

    GameManager& gm() { return *GameManagerIn(*world); }
    Ball& ball() { return *BallIn(*world); }
    Player* local() { return LocalPlayerIn(*world); }
    // A further character on this client (as the bot spawner makes them).
    Player* SpawnCharacter(Vec3 at, Team team);
    // An error line this test provokes on purpose; any other fails the test at the end.
    void ExpectLoggedError(std::string substring) { logs_.Expect(std::move(substring)); }

    std::unique_ptr<World> world;
    NetworkRunner* runner = nullptr;

private:
    LogWatch logs_;
};

// Options of a client that asks for no side by itself, so tests choose when it does.
GameOptions NoAutoTeam();
// Adds a client of the real game to the harness.
Harness::Client& AddGameClient(Harness& h, std::string name, GameOptions options = NoAutoTeam(),
                               LinkSettings link = {}, std::string storePath = ":memory:");
// Teleports this client's character (a teleport of its own) and runs the harness until the relay
// has seen it there.
void MoveCharacterTo(Harness& h, Harness::Client& c, Vec3 at, Vec3 lookAt);
// Brings this client's character near the ball, not touching it, and runs the harness until the
// relay has seen it there: the relay grants the ball only to a character in reach of it.
void StandByTheBall(Harness& h, Harness::Client& c);
// A shared session joined or created by name.
StartGameArgs SharedSession(std::string name);

}  // namespace hw::test
