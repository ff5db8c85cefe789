#pragma once
// A client world as the programs build it: services, controls, physics, the network runner and the
// game, plus the session start the command line asks for and the session events it reports.
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "platform/engine/World.h"
#include "platform/net/NetworkRunner.h"

namespace hw {
class ScriptedInput;
}

namespace hw::app {

class ClientSession {
public:
    // Builds the world; `error` is set (and the world left null) when the event log cannot be opened.
    ClientSession(const Options& options, std::string* error);
    ~ClientSession();

    World& world() { return *world_; }
    NetworkRunner& runner() { return *runner_; }
    bool ok() const { return world_ != nullptr; }

    // Asks the runner for the session of the command line.
    void Start();
    // One frame of dt seconds. False once the session has ended (or failed to start).
    bool Frame(float dt);
    // Leaves the session now, reporting `left`.
    void Leave();
    int exitCode() const { return exitCode_; }

private:
    StartGameArgs MakeStartArgs() const;
    void WatchRunner();

    Options options_;
    std::unique_ptr<World> world_;
    NetworkRunner* runner_ = nullptr;
    ScriptedInput* script_ = nullptr;  // --input, timed from the session start
    Task<StartGameResult> start_;
    bool startPending_ = false;
    bool started_ = false;
    bool ended_ = false;
    int exitCode_ = 0;
};

}  // namespace hw::app
