#include "app/Session.h"

#include <random>

#include "ads/CrazyAds.h"
#include "app/HttpModule.h"
#include "common/PrefKeys.h"
#include "frontend/UIGameMenu.h"
#include "platform/Services.h"
#include "platform/audio/WavWriter.h"
#include "platform/http/Http.h"
#include "platform/input/Input.h"
#include "platform/net/ITransport.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/sdk/Sdk.h"
#include "platform/ui/Ui.h"
#include "relay/LocalRelay.h"
#include "scene/Game.h"

// Sections: [modes] [the world] [session events] [frames]

namespace hw::app {

// -------------------------------------------------------------------------------------[modes]
int StartConditionFor(const std::string& mode) {
    if (mode == "public") return UIGameMenu::kPublic;
    if (mode == "code") return UIGameMenu::kJoinByCode;
    if (mode == "private") return UIGameMenu::kPrivateRoom;
    return UIGameMenu::kSinglePlayer;
}

const char* ModeName(int startCondition) {
    switch (startCondition) {
        case UIGameMenu::kPublic:
            return "public";
        case UIGameMenu::kJoinByCode:
            return "code";
        case UIGameMenu::kPrivateRoom:
            return "private";
        default:
            return "single";
    }
}

namespace {

std::string RegionCode(const std::string& region) {
    return region == "best" ? "" : region;
}

// The side the local character asks for once it exists (online sessions): headless runs always
// pick one (--team, blue by default); the window leaves it to the team selection unless --team
// was given.
GameOptions GameOptionsFor(const Options& options, const Config& config, bool window) {
    GameOptions g;
    g.desktopBuild = config.isPC;
    // Without --seed every run names its rooms and guests afresh, so two runs never meet in one
    // private room or share a nickname; a screenshot run stays reproducible.
    if (!options.seedGiven && options.frames == 0) {
        std::random_device entropy;
        g.codeSeed = (std::uint64_t(entropy()) << 32 | entropy()) | 1;
    }
    if (!options.style.empty()) g.style = ParseSkillStyle(options.style);
    g.autopilot = options.autopilot;
    if (options.team == "none" || (window && !options.teamGiven))
        g.teamChoiceBlue.reset();
    else
        g.teamChoiceBlue = options.team != "red";
    return g;
}

}  // namespace

// ---------------------------------------------------------------------------------[the world]
ClientSession::ClientSession(const Options& options, std::string* error, bool window,
                             std::unique_ptr<HttpBackend> http, AudioDeviceOpener audioDevice)
    : options_(options), window_(window) {
    auto world = std::make_unique<World>(WorldConfig{"hoopwire", options.seed});
    world->screen().drawn = window;
    std::string eventError;
    auto events = EventLog::Open(options.events, &eventError);
    if (!events) {
        if (error) *error = eventError;
        return;
    }
    ServiceOptions so;
    so.storePath = options.profile;
    if (!options.audioWav.empty()) {
        std::string why;
        auto wav = std::make_shared<std::unique_ptr<WavWriter>>(WavWriter::Open(options.audioWav, 44100, &why));
        if (!*wav) {
            if (error) *error = "--audio-wav: " + why;
            return;
        }
        // The recording is the output: the null mixer writes it with the game's own timing.
        so.audioDevice = [wav](Log&) { return MakeNullAudioOutput(std::move(*wav)); };
    } else {
        so.audioDevice = std::move(audioDevice);
    }
    so.config = Config::Load(Config::DefaultPath(), world->log());
    const Config config = so.config;
    Services::Install(*world, std::move(so)).SetEventLog(std::move(events));
    // Without a window, libcurl comes in only for the one fetch a headless run makes: the sheet
    // of a phone build.
    if (!http && !window && !config.isPC && !config.sheetUrl.empty()) {
        std::string why;
        http = LoadHttpModule(&why);
        if (!http) world->log().Warning("no HTTP backend for the remote sheet: " + why);
    }
    HttpClient::Install(*world, std::move(http));
    SdkOptions sdk;
    sdk.invite = options.join;  // the desktop's "join a friend": read back by the menu's online check
    Sdks::Install(*world, sdk);
    Controls& controls = Controls::Install(*world);
    if (!options.input.empty()) {
        // A script that does not parse stops the run before it starts, naming the line.
        ParsedScript script = LoadScriptFile(options.input);
        if (!script.ok()) {
            if (error) {
                *error = "--input " + options.input + ": " + script.ErrorText();
                while (!error->empty() && error->back() == '\n')
                    error->pop_back();  // the caller ends the line
            }
            return;
        }
        script_ = &controls.AddSource(std::make_unique<ScriptedInput>(std::move(script.events)));
    }
    PhysicsSystem::Of(*world);
    runner_ = &world->AddSystem(std::make_unique<NetworkRunner>(*world, GameSchema()));
    // Online sessions reach the region's relay from the configuration, or --relay.
    RelayAddress override;
    const bool hasOverride = Config::ParseHostPort(options.relay, override);
    runner_->SetTransport([] { return CreateEnetTransport(); },
                          [this, config, hasOverride, override](std::string_view region) {
                              return RelayToReach(hasOverride ? override : config.RelayFor(std::string(region)));
                          });
    world_ = std::move(world);
    WatchRunner();
    InstallGame(*world_, GameOptionsFor(options_, config, window_));
    world_->LoadScene();
}

ClientSession::~ClientSession() {
    world_.reset();  // our clients leave before the relay they may be on stops
}

// A relay address on this machine where no relay listens is served by this process: a new player
// gets a session at once instead of a connection that times out, and others join it by code.
std::string ClientSession::RelayToReach(const RelayAddress& a) {
    const std::string configured = a.host + ":" + std::to_string(a.port);
    if (localRelay_ && localRelay_->Port() == a.port) return localRelay_->ClientAddress();
    if (!IsThisMachine(a.host)) return configured;
    const bool localNetwork = Services::Of(*world_).store().GetInt(keys::RelayOnNetwork, 0) == 1;
    std::string why;
    auto relay = LocalRelay::Start(GameSchema(), static_cast<std::uint16_t>(a.port), localNetwork, &why);
    if (!relay) {
        // Held: a relay (or something else) is there, and the connection finds out which.
        world_->log().Debug("relay " + configured + " is taken (" + why + "); connecting to it");
        return configured;
    }
    localRelay_ = std::move(relay);
    world_->log().Info("no relay at " + configured + "; hosting one in this game on " +
                       (localNetwork ? "every interface" : "the loopback") + ", port " + std::to_string(a.port));
    Services::Of(*world_)
        .events()
        .Make(world_->time().time, "relay_hosted")
        .Add("port", static_cast<std::int64_t>(a.port))
        .Add("localNetwork", localNetwork)
        .Emit();
    return localRelay_->ClientAddress();
}

UIGameMenu* ClientSession::menu() const {
    return world_->FindObjectOfType<UIGameMenu>(true);
}

void ClientSession::Start() {
    if (options_.join) {
        // The portal's online check joins the link's session by itself; a headless run waits for it.
        startRequested_ = !window_;
        return;
    }
    if (window_ && !options_.modeGiven) return;
    UIGameMenu* m = menu();
    if (!m) return;
    m->SetBotChoice(
        BotChoice{options_.allyBots, options_.enemyBots, options_.allyDifficulty, options_.enemyDifficulty});
    UIGameMenu::HostStart request;
    request.startCondition = StartConditionFor(options_.mode);
    request.session = options_.session;
    if (!window_ || options_.regionGiven) request.region = RegionCode(options_.region);
    m->RequestStart(std::move(request));
    startRequested_ = true;
}

// ---------------------------------------------------------------------------[session events]
void ClientSession::WatchRunner() {
    auto& events = Services::Of(*world_).events();
    World& w = *world_;
    runner_->PlayerJoined.Add([this, &events, &w](PlayerRef p) {
        // The runner announces the players once the session is live: its own line comes first.
        ReportSessionStarted();
        events.Make(w.time().time, "player_joined").Add("player", static_cast<std::int64_t>(p.raw)).Emit();
    });
    runner_->PlayerLeft.Add([&events, &w](PlayerRef p) {
        events.Make(w.time().time, "player_left").Add("player", static_cast<std::int64_t>(p.raw)).Emit();
    });
    runner_->MasterChanged.Add([&events, &w](PlayerRef p) {
        events.Make(w.time().time, "master_changed").Add("player", static_cast<std::int64_t>(p.raw)).Emit();
    });
    runner_->ShutdownEvent.Add([this](ShutdownReason reason) {
        // A start the menu gave up on is a timeout, whatever the runner was told.
        const UIGameMenu* m = menu();
        ReportLeft(attempting_ && m && m->startTimedOut() ? ShutdownReason::ConnectionTimeout : reason);
    });
}

// One `left` per session or failed attempt. A headless run ends there; a window goes on at the menu.
void ClientSession::ReportLeft(ShutdownReason reason) {
    if (!attempting_ && !inSession_) return;
    attempting_ = false;
    inSession_ = false;
    sessionReported_ = false;
    Services::Of(*world_).events().Make(world_->time().time, "left").Add("reason", ToString(reason)).Emit();
    if (window_) return;
    ended_ = true;
    if (!everStarted_ || reason != ShutdownReason::Ok) exitCode_ = 1;  // a lost session is no success
}

// The menu's start routine runs the attempt; this reports what came of it.
void ClientSession::WatchMenu() {
    UIGameMenu* m = menu();
    if (!attempting_) {
        if (!m || !m->starting()) return;
        attempting_ = true;
        lastCondition_ = m->startCondition();
    }
    if (!m) return;  // the scene is being rebuilt
    if (!m->lastStartResult()) {
        // The menu that ran the attempt is gone (a reload) and the new one is idle: it ended.
        if (!m->starting() && !runner_->IsStarting() && !runner_->IsRunning())
            ReportLeft(ShutdownReason::ConnectionTimeout);
        return;
    }
    const StartGameResult r = *m->lastStartResult();
    if (!r.ok) {
        world_->log().Error(std::string("could not start the session: ") + ToString(r.reason));
        ReportLeft(r.reason);
        return;
    }
    attempting_ = false;
    inSession_ = true;
    everStarted_ = true;
    if (script_) script_->SetOrigin(world_->time().frameTime);  // script times count from here
    ReportSessionStarted();
}

// Once a session: its name, the way in, visibility, region, this client's player and the master.
void ClientSession::ReportSessionStarted() {
    if (sessionReported_ || !runner_->IsRunning()) return;
    sessionReported_ = true;
    const UIGameMenu* m = menu();
    const int condition = m ? m->startCondition() : lastCondition_;
    const SessionInfo& info = runner_->GetSessionInfo();
    Services::Of(*world_)
        .events()
        .Make(world_->time().time, "session_started")
        .Add("session", info.name)
        .Add("mode", ModeName(condition))
        .Add("visible", info.isVisible)
        .Add("region", info.region)
        .Add("player", static_cast<std::int64_t>(runner_->LocalPlayer().raw))
        .Add("master", static_cast<std::int64_t>(runner_->MasterClient().raw))
        .Emit();
}

// ------------------------------------------------------------------------------------[frames]
bool ClientSession::Frame(float dt) {
    world_->Frame(dt);
    // A scripted tap lands on the UI as a click would (the editor's buttons, the menu's).
    if (script_) {
        const Screen& s = world_->screen();
        const Vec2 size(static_cast<float>(s.width), static_cast<float>(s.height));
        for (const Vec2 tap : script_->TakeTaps())
            Services::Of(*world_).ui().ClickAt(Vec2(tap.x, size.y - tap.y), size);
    }
    WatchMenu();
    if (!window_ && startRequested_ && !attempting_ && !inSession_ && !everStarted_ && !ended_) {
        // A headless start that never got going (no menu took it) ends the run.
        const CrazyAds* portal = CrazyAds::Instance(*world_);
        const bool linkPending = options_.join && portal && !portal->onlineChecked();
        if (!linkPending && (!menu() || (!menu()->starting() && !menu()->startScheduled()))) {
            if (world_->time().frameCount > 2) {
                ended_ = true;
                exitCode_ = 1;
            }
        }
    }
    return !ended_;
}

void ClientSession::Leave() {
    if (ended_) return;
    if (runner_->IsRunning() || runner_->IsStarting()) runner_->Shutdown(ShutdownReason::Ok);
    ReportLeft(ShutdownReason::Ok);
    if (!ended_ && !window_) {
        ended_ = true;
        Services::Of(*world_)
            .events()
            .Make(world_->time().time, "left")
            .Add("reason", ToString(ShutdownReason::Ok))
            .Emit();
    }
}

}  // namespace hw::app
