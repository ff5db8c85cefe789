/*
 * Sets up client worlds that run the game itself, alone in SoloGame or as clients of a Harness,
 * and lets tests look into them and move characters. Both ways install the platform before the
 * match scene is built. The finders search the world anew on each call, so their results follow
 * the scene's current state. The movers act on the client's world, then step the harness until the
 * relay's own record agrees.
 */
#include "support/GameRig.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "match/Ball.h"
#include "frontend/Options.h"
#include "frontend/UIGameMenu.h"
#include "match/GameManager.h"
#include "presentation/CrowdSentiment.h"
#include "scene/MatchHud.h"
#include "platform/Services.h"
#include "platform/input/Controls.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/sdk/Sdk.h"
#include "player/Player.h"

namespace hw::test {

namespace {

void InstallPlatform(World& world, const std::string& storePath = ":memory:", const Config& config = {}) {
    ServiceOptions services;
    services.storePath = storePath;
    services.config = config;
    Services::Install(world, std::move(services));
    Sdks::Install(world);
    Controls::Install(world);
    PhysicsSystem::Of(world);
}

LogLevel EchoLevel() {
    // Only the exact value "1" turns the echo on; an unset variable, an empty one or "true" leaves
    // it off.
    const char* echo = std::getenv("HOOPWIRE_TEST_LOG");
    return echo && std::strcmp(echo, "1") == 0 ? LogLevel::Debug : LogLevel::Off;
}

}  // namespace

GameManager* GameManagerIn(World& world) {
    return world.FindObjectOfType<GameManager>(true);
}

// The object has to exist already, because the lookup's result is dereferenced at once; the same
// holds for the three functions below.
MatchHud& HudOf(const GameManager& gm) {
    return *MatchHud::Of(gm.world());
}

Options& OptionsOf(const GameManager& gm) {
    return *gm.world().FindObjectOfType<Options>(true);
}

UIGameMenu& MenuOf(const GameManager& gm) {
    return *gm.world().FindObjectOfType<UIGameMenu>(true);
}

CrowdSentiment& CrowdOf(const GameManager& gm) {
    return *gm.world().FindObjectOfType<CrowdSentiment>(true);
}

Ball* BallIn(World& world) {
    return world.FindObjectOfType<Ball>(true);
}

Player* LocalPlayerIn(World& world) {
    GameManager* gm = GameManagerIn(world);
    // Null covers two cases: the world has no GameManager, or it has one without a local player
    // yet.
    return gm ? gm->localPlayer.get() : nullptr;
}

void MoveCharacterTo(Harness& h, Harness::Client& c, Vec3 at, Vec3 lookAt) {
    Player* p = LocalPlayerIn(*c.world);
    // A failed ASSERT leaves only this function. The calling test runs on unless it checks for
    // fatal failures itself.
    ASSERT_TRUE(p && p->Object());
    p->RPC_Teleport(at, lookAt);
    const NetworkId id = p->Object()->Id();
    // Looks at the relay's latest state, not the client's world, and accepts distances strictly
    // under 1.5. For a target of (4, 0, 0), a recorded (4, 1, 0) counts and (4, 1.5, 0) does not.
    auto seenThere = [&] {
        for (const auto& s : h.Relay().Server().Sessions())
            for (const auto& o : s.objects)
                if (o.id == id && o.hasState && o.latest.layout.position)
                    return glm::length(o.latest.Position() - at) < 1.5f;
        return false;
    };
    ASSERT_TRUE(h.StepUntil(seenThere, 120)) << "the relay never saw the character get there";
}

void StandByTheBall(Harness& h, Harness::Client& c) {
    Ball* ball = BallIn(*c.world);
    ASSERT_TRUE(ball);
    // Within the relay's reach of the ball, outside the character's pick-up radius.
    const Vec3 b = ball->transform().position();
    // Both heights are set to 0, so the character stands on the ground plane and looks level. A
    // ball at (2, 1, 3) puts it at (6, 0, 3), facing (2, 0, 3).
    MoveCharacterTo(h, c, Vec3(b.x + 4.0f, 0.0f, b.z), Vec3(b.x, 0.0f, b.z));
}

Player* CharacterIn(World& world, NetworkId id) {
    for (Player* p : world.FindObjectsOfType<Player>(true))
        if (p->Object() && p->Object()->Id() == id) return p;
    return nullptr;
}

std::vector<std::string> PortalCalls(World& world) {
    const Portal* portal = &Sdks::Of(world).portal();
    if (const auto* standIn = dynamic_cast<const PlaceholderPortal*>(portal))
        return {standIn->calls().begin(), standIn->calls().end()};
    if (const auto* absent = dynamic_cast<const AbsentPortal*>(portal))
        return {absent->calls().begin(), absent->calls().end()};
    // A portal of another type gives an empty list, which looks the same as a portal that was
    // never called.
    return {};
}

std::vector<std::string> EventsIn(World& world, std::string_view ev) {
    std::vector<std::string> out;
    // This is a plain text match, so it relies on lines written without a space after the colon.
    // The closing quote keeps "shot" from also matching "shot_made".
    const std::string key = "\"ev\":\"" + std::string(ev) + "\"";
    for (const std::string& line : Services::Of(world).events().lines())
        if (line.find(key) != std::string::npos) out.push_back(line);
    return out;
}

// ----------------------------------------------------------------------------------- solo
SoloGame::SoloGame(GameOptions options, std::uint64_t seed, const std::string& storePath, const Config& config) {
    WorldConfig wc;
    wc.name = "solo";
    wc.seed = seed;
    wc.echoLevel = EchoLevel();
    world = std::make_unique<World>(wc);
    // Watching starts before anything is installed, so errors logged during setup count too.
    logs_.Watch(world->log(), "solo");
    InstallPlatform(*world, storePath, config);
    runner = &world->AddSystem(std::make_unique<NetworkRunner>(*world, GameSchema()));
    InstallGame(*world, options);
    world->LoadScene();
}

SoloGame::~SoloGame() {
    // The watch points into the world's log, so it is checked while the world still exists. Errors
    // logged during the world's teardown come too late to count.
    logs_.Check();
}

// The bot fields are read here, so a test has to set them before this call. The session gets one
// frame to begin; a task still pending after it counts as failure.
bool SoloGame::Start() {
    if (UIGameMenu* menu = world->FindObjectOfType<UIGameMenu>(true))
        menu->SetBotChoice(BotChoice{allyBots, enemyBots, allyDifficulty, enemyDifficulty});
    StartGameArgs a;
    a.gameMode = GameMode::Single;
    a.sessionName = "4711";
    a.fixedRegion = "eu";
    auto task = runner->StartGame(a);
    Step();
    return task.done() && task.value().ok;
}

void SoloGame::Step(int frames) {
    for (int i = 0; i < frames; ++i) world->Frame(kFrame);
}

Player* SoloGame::SpawnCharacter(Vec3 at, Team team) {
    NetworkObject* o = runner->Spawn("PlayerTemplate", at, math::Identity(), runner->LocalPlayer());
    Player* p = o ? o->GetComponent<Player>() : nullptr;
    // The team is set after Spawn has returned, so code that runs during the spawn does not see it
    // yet.
    if (p) p->TeamID = team;
    return p;
}

// -------------------------------------------------------------------------------- harness
GameOptions NoAutoTeam() {
    GameOptions o;
    o.teamChoiceBlue.reset();
    return o;
}

// AddClient adds the runner before it runs this builder, so only the platform and the scene are
// left to set up. The options and the store path are captured by copy because the world keeps the
// builder after this call returns.
Harness::Client& AddGameClient(Harness& h, std::string name, GameOptions options, LinkSettings link,
                               std::string storePath) {
    return h.AddClient(
        std::move(name),
        [options, storePath](World& w) {
            InstallPlatform(w, storePath);
            BuildGameScene(w, options);
        },
        link);
}

StartGameArgs SharedSession(std::string name) {
    StartGameArgs a;
    a.sessionName = std::move(name);
    a.matchmakingMode = MatchmakingMode::JoinOrCreate;
    a.appVersion = "test";
    a.fixedRegion = "eu";
    return a;
}

}  // namespace hw::test
