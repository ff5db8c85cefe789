#include "scene/MatchScene.h"

#include <cmath>
#include <vector>

#include "ads/AdScreens.h"
#include "ads/CrazyAds.h"
#include "ads/YodoAds.h"
#include "bots/AIBot.h"
#include "bots/SpawnBots.h"
#include "frontend/MenuScreens.h"
#include "frontend/Options.h"
#include "frontend/UIGameMenu.h"
#include "match/AuthorityHandler.h"
#include "match/Ball.h"
#include "match/GKBox.h"
#include "match/GameManager.h"
#include "match/PredictorAdjust.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/render/SceneCamera.h"
#include "player/CameraShake.h"
#include "presentation/AdaptiveMusicManager.h"
#include "presentation/AudioListener.h"
#include "presentation/AudioManager.h"
#include "presentation/BallGFX.h"
#include "presentation/MusicBank.h"
#include "presentation/SoundBank.h"
#include "presentation/SoundManager.h"
#include "presentation/CrowdSentiment.h"
#include "economy/CurrencyManager.h"
#include "economy/UIUnlockPrompt.h"
#include "frontend/ProfileScreen.h"
#include "frontend/ShopScreens.h"
#include "profile/GachaSystem.h"
#include "profile/CustomizationManager.h"
#include "scene/BlobShadow.h"
#include "scene/BotTemplate.h"
#include "scene/PlayerTemplate.h"
#include "scene/ProfilePreview.h"
#include "scene/ProfileShop.h"
#include "scene/ClipTable.h"
#include "scene/HudAnimators.h"
#include "scene/MatchHud.h"
#include "scene/MatchLog.h"
#include "scene/models/CharacterModel.h"

// Sections: [sounds] [helpers] [ball] [match object] [the scene]

namespace hw {

namespace {

// -----------------------------------------------------------------------------------[sounds]
// The scene's named sounds, on the manager the match plays them through.
void FillSounds(AudioManager& audio, const SoundBank& bank) {
    audio.Add(Sound{"Whistle", bank.whistle});
    Sound goal{"Goal", bank.goal};
    goal.volume = 0.9f;
    audio.Add(goal);
    Sound cheer{"Cheer", bank.cheer};
    cheer.volume = 0.85f;
    audio.Add(cheer);
}

// Each net rustles when the ball drops through it.
// Blue scores in Red's hoop.
void NetSounds(World& w, const CourtLinks& court, GameManager& gm, const SoundBank& bank) {
    for (bool blue : {false, true}) {
        GameObject* hoop = blue ? court.blueHoop : court.redHoop;
        GameObject* o = w.CreateObject(blue ? "BlueNetSound" : "RedNetSound", hoop);
        o->transform().SetPosition(hoop->transform().position());
        auto* net = o->AddComponent<SoundManager>();
        net->clips = bank.swishes;
        net->sceneBindings += gm.events.goalScored.Connect([net, blue](bool blueScored, int) {
            if (blueScored != blue) net->PlaySound();
        });
    }
}

// The match music: every composed track, its three versions in step.
void FillMusic(AdaptiveMusicManager& music, bool audible) {
    for (const MusicTrack& t : MusicTracks(audible)) {
        music.calmClips.push_back(t.calm);
        music.mediumClips.push_back(t.medium);
        music.intenseClips.push_back(t.intense);
    }
}

// ----------------------------------------------------------------------------------[helpers]
template <class T>
T* Helper(World& w, const char* name) {
    return w.CreateObject(name)->AddComponent<T>();
}

std::vector<GameObject*> Points(const std::array<GameObject*, 3>& spawns) {
    return {spawns.begin(), spawns.end()};
}

// -------------------------------------------------------------------------------------[ball]
// Court values: radius 0.15, mass 0.6, lively on floor and rim; ground drag 1.5; curve 1 falls
// from 1 to 0 over 1.5 s.
Ball* BuildBall(World& w) {
    GameObject* o = w.CreateObject("Ball");
    o->transform().SetPosition(Vec3(0.0f, 1.0f, 0.0f));
    o->SetLayer(static_cast<int>(Layer::Ball));
    o->AddComponent<NetworkObject>()->SetSceneId(kBallId);
    BodyDesc body;
    body.collider.shape = Shape::Sphere(Ball::kRadius);
    body.collider.layer = Layer::Ball;
    body.collider.material = Material{0.5f, 0.8f};
    body.mass = 0.6f;
    body.interpolate = true;
    o->AddComponent<Rigidbody>(body);
    auto* sync = o->AddComponent<NetworkTransform>();
    sync->rotation = RotationSync::Full;
    sync->syncVelocity = true;
    auto* ball = o->AddComponent<Ball>();
    ball->drag = 1.5f;
    // The step's own velocity: a bounce turns it past angleThreshold in the step it happens.
    ball->smoothingFactor = 1.0f;
    ball->animCurves = {Curve(), Curve::Linear(0.0f, 1.0f, 1.5f, 0.0f)};
    ball->bounceSound = Sounds(Services::Of(w).audio().hasDevice()).ballBounce;
    ball->authorityHandler = o->AddComponent<AuthorityHandler>();
    // The visual: what the characters' ball-nearby test looks for.
    GameObject* gfx = w.CreateObject("BallGFX", o);
    gfx->SetLayer(static_cast<int>(Layer::BallPredict));
    ColliderDesc predict;
    predict.shape = Shape::Sphere(0.15f);
    predict.layer = Layer::BallPredict;
    predict.isTrigger = true;
    gfx->AddComponent<Collider>(predict);
    gfx->AddComponent<BallGFX>()->ball = ball;
    AddBlobShadow(w, nullptr, o, 0.22f)->SetName("BallShadow");
    return ball;
}

PredictorAdjust* Attractor(World& w, GameObject* hoop, const char* name, Ball* ball) {
    GameObject* o = w.CreateObject(name, hoop);
    o->transform().SetPosition(hoop->transform().position());
    auto* a = o->AddComponent<PredictorAdjust>();
    a->attractor = true;
    a->rb = ball->GetComponent<Rigidbody>();
    return a;
}

// -----------------------------------------------------------------------------[match object]
void LinkCourt(GameManager& gm, const CourtLinks& c) {
    gm.startingSpawn = c.startingSpawn;
    gm.team1Spawns = Points(c.team1Spawns);
    gm.team2Spawns = Points(c.team2Spawns);
    gm.team1BlueBallSpawn = c.team1BlueBallSpawn;
    gm.team2RedBallSpawn = c.team2RedBallSpawn;
    gm.GameEndSpawns = c.GameEndSpawns;
    gm.GameEndCamPos = c.GameEndCamPos;
    gm.inGoalRed = c.inGoalRed;
    gm.inGoalBlue = c.inGoalBlue;
    gm.inGoalRedHelper = c.inGoalRedHelper;
    gm.inGoalBlueHelper = c.inGoalBlueHelper;
}

// One goal watcher per hoop; Red's hoop (inGoalRed) is the one Blue scores in.
void WatchGoals(GameManager& gm, const CourtLinks& c) {
    for (bool blue : {false, true}) {
        auto* box = (blue ? c.blueHoop : c.redHoop)->AddComponent<GKBox>();
        box->gameManager = &gm;
        box->inGoal = blue ? c.inGoalBlue : c.inGoalRed;
        box->isBlue = blue;
    }
}

struct SceneHelpers {
    Options* options = nullptr;
    UIGameMenu* menu = nullptr;
    CustomizationManager* profile = nullptr;
    CurrencyManager* wallet = nullptr;
};

GameManager* BuildGameManager(World& w, const GameOptions& options) {
    GameObject* o = w.CreateObject("GameManager");
    o->AddComponent<NetworkObject>()->SetSceneId(kGameManagerId);
    auto* gm = o->AddComponent<GameManager>();
    gm->SpawnRadius = 3.0f;
    gm->playersToStart = 1;  // one value for single-player and online: menu and match share the scene
    gm->finalWinScore = 15;
    gm->autoSelectBlue = options.teamChoiceBlue;
    return gm;
}

// The crowd, then the sound: a cheer stands the crowd up as its sound starts.
SceneHelpers LinkHelpers(World& w, GameManager& gm, const GameOptions& options) {
    SceneHelpers h;
    h.options = Helper<Options>(w, "Options");
    h.options->IsPC = options.desktopBuild;
    gm.isDesktop = [opts = Ref<Options>(h.options)] { return opts && opts->IsPC; };
    auto* audio = Helper<AudioManager>(w, "AudioManager");
    // The wallet, read back from the store at every reload; then the profile the user's
    // character takes its looks from, in the drawn model's skin tones, with its preview.
    h.wallet = Helper<CurrencyManager>(w, "CurrencyManager");
    auto* profile = Helper<CustomizationManager>(w, "CustomizationManager");
    profile->curSkinColors = render::CharacterModel::SkinColors();
    profile->celebrationNames = CelebrationNames();
    profile->prices.assign(kHairStyles, 0);
    BuildProfilePreview(w, *profile);
    h.profile = profile;
    const bool audible = Services::Of(w).audio().hasDevice();
    FillSounds(*audio, Sounds(audible));
    auto* music = Helper<AdaptiveMusicManager>(w, "AdaptiveMusic");
    music->volume = 0.4f;  // under the effects: the whistle and the crowd carry over it
    FillMusic(*music, audible);
    gm.spectators = w.CreateObject("Spectators");
    auto* sentiment = Helper<CrowdSentiment>(w, "CrowdController");
    sentiment->spectators = gm.spectators;
    sentiment->Follow(gm.events);
    audio->Follow(gm.events);
    h.menu = w.CreateObject("Menu")->AddComponent<UIGameMenu>(options.codeSeed);
    Helper<CrazyAds>(w, "CrazyAds")->Follow(gm.events);
    Helper<MatchLog>(w, "MatchLog")->Follow(gm.events);
    Helper<YodoAds>(w, "YodoAds");
    // The camera the characters find: behind the court centre, on a holder that shakes.
    GameObject* holder = w.CreateObject("CamHolder");
    holder->transform().SetPosition(Vec3(0.0f, 8.0f, -22.0f));
    GameObject* cam = w.CreateObject("MainCamera", holder);
    cam->AddComponent<CameraShake>();
    cam->AddComponent<SceneCamera>()->fieldOfView = 55.0f;
    cam->AddComponent<AudioListener>();
    return h;
}

// The style roll and the locked celebrations and glasses, after the profile screen they sit on.
void BuildProfileShop(World& w, const CustomizationManager& profile) {
    auto* gacha = Helper<GachaSystem>(w, "GachaSystem");
    FillStyleRoll(*gacha);
    BuildStyleRollPage(w, *gacha);
    BuildUnlockDialog(w, *Helper<UIUnlockPrompt>(w, "UnlockPrompt"));
    SellProfileItems(w, profile);
}

// Above the lobby balcony: bots appear on it at twice this height, like humans, before they are
// sent to their side's spawn points.
SpawnBots* BuildSpawnBots(World& w, GameManager& gm, const UIGameMenu& menu, const GameOptions& options) {
    GameObject* o = w.CreateObject("SpawnBots");
    o->transform().SetPosition(Vec3(0.0f, 3.0f, 24.0f));
    o->AddComponent<NetworkObject>()->SetSceneId(kSpawnBotsId);
    auto* spawner = o->AddComponent<SpawnBots>();
    spawner->gameManager = &gm;
    spawner->allyNumberDropDown = menu.allyNumberDropDown;
    spawner->enemyNumberDropDown = menu.enemyNumberDropDown;
    spawner->allyDifficultyDrop = menu.allyDifficultyDrop;
    spawner->enemyDifficultyDrop = menu.enemyDifficultyDrop;
    spawner->autopilot = options.autopilot;
    spawner->easySettings = BotDifficulty(0);
    spawner->mediumSettings = BotDifficulty(1);
    spawner->hardSettings = BotDifficulty(2);
    return spawner;
}

}  // namespace

// -------------------------------------------------------------------------------[the scene]
MatchScene BuildMatchScene(World& world, const GameOptions& options) {
    MatchScene scene;
    world.BeginBuild();
    scene.court = BuildCourt(world);
    scene.gameManager = BuildGameManager(world, options);
    scene.ball = BuildBall(world);
    GameManager& gm = *scene.gameManager;
    LinkCourt(gm, scene.court);
    WatchGoals(gm, scene.court);
    NetSounds(world, scene.court, gm, Sounds(Services::Of(world).audio().hasDevice()));
    gm.currentBall = scene.ball;
    gm.bluePredict = Attractor(world, scene.court.blueHoop, "bluePredict", scene.ball);
    gm.redPredict = Attractor(world, scene.court.redHoop, "redPredict", scene.ball);
    const SceneHelpers helpers = LinkHelpers(world, gm, options);
    BuildMatchHud(world, gm);
    BuildMenuScreens(world, *helpers.menu, *helpers.options);
    BuildProfileScreen(world, *helpers.profile, *helpers.wallet);
    BuildProfileShop(world, *helpers.profile);
    BuildAdScreens(world, *helpers.menu);
    scene.spawnBots = BuildSpawnBots(world, gm, *helpers.menu, options);
    world.EndBuild();
    helpers.menu->Follow(gm.events);
    scene.spawnBots->Follow(gm.events);
    helpers.profile->Follow(gm.events);
    return scene;
}

}  // namespace hw
