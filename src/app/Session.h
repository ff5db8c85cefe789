#pragma once
// A client world as the programs build it: services, controls, physics, the network runner and the
// game; the session start the command line asks for, run through the menu's own start routine;
// and the session events it reports.
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "platform/engine/World.h"
#include "platform/http/HttpBackend.h"
#include "platform/audio/AudioOutput.h"
#include "platform/config/Config.h"
#include "platform/net/NetworkRunner.h"

namespace hw {
class LocalRelay;
class ScriptedInput;
class UIGameMenu;
}  // namespace hw

namespace hw::app {

// The menu's start condition for a --mode name (single, public, code, private).
int StartConditionFor(const std::string& mode);
const char* ModeName(int startCondition);

class ClientSession {
public:
    // Builds the world; `error` is set (and the world left null) when the event log cannot be opened.
    // `window`: the player drives the menu, and the world outlives every session.
    // `http`: what carries the world's web requests (the window's libcurl); none refuses them.
    // `audioDevice`: opens the window's sound device; empty (and with --audio-wav, which records
    // instead) the null output keeps the sound's timing.
    ClientSession(const Options& options, std::string* error, bool window = false,
                  std::unique_ptr<HttpBackend> http = nullptr, AudioDeviceOpener audioDevice = {});
    ~ClientSession();

    World& world() { return *world_; }
    NetworkRunner& runner() { return *runner_; }
    bool ok() const { return world_ != nullptr; }

    // Asks the menu for the session of the command line (a window without --mode stays at the menu).
    void Start();
    // One frame of dt seconds. False once a headless session has ended (or failed to start).
    bool Frame(float dt);
    // Leaves the session now, reporting `left`.
    void Leave();
    int exitCode() const { return exitCode_; }

    // The scene's menu, or nullptr (the scene is being rebuilt).
    UIGameMenu* menu() const;

private:
    void WatchRunner();
    void WatchMenu();
    void ReportLeft(ShutdownReason reason);
    void ReportSessionStarted();
    // The address to connect to for the configured relay `a` (after hosting one here if needed).
    std::string RelayToReach(const RelayAddress& a);

    Options options_;
    bool window_ = false;
    std::unique_ptr<LocalRelay> localRelay_;  // lives as long as this client: others may be on it
    std::unique_ptr<World> world_;
    NetworkRunner* runner_ = nullptr;
    ScriptedInput* script_ = nullptr;  // --input, timed from the session start
    bool startRequested_ = false;
    bool inSession_ = false;   // started and not yet left
    bool attempting_ = false;  // a start asked for and not yet answered
    bool everStarted_ = false;
    bool sessionReported_ = false;  // this session's session_started is written
    bool ended_ = false;
    int exitCode_ = 0;
    int lastCondition_ = 0;
};

}  // namespace hw::app
