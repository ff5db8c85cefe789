#include "scene/MatchHud.h"

#include <fmt/format.h>
#include <string>

#include "common/Team.h"
#include "ads/CrazyAds.h"
#include "common/PingColour.h"
#include "common/Show.h"
#include "frontend/MenuScreens.h"
#include "frontend/Options.h"
#include "frontend/UIGameMenu.h"
#include "match/GameManager.h"
#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/input/Controls.h"
#include "player/Player.h"
#include "presentation/PlayerVisibility.h"
#include "scene/HudAnimators.h"

namespace hw {

namespace {

// Screen bands of the 1280 x 720 layout: the top bar (ping, score board, room), the match's own
// words below the board (kick-off, banner, keeper lock), the aim in the middle, and the
// character's gauges in the bottom corners, clear of the character and the hoop ahead.
const Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Color kPlate{0.04f, 0.05f, 0.09f, 0.62f};
const Color kWarning{1.0f, 0.82f, 0.35f, 1.0f};
const Color kAim{1.0f, 1.0f, 1.0f, 0.9f};
const Color kBallMark{1.0f, 0.72f, 0.2f, 0.95f};
const Color kChargeFill{0.96f, 0.55f, 0.16f, 1.0f};
const Color kStaminaFull{0.0f, 1.0f, 1.0f, 1.0f};
constexpr float kMargin = 18.0f;
constexpr glm::vec2 kDefencePlate{340.0f, 72.0f};
constexpr glm::vec2 kAttackPlate{340.0f, 44.0f};
constexpr glm::vec2 kGauge{306.0f, 14.0f};
constexpr glm::vec2 kWinnerBanner{460.0f, 96.0f};
constexpr int kKickOffSize = 56;
constexpr int kWinnerSize = 64;

Text& Label(UiModel& ui, Widget* parent, std::string name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
            int fontSize, TextAnchor align = TextAnchor::MiddleCenter) {
    Text& t = ui.Create<Text>(std::move(name), parent);
    t.rect = RectTransform::At(anchor, pos, size);
    t.fontSize = fontSize;
    t.alignment = align;
    t.color = kWhite;
    t.raycastTarget = false;
    return t;
}

// A picture that only decorates: clicks and touches go through it to the game.
Image& Picture(UiModel& ui, Widget* parent, std::string name, RectTransform rect, Color color,
               std::string sprite = "rounded") {
    Image& i = ui.Create<Image>(std::move(name), parent);
    i.rect = rect;
    i.color = color;
    i.sprite = std::move(sprite);
    i.raycastTarget = false;
    return i;
}

Panel& Group(UiModel& ui, Widget* parent, std::string name, RectTransform rect, bool shown) {
    Panel& p = ui.Create<Panel>(std::move(name), parent);
    p.rect = rect;
    p.SetActive(shown);
    return p;
}

// A gauge the character fills: the image inside the slider is its fill.
Slider& Gauge(UiModel& ui, Widget* parent, std::string name, RectTransform rect, float max, Image** fill,
              std::string fillName, Color color) {
    Slider& s = ui.Create<Slider>(std::move(name), parent);
    s.rect = rect;
    s.raycastTarget = false;  // a gauge, not a control
    s.SetMaxValue(max);
    Image& f = Picture(ui, &s, std::move(fillName), RectTransform::Stretch(), color);
    if (fill) *fill = &f;
    return s;
}

void BuildStatus(UiModel& ui, Widget* root, MatchHud& hud) {
    Image& light =
        Picture(ui, root, "pingImage", RectTransform::At({0, 1}, {kMargin, -20}, {14, 14}), kWhite, "circle");
    hud.pingImage = &light;
    hud.pingText =
        &Label(ui, root, "pingText", {0, 1}, {kMargin + 22, -14}, {160, 26}, 18, TextAnchor::MiddleLeft);
    hud.notifMiddle =
        &Label(ui, root, "notifMiddle", {0, 1}, {kMargin, -44}, {440, 24}, 16, TextAnchor::MiddleLeft);
    hud.notifMiddle->color = kWarning;
    // The room lines start a row down: the menu over a match puts the coin balance in the top row.
    hud.RoomCode =
        &Label(ui, root, "RoomCode", {1, 1}, {-kMargin, -34}, {300, 22}, 16, TextAnchor::MiddleRight);
    hud.RegionCode =
        &Label(ui, root, "RegionCode", {1, 1}, {-kMargin, -56}, {300, 22}, 16, TextAnchor::MiddleRight);
    Panel& hint =
        Group(ui, root, "friendNotif", RectTransform::At({1, 1}, {-kMargin, -78}, {330, 22}), false);
    Label(ui, &hint, "Text", {0.5f, 0.5f}, {0, 0}, {330, 22}, 15, TextAnchor::MiddleRight).text =
        "Invite a friend with the room code!";
    hud.friendNotif = &hint;
}

// The board at the top centre: Blue's score on a blue face, Red's on a red one. The kick-off
// word and the banner sit lower, below where the hoop ahead shows at the kick-off look.
void BuildScores(UiModel& ui, Widget* root, MatchHud& hud) {
    Image& board = Picture(ui, root, "ScoreBoard", RectTransform::At({0.5f, 1}, {0, -6}, {220, 44}), kPlate);
    Image& blue = Picture(ui, &board, "BlueSide", RectTransform::At({0, 0.5f}, {5, 0}, {102, 34}), TeamColor(Team::Blue));
    hud.BlueScoreText = &Label(ui, &blue, "BlueScoreText", {0.5f, 0.5f}, {0, 0}, {102, 34}, 28);
    Image& red = Picture(ui, &board, "RedSide", RectTransform::At({1, 0.5f}, {-5, 0}, {102, 34}), TeamColor(Team::Red));
    hud.RedScoreText = &Label(ui, &red, "RedScoreText", {0.5f, 0.5f}, {0, 0}, {102, 34}, 28);
    // The arena's own board in the stands shows this line; the HUD board above already has both.
    hud.stadiumScore = &Label(ui, root, "stadiumScore", {0.5f, 1}, {0, -6}, {220, 44}, 24);
    hud.stadiumScore->SetActive(false);
    // The winner's banner behind the end screen's word, in the winning side's colour on a dark rim;
    // the kick-off's "START!" reads on the floor by itself.
    Image& rim =
        Picture(ui, root, "WinnerBanner", RectTransform::At({0.5f, 1}, {0, -150}, kWinnerBanner), kPlate);
    Picture(ui, &rim, "Face", RectTransform::At({0.5f, 0.5f}, {0, 0}, kWinnerBanner - glm::vec2(10.0f)),
            kWhite);
    rim.SetActive(false);
    hud.WinnerBanner = &rim;
    hud.kickOfftext = &Label(ui, root, "kickOfftext", {0.5f, 1}, {0, -150}, {640, 72}, kKickOffSize);
    hud.kickOfftext->SetActive(false);
    hud.notifText = &Label(ui, root, "notifText", {0.5f, 1}, {0, -226}, {900, 76}, 28);
}

// Two buttons for the sides, each with its "{0}/3" count.
void BuildTeamSelection(UiModel& ui, Widget* root, MatchHud& hud, GameManager& gm) {
    Panel& panel =
        Group(ui, root, "TeamSelectionUI", RectTransform::At({0.5f, 0.5f}, {0, 0}, {640, 300}), false);
    panel.color = Color(0.0f, 0.0f, 0.0f, 0.55f);
    Label(ui, &panel, "Title", {0.5f, 1}, {0, -30}, {600, 40}, 28).text = "CHOOSE YOUR TEAM";
    Button& blue = ui.CreateButton("BlueButton", &panel, "BLUE");
    blue.rect = RectTransform::At({0.5f, 0.5f}, {-150, -10}, {240, 120});
    blue.color = TeamColor(Team::Blue);
    blue.onClick.AddListener([&gm] { gm.SelectTeam(true); });
    Button& red = ui.CreateButton("RedButton", &panel, "RED");
    red.rect = RectTransform::At({0.5f, 0.5f}, {150, -10}, {240, 120});
    red.color = TeamColor(Team::Red);
    red.onClick.AddListener([&gm] { gm.SelectTeam(false); });
    for (Button* side : {&blue, &red})
        if (Text* caption = side->Label()) {
            caption->color = kWhite;
            caption->fontSize = 40;
        }
    hud.BlueTeamNumber = &Label(ui, &panel, "BlueTeamNumber", {0.5f, 0}, {-150, 40}, {120, 36}, 24);
    hud.RedTeamNumber = &Label(ui, &panel, "RedTeamNumber", {0.5f, 0}, {150, 40}, {120, 36}, 24);
    hud.TeamSelectionUI = &panel;
}

void BuildPanels(UiModel& ui, Widget* root, MatchHud& hud) {
    Panel& rematch = Group(ui, root, "RematchUI", RectTransform::At({0.5f, 0}, {0, 70}, {420, 80}), false);
    Button& again = ui.CreateButton("RematchButton", &rematch, "REMATCH");
    again.rect = RectTransform::At({0.5f, 0.5f}, {-105, 0}, {190, 56});
    ApplyButtonLook(again, ButtonLook::Main);
    Button& other = ui.CreateButton("PlayAgainButton", &rematch, "PLAY AGAIN");
    other.rect = RectTransform::At({0.5f, 0.5f}, {105, 0}, {190, 56});
    ApplyButtonLook(other, ButtonLook::Other);
    hud.RematchUI = &rematch;
    Panel& exit = Group(ui, root, "ExitPanel", RectTransform::At({0.5f, 0.5f}, {0, 0}, {520, 180}), false);
    exit.color = Color(0.0f, 0.0f, 0.0f, 0.7f);
    Label(ui, &exit, "Text", {0.5f, 0.5f}, {0, 0}, {500, 160}, 24).text =
        "Leave the match? Y: leave, N: stay";
    hud.ExitPanel = &exit;
}

// Bottom left: the tackle stance over the stamina gauge.
void BuildDefenceCorner(UiModel& ui, Widget* root, MatchHud& hud) {
    Image& plate = Picture(ui, root, "DefencePlate",
                           RectTransform::At({0, 0}, {kMargin, kMargin}, kDefencePlate), kPlate);
    hud.TackleText =
        &Label(ui, &plate, "TackleText", {0, 1}, {16, -6}, {kGauge.x, 32}, 22, TextAnchor::MiddleLeft);
    Slider& stamina = Gauge(ui, &plate, "staminaSlider", RectTransform::At({0, 0}, {16, 14}, kGauge), 100.0f,
                            &hud.staminaFill, "staminaFill", kStaminaFull);
    stamina.SetValueWithoutNotify(100.0f);
    hud.staminaSlider = &stamina;
}

// Bottom right: the keeper teleport, the shot charge over it.
void BuildAttackCorner(UiModel& ui, Widget* root, MatchHud& hud) {
    Image& plate = Picture(ui, root, "AttackPlate",
                           RectTransform::At({1, 0}, {-kMargin, kMargin}, kAttackPlate), kPlate);
    hud.GKreturnText =
        &Label(ui, &plate, "GKreturnText", {1, 0.5f}, {-16, 0}, {kGauge.x, 32}, 22, TextAnchor::MiddleRight);
    // The charge shows just above while a shot winds up.
    hud.holdTimerSlider =
        &Gauge(ui, root, "holdTimerSlider",
               RectTransform::At({1, 0}, {-kMargin - 16, kMargin + kAttackPlate.y + 12}, kGauge), 1.6f,
               nullptr, "holdTimerFill", kChargeFill);
}

// The aim (shown while a shot is charged), the ball marker and the keeper lock notice.
void BuildAimWidgets(UiModel& ui, Widget* root, MatchHud& hud) {
    Panel& locked =
        Group(ui, root, "GKLOCKEDUI", RectTransform::At({0.5f, 0.5f}, {0, -70}, {400, 40}), false);
    locked.color = kPlate;
    hud.GKLOCKEDUI = &locked;
    Label(ui, hud.GKLOCKEDUI, "Text", {0.5f, 0.5f}, {0, 0}, {400, 40}, 22).text = "KEEPER LOCKED";
    hud.ballPredictionUI =
        &Group(ui, root, "ballPredictionUI", RectTransform::At({0.5f, 0.5f}, {0, 0}, {40, 40}), true);
    Picture(ui, hud.ballPredictionUI, "Marker", RectTransform::Stretch(), kBallMark, "ring");
    hud.crosshairUI = &Group(ui, root, "crosshairUI", RectTransform::At({0.5f, 0.5f}, {0, 0}, {24, 24}), true);
    Picture(ui, hud.crosshairUI, "Ring", RectTransform::Stretch(), kAim, "ring");
    Picture(ui, hud.crosshairUI, "Dot", RectTransform::At({0.5f, 0.5f}, {0, 0}, {4, 4}), kAim, "circle");
    hud.triangleDir =
        &Group(ui, root, "triangleDir", RectTransform::At({0.5f, 0.5f}, {0, 0}, {30, 30}), false);
}

void SetText(Text* label, std::string_view text) {
    if (label) label->text = std::string(text);
}

}  // namespace

// ------------------------------------------------------------------------------[presenter]
MatchHud* MatchHud::Of(const World& world) {
    return dynamic_cast<MatchHud*>(CharacterHud::Of(world));
}

void MatchHud::Awake() {
    controls_ = &Controls::Install(world());
}

void MatchHud::Start() {
    Show(ballPredictionUI, false);
    Show(holdTimerSlider, false);
    Show(crosshairUI, false);
    SetText(notifMiddle, "");
}

void MatchHud::Follow(GameManager& gm) {
    gm_ = &gm;
    links_.Clear();
    MatchEvents& e = gm.events;
    links_ += e.joined.Connect([this](const SessionInfo& info, bool singlePlayer) {
        SetText(RoomCode, "Room Code: " + info.name);
        SetText(RegionCode, "Region: " + info.region);
        // Alone there is no relay to time, no code to share and no region.
        for (Widget* w : {static_cast<Widget*>(pingText), static_cast<Widget*>(pingImage),
                          static_cast<Widget*>(RoomCode)})
            Show(w, !singlePlayer);
        Show(RegionCode, !singlePlayer && !info.region.empty());
    });
    links_ += e.kickOff.Connect([this](const std::string& text, bool ended) { ShowKickOff(text, ended); });
    links_ += e.goalScored.Connect([this](bool, int) { PlayBoard("ScoreGoal", -1, -1.0f); });
    links_ += e.goalTransition.Connect([this] { PlayBoard("Transition", 2, 0.01f); });
    links_ += e.scoresShown.Connect([this](int blue, int red) { ShowScores(blue, red); });
    links_ += e.gameEnded.Connect([this] {
        if (Options::Desktop(world())) Show(RematchUI, true);
        Show(CharacterWidgets, false);
    });
    links_ += e.notice.Connect([this](const std::string& text, float) { ShowNotice(text); });
    links_ += e.noticeOver.Connect([this] {
        if (ScoreAnimation) ScoreAnimation->animator().SetBool("Notif", false);
    });
    links_ += e.ping.Connect([this](double ms) { ShowPing(ms); });
    links_ += e.teamCounts.Connect([this](int blue, int red) {
        SetText(BlueTeamNumber, fmt::format("{}/3", blue));
        SetText(RedTeamNumber, fmt::format("{}/3", red));
    });
    links_ += e.aloneInPrivateRoom.Connect([this](bool alone) { Show(friendNotif, alone); });
}

// The word shows while the board plays its kick-off; the end screen's stays, on the winner's
// banner.
void MatchHud::ShowKickOff(const std::string& text, bool ended) {
    ended_ = ended;
    SetText(kickOfftext, text);
    if (kickOfftext) kickOfftext->fontSize = ended ? kWinnerSize : kKickOffSize;
    if (WinnerBanner) {
        // Blue's score is looked at first, as the kick-off does.
        const GameManager* gm = gm_.get();
        const bool blueWon = !gm || gm->ScoreBlue >= gm->finalWinScore;
        const Team winner = blueWon ? Team::Blue : Team::Red;
        if (Widget* face = WinnerBanner->FindChild("Face"); face && face->As<Image>())
            face->As<Image>()->color = TeamColor(winner);
        Show(WinnerBanner, ended);
    }
    PlayBoard("KickOff", 0, 0.01f);
    ShowKickOffWord();
}

void MatchHud::ShowKickOffWord() {
    const bool playing = ScoreAnimation && ScoreAnimation->animator().CurrentStateInfo(0).name == "KickOff";
    Show(kickOfftext, ended_ || playing);
}

void MatchHud::ShowNotice(const std::string& text) {
    if (ScoreAnimation) {
        ScoreAnimation->animator().SetBool("Notif", true);
        ScoreAnimation->animator().Play("Notification", 1);
    }
    SetText(notifText, text);
}

void MatchHud::ShowScores(int blue, int red) {
    SetText(BlueScoreText, std::to_string(blue));
    SetText(RedScoreText, std::to_string(red));
    SetText(stadiumScore, fmt::format("{} - {}", red, blue));
}

// A layer below 0 plays the state on its own layer from the start.
void MatchHud::PlayBoard(const char* state, int layer, float at) {
    if (!ScoreAnimation) return;
    if (layer < 0)
        ScoreAnimation->animator().Play(state);
    else
        ScoreAnimation->animator().Play(state, layer, at);
}

// The levels compare the unrounded value: exactly 70, 150 and 250 stay on the level below.
void MatchHud::ShowPing(double ms) {
    SetText(pingText, "Ping " + std::to_string(static_cast<int>(ms)));
    SetText(notifMiddle, "");
    if (ms > 150.0) SetText(notifMiddle, "Poor connection, hitboxes may be inaccurate");
    if (ms > 250.0) SetText(notifMiddle, "Poor connection, join a closer region");
    if (pingImage) pingImage->color = PingColour(ms);
}

void MatchHud::Update() {
    ShowKickOffWord();
    HandleExitKeys();
}

// P hides the local character and opens the exit panel, T shows it again; Y leaves, N stays.
void MatchHud::HandleExitKeys() {
    const bool hide = controls_->GetKeyDown(Key::P), show = controls_->GetKeyDown(Key::T);
    PlayerVisibility* visibility = nullptr;
    if (hide || show) {  // looked up only for a key: this runs every frame
        GameManager* gm = gm_.get();
        Player* local = gm ? gm->localPlayer.get() : nullptr;
        visibility = local ? local->GetComponent<PlayerVisibility>() : nullptr;
    }
    if (hide) {
        Options* options = world().FindObjectOfType<Options>(true);
        if (options && options->offscreen) options->offscreen->RecomputeScreenCenter();
        if (visibility) visibility->SetInvisible(true);
        Show(ExitPanel, true);
    }
    if (show && visibility) visibility->SetInvisible(false);
    if (!ExitPanel || !ExitPanel->activeInHierarchy()) return;
    if (controls_->GetKeyDown(Key::Y)) {
        if (CrazyAds* ads = CrazyAds::Instance(world())) ads->GameplayStop();
        if (UIGameMenu* menu = world().FindObjectOfType<UIGameMenu>(true)) menu->DisconnectClicked();
    }
    if (controls_->GetKeyDown(Key::N)) Show(ExitPanel, false);
}

// ----------------------------------------------------------------------------------[build]
void BuildMatchHud(World& world, GameManager& gameManager) {
    UiModel& ui = Services::Of(world).ui();
    if (Widget* old = ui.Find("GameUI")) ui.Destroy(*old);
    auto* hudObject = world.CreateObject("MatchHud");
    MatchHud& hud = *hudObject->AddComponent<MatchHud>();
    world.SetInstance<CharacterHud>(&hud);
    GameObject* board = world.CreateObject("ScoreBoard");
    hud.ScoreAnimation = board->AddComponent<anim::AnimatorBehaviour>(BuildScoreBoardController());
    Panel& root = ui.Create<Panel>("GameUI");
    root.rect = RectTransform::Stretch();
    BuildStatus(ui, &root, hud);
    BuildScores(ui, &root, hud);
    BuildTeamSelection(ui, &root, hud, gameManager);
    BuildPanels(ui, &root, hud);
    // What the character drives, in one group that the end screen hides.
    Panel& own = Group(ui, &root, "CharacterWidgets", RectTransform::Stretch(), true);
    hud.CharacterWidgets = &own;
    BuildDefenceCorner(ui, &own, hud);
    BuildAttackCorner(ui, &own, hud);
    BuildAimWidgets(ui, &own, hud);
    hud.Follow(gameManager);
}

}  // namespace hw
