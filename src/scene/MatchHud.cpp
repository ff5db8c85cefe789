#include "scene/MatchHud.h"

#include <string>

#include "match/GameManager.h"
#include "platform/Services.h"

namespace hw {

namespace {

const Color kBlue{0.16f, 0.42f, 0.95f, 1.0f};
const Color kRed{0.92f, 0.2f, 0.18f, 1.0f};
const Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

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

Panel& Group(UiModel& ui, Widget* parent, std::string name, RectTransform rect, bool shown) {
    Panel& p = ui.Create<Panel>(std::move(name), parent);
    p.rect = rect;
    p.SetActive(shown);
    return p;
}

void BuildStatus(UiModel& ui, Widget* root, GameManager& gm) {
    gm.pingText = &Label(ui, root, "pingText", {0, 1}, {90, -24}, {140, 32}, 18, TextAnchor::MiddleLeft);
    Image& light = ui.Create<Image>("pingImage", root);
    light.rect = RectTransform::At({0, 1}, {14, -24}, {18, 18});
    light.raycastTarget = false;
    gm.pingImage = &light;
    gm.notifMiddle = &Label(ui, root, "notifMiddle", {0.5f, 1}, {0, -60}, {700, 30}, 18);
    gm.RoomCode = &Label(ui, root, "RoomCode", {1, 1}, {-120, -24}, {220, 28}, 16, TextAnchor::MiddleRight);
    gm.RegionCode =
        &Label(ui, root, "RegionCode", {1, 1}, {-120, -52}, {220, 28}, 16, TextAnchor::MiddleRight);
    Panel& hint = Group(ui, root, "friendNotif", RectTransform::At({1, 1}, {-160, -90}, {300, 30}), false);
    Label(ui, &hint, "Text", {0.5f, 0.5f}, {0, 0}, {300, 30}, 16).text =
        "Invite a friend with the room code!";
    gm.friendNotif = &hint;
}

void BuildScores(UiModel& ui, Widget* root, GameManager& gm) {
    gm.BlueScoreText = &Label(ui, root, "BlueScoreText", {0.5f, 1}, {-60, -30}, {80, 44}, 32);
    gm.BlueScoreText->color = kBlue;
    gm.RedScoreText = &Label(ui, root, "RedScoreText", {0.5f, 1}, {60, -30}, {80, 44}, 32);
    gm.RedScoreText->color = kRed;
    gm.stadiumScore = &Label(ui, root, "stadiumScore", {0.5f, 1}, {0, -30}, {60, 44}, 24);
    gm.kickOfftext = &Label(ui, root, "kickOfftext", {0.5f, 0.5f}, {0, 140}, {600, 80}, 56);
    gm.notifText = &Label(ui, root, "notifText", {0.5f, 0.5f}, {0, 60}, {900, 220}, 30);
}

// Two buttons for the sides, each with its "{0}/3" count.
void BuildTeamSelection(UiModel& ui, Widget* root, GameManager& gm) {
    Panel& panel =
        Group(ui, root, "TeamSelectionUI", RectTransform::At({0.5f, 0.5f}, {0, 0}, {640, 300}), false);
    panel.color = Color(0.0f, 0.0f, 0.0f, 0.55f);
    Label(ui, &panel, "Title", {0.5f, 1}, {0, -30}, {600, 40}, 28).text = "CHOOSE YOUR TEAM";
    Button& blue = ui.CreateButton("BlueButton", &panel, "BLUE");
    blue.rect = RectTransform::At({0.5f, 0.5f}, {-150, -10}, {240, 120});
    blue.color = kBlue;
    blue.onClick.AddListener([&gm] { gm.SelectTeam(true); });
    Button& red = ui.CreateButton("RedButton", &panel, "RED");
    red.rect = RectTransform::At({0.5f, 0.5f}, {150, -10}, {240, 120});
    red.color = kRed;
    red.onClick.AddListener([&gm] { gm.SelectTeam(false); });
    gm.BlueTeamNumber = &Label(ui, &panel, "BlueTeamNumber", {0.5f, 0}, {-150, 40}, {120, 36}, 24);
    gm.RedTeamNumber = &Label(ui, &panel, "RedTeamNumber", {0.5f, 0}, {150, 40}, {120, 36}, 24);
    gm.TeamSelectionUI = &panel;
}

void BuildPanels(UiModel& ui, Widget* root, GameManager& gm) {
    Panel& rematch = Group(ui, root, "RematchUI", RectTransform::At({0.5f, 0}, {0, 120}, {420, 120}), false);
    ui.CreateButton("RematchButton", &rematch, "REMATCH").rect =
        RectTransform::At({0.5f, 0.5f}, {-105, 0}, {190, 70});
    ui.CreateButton("PlayAgainButton", &rematch, "PLAY AGAIN").rect =
        RectTransform::At({0.5f, 0.5f}, {105, 0}, {190, 70});
    gm.RematchUI = &rematch;
    Panel& exit = Group(ui, root, "ExitPanel", RectTransform::At({0.5f, 0.5f}, {0, 0}, {520, 180}), false);
    exit.color = Color(0.0f, 0.0f, 0.0f, 0.7f);
    Label(ui, &exit, "Text", {0.5f, 0.5f}, {0, 0}, {500, 160}, 24).text =
        "Leave the match? Y: leave, N: stay";
    gm.ExitPanel = &exit;
}

// The widgets the character's own steps drive (charge, stamina, crosshair, notices).
void BuildPlayWidgets(UiModel& ui, Widget* root, GameManager& gm) {
    gm.GKLOCKEDUI =
        &Group(ui, root, "GKLOCKEDUI", RectTransform::At({0.5f, 0.5f}, {0, -120}, {400, 40}), false);
    Label(ui, gm.GKLOCKEDUI, "Text", {0.5f, 0.5f}, {0, 0}, {400, 40}, 22).text = "KEEPER LOCKED";
    gm.TackleText = &Label(ui, root, "TackleText", {0.5f, 0.5f}, {0, -170}, {400, 36}, 22);
    gm.GKreturnText = &Label(ui, root, "GKreturnText", {0.5f, 0.5f}, {0, -210}, {400, 36}, 22);
    gm.ballPredictionUI =
        &Group(ui, root, "ballPredictionUI", RectTransform::At({0.5f, 0.5f}, {0, 0}, {40, 40}), true);
    Slider& hold = ui.Create<Slider>("holdTimerSlider", root);
    hold.rect = RectTransform::At({0.5f, 0}, {0, 90}, {300, 18});
    hold.SetMaxValue(1.6f);
    gm.holdTimerSlider = &hold;
    Slider& stamina = ui.Create<Slider>("staminaSlider", root);
    stamina.rect = RectTransform::At({0, 0}, {170, 40}, {300, 16});
    stamina.SetMaxValue(100.0f);
    stamina.SetValueWithoutNotify(100.0f);
    gm.staminaSlider = &stamina;
    Image& fill = ui.Create<Image>("staminaFill", &stamina);
    fill.rect = RectTransform::Stretch();
    fill.color = Color(1.0f, 0.85f, 0.1f, 1.0f);
    gm.staminaFill = &fill;
    gm.crosshairUI = &Group(ui, root, "crosshairUI", RectTransform::At({0.5f, 0.5f}, {0, 0}, {24, 24}), true);
    gm.triangleDir =
        &Group(ui, root, "triangleDir", RectTransform::At({0.5f, 0.5f}, {0, 0}, {30, 30}), false);
}

}  // namespace

void BuildMatchHud(World& world, GameManager& gm) {
    UiModel& ui = Services::Of(world).ui();
    if (Widget* old = ui.Find("GameUI")) ui.Destroy(*old);
    Panel& root = ui.Create<Panel>("GameUI");
    root.rect = RectTransform::Stretch();
    BuildStatus(ui, &root, gm);
    BuildScores(ui, &root, gm);
    BuildTeamSelection(ui, &root, gm);
    BuildPanels(ui, &root, gm);
    BuildPlayWidgets(ui, &root, gm);
}

}  // namespace hw
