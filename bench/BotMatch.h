#pragma once
// One headless single-player bot match of the real game, as the program plays it: two bots and
// the autopilot on Blue against three bots on Red, stepped frame by frame at 60 a second, and the
// figures a balance run wants, read from the match's own event lines.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "frontend/UIGameMenu.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "player/Player.h"
#include "netdecl/GameDecl.h"
#include "platform/Services.h"
#include "platform/input/Controls.h"
#include "platform/net/NetworkRunner.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/sdk/Sdk.h"
#include "scene/Game.h"

namespace hw::bench {

struct MatchFigures {
    bool ended = false;
    int scoreBlue = 0, scoreRed = 0;
    double minutes = 0;  // from the first kick-off to the end (or to the cap), simulated
    int twos = 0, threes = 0, dunks = 0, steals = 0, blocks = 0;
    bool stalled = false;  // three simulated minutes of play without a goal
    double stallFrom = 0;  // where the first such stretch began, simulated seconds
    std::uint64_t seed = 0;
};

class BotMatch {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    // Blue's bots and the autopilot play at `blue`, Red's bots at `red` (0 easy, 1 medium, 2 hard).
    BotMatch(int blue, int red, std::uint64_t seed) {
        WorldConfig wc;
        wc.name = "balance";
        wc.seed = seed;
        wc.echoLevel = LogLevel::Off;
        world = std::make_unique<World>(wc);
        world->screen().drawn = false;  // as the headless program plays it
        Services::Install(*world);
        Sdks::Install(*world);
        Controls::Install(*world);
        PhysicsSystem::Of(*world);
        runner = &world->AddSystem(std::make_unique<NetworkRunner>(*world, GameSchema()));
        GameOptions options;
        options.autopilot = blue;
        InstallGame(*world, options);
        world->LoadScene();
        if (UIGameMenu* menu = world->FindObjectOfType<UIGameMenu>(true))
            menu->SetBotChoice(BotChoice{2, 3, blue, red});
        StartGameArgs a;
        a.gameMode = GameMode::Single;
        a.sessionName = "balance";
        task_ = std::make_unique<Task<StartGameResult>>(runner->StartGame(a));
        Step();
    }

    bool started() const { return task_ && task_->done() && task_->value().ok; }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->Frame(kFrame);
    }
    // The end screen is up: the match's result line has been written.
    bool Ended() const { return Services::Of(*world).events().Count("game_ended") > 0; }
    double Now() const { return world->time().time; }

    // Plays until a side has won or `capMinutes` of simulated time have passed.
    MatchFigures Play(double capMinutes) {
        while (!Ended() && Now() < capMinutes * 60.0) Step(60);
        return Figures(capMinutes);
    }

    MatchFigures Figures(double capMinutes) const {
        MatchFigures f;
        double kickoff = -1, lastGoal = -1;
        double end = capMinutes * 60.0;
        for (const std::string& line : Services::Of(*world).events().lines()) {
            const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded()) continue;
            const std::string ev = j.value("ev", "");
            const double t = j.value("t", 0.0);
            if (ev == "kickoff" && kickoff < 0) kickoff = lastGoal = t;
            if (ev == "goal") {
                ++(j.value("score", 2) >= 3 ? f.threes : f.twos);
                if (lastGoal >= 0 && t - lastGoal > 180.0 && !f.stalled) f.stalled = true, f.stallFrom = lastGoal;
                lastGoal = t;
            }
            if (ev == "steal") ++f.steals;
            if (ev == "block") ++f.blocks;
            if (ev == "anim" && j.value("name", "") == "Shot_Dunk" && !j.value("replay", false)) ++f.dunks;
            if (ev == "game_ended") {
                f.ended = true;
                f.scoreBlue = j.value("scoreBlue", 0);
                f.scoreRed = j.value("scoreRed", 0);
                end = t;
            }
        }
        if (!f.ended) {
            const GameManager* gm = world->FindObjectOfType<GameManager>(true);
            if (gm) f.scoreBlue = gm->ScoreBlue, f.scoreRed = gm->ScoreRed;
        }
        if (lastGoal >= 0 && end - lastGoal > 180.0 && !f.stalled) f.stalled = true, f.stallFrom = lastGoal;
        f.minutes = (end - (kickoff < 0 ? 0.0 : kickoff)) / 60.0;
        return f;
    }

    // The ball now, as a trace line: position, velocity, holder, pass flag.
    std::string BallLine() const {
        const GameManager* gm = world->FindObjectOfType<GameManager>(true);
        const Ball* ball = gm ? gm->currentBall : nullptr;
        nlohmann::json j{{"t", Now()}, {"ev", "ball"}};
        if (ball) {
            const Vec3 p = ball->transform().position(), v = ball->Velocity();
            const Player* holder = ball->curPossesor();
            j["x"] = p.x, j["y"] = p.y, j["z"] = p.z;
            j["vx"] = v.x, j["vy"] = v.y, j["vz"] = v.z;
            j["holder"] = holder ? std::string(holder->Nickname.Get()) : std::string("-");
            j["pass"] = static_cast<bool>(ball->IsPass);
            j["kinematic"] = ball->IsKinematic();
        }
        return j.dump();
    }

    std::unique_ptr<World> world;
    NetworkRunner* runner = nullptr;

private:
    std::unique_ptr<Task<StartGameResult>> task_;
};

}  // namespace hw::bench
