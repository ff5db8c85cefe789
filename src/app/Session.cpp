#include "app/Session.h"

#include "hoopwire/Version.h"
#include "platform/Services.h"
#include "platform/input/Input.h"
#include "platform/net/ITransport.h"
#include "platform/physics/PhysicsScene.h"
#include "scene/Game.h"

namespace hw::app {

namespace {

std::string RegionCode(const std::string& region) {
    return region == "best" ? "" : region;
}

std::string RandomRoomCode(Random& random) {
    return std::to_string(random.Range(1000, 9999));
}

// --team: the side the local character asks for once it exists (online sessions).
GameOptions GameOptionsFor(const Options& options) {
    GameOptions g;
    if (options.team == "none")
        g.teamChoiceBlue.reset();
    else
        g.teamChoiceBlue = options.team != "red";
    return g;
}

}  // namespace

ClientSession::ClientSession(const Options& options, std::string* error) : options_(options) {
    auto world = std::make_unique<World>(WorldConfig{"hoopwire", options.seed});
    std::string eventError;
    auto events = EventLog::Open(options.events, &eventError);
    if (!events) {
        if (error) *error = eventError;
        return;
    }
    ServiceOptions so;
    so.storePath = options.profile;
    so.config = Config::Load(Config::DefaultPath(), world->log());
    Services::Install(*world, std::move(so)).SetEventLog(std::move(events));
    Controls& controls = Controls::Install(*world);
    if (!options.input.empty()) {
        // A script that does not parse stops the run before it starts, naming the line.
        ParsedScript script = LoadScriptFile(options.input);
        if (!script.ok()) {
            if (error) *error = "--input " + options.input + ": " + script.ErrorText();
            return;
        }
        script_ = &controls.AddSource(std::make_unique<ScriptedInput>(std::move(script.events)));
    }
    PhysicsSystem::Of(*world);
    runner_ = &world->AddSystem(std::make_unique<NetworkRunner>(*world, GameSchema()));
    world_ = std::move(world);
    WatchRunner();
    InstallGame(*world_, GameOptionsFor(options_));
    world_->LoadScene();
}

ClientSession::~ClientSession() = default;

// Session events as this client observes them.
void ClientSession::WatchRunner() {
    auto& events = Services::Of(*world_).events();
    World& w = *world_;
    runner_->PlayerJoined.Add([&events, &w](PlayerRef p) {
        events.Make(w.time().time, "player_joined").Add("player", static_cast<std::int64_t>(p.raw)).Emit();
    });
    runner_->PlayerLeft.Add([&events, &w](PlayerRef p) {
        events.Make(w.time().time, "player_left").Add("player", static_cast<std::int64_t>(p.raw)).Emit();
    });
    runner_->MasterChanged.Add([&events, &w](PlayerRef p) {
        events.Make(w.time().time, "master_changed").Add("player", static_cast<std::int64_t>(p.raw)).Emit();
    });
    runner_->ShutdownEvent.Add([this, &events, &w](ShutdownReason reason) {
        if (ended_) return;
        ended_ = true;
        events.Make(w.time().time, "left").Add("reason", ToString(reason)).Emit();
    });
}

StartGameArgs ClientSession::MakeStartArgs() const {
    StartGameArgs a;
    a.appVersion = kVersion;
    a.fixedRegion = RegionCode(options_.region);
    a.playerCount = 8;
    a.matchmakingMode = MatchmakingMode::FillRoom;
    Random& random = world_->random();
    a.sessionNameGenerator = [&random] { return RandomRoomCode(random); };
    a.sessionName = options_.session;
    if (options_.mode == "single") {
        a.gameMode = GameMode::Single;
    } else {
        a.gameMode = GameMode::Shared;
        if (options_.mode == "private") {
            a.isVisible = false;
            if (a.sessionName.empty()) a.sessionName = RandomRoomCode(random);
        }
    }
    return a;
}

void ClientSession::Start() {
    if (options_.mode != "single") {
        const Config& config = Services::Of(*world_).config();
        RelayAddress override;
        const bool hasOverride = Config::ParseHostPort(options_.relay, override);
        runner_->SetTransport([] { return CreateEnetTransport(); },
                              [config, hasOverride, override](std::string_view region) {
                                  const RelayAddress a =
                                      hasOverride ? override : config.RelayFor(std::string(region));
                                  return a.host + ":" + std::to_string(a.port);
                              });
    }
    start_ = runner_->StartGame(MakeStartArgs());
    startPending_ = true;
}

bool ClientSession::Frame(float dt) {
    world_->Frame(dt);
    if (startPending_ && start_.done()) {
        startPending_ = false;
        const StartGameResult r = start_.value();
        if (!r.ok) {
            ended_ = true;
            exitCode_ = 1;
            Services::Of(*world_)
                .events()
                .Make(world_->time().time, "left")
                .Add("reason", ToString(r.reason))
                .Emit();
            world_->log().Error(std::string("could not start the session: ") + ToString(r.reason));
            return false;
        }
        started_ = true;
        if (script_) script_->SetOrigin(world_->time().frameTime);  // script times count from here
        const SessionInfo& info = runner_->GetSessionInfo();
        Services::Of(*world_)
            .events()
            .Make(world_->time().time, "session_started")
            .Add("session", info.name)
            .Add("mode", options_.mode)
            .Add("visible", info.isVisible)
            .Add("region", info.region)
            .Add("player", static_cast<std::int64_t>(runner_->LocalPlayer().raw))
            .Add("master", static_cast<std::int64_t>(runner_->MasterClient().raw))
            .Emit();
    }
    return !ended_;
}

void ClientSession::Leave() {
    if (ended_) return;
    if (runner_->IsRunning() || runner_->IsStarting()) runner_->Shutdown(ShutdownReason::Ok);
    if (!ended_) {
        ended_ = true;
        Services::Of(*world_)
            .events()
            .Make(world_->time().time, "left")
            .Add("reason", ToString(ShutdownReason::Ok))
            .Emit();
    }
}

}  // namespace hw::app
