// The touch layout editor on a phone build's real scene: the stored text, drag, grow, shrink,
// reset and save, a restart on the same store file laying the match HUD and the touch kit's
// markers where the player put them, and a damaged stored layout; and the small UI pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <unistd.h>

#include "common/PrefKeys.h"
#include "frontend/Settings.h"
#include "frontend/SmallUi.h"
#include "frontend/UIGameMenu.h"
#include "platform/Services.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Ui.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

GameOptions Phone() {
    GameOptions o = NoAutoTeam();
    o.desktopBuild = false;
    return o;
}

// Feeds the controls one finger, as a device would.
class Finger : public InputSource {
public:
    std::optional<Touch> touch;
    void Sample(const InputContext&, InputFrame& frame) override {
        if (touch) frame.touches.push_back(*touch);
    }
};

struct EditorRig {
    explicit EditorRig(std::string store = ":memory:") : game(Phone(), 7, std::move(store)) {
        touch = &Controls::Install(*game.world).AddSource(std::make_unique<TouchControls>());
        finger = &Controls::Install(*game.world).AddSource(std::make_unique<Finger>());
        game.Step();
    }
    Settings& settings() { return *game.world->FindObjectOfType<Settings>(true); }
    Store& store() { return Services::Of(*game.world).store(); }
    UiModel& ui() { return Services::Of(*game.world).ui(); }
    Vec2 screen() { return Vec2(game.world->screen().width, game.world->screen().height); }
    void Open() {
        settings().changeHudScreen->SetActive(true);
        game.Step();
    }
    // A finger at a UI point (bottom-left origin) in this phase, for one frame.
    void Touch(Vec2 uiPoint, TouchPhase phase) {
        hw::Touch t;
        t.position = Vec2(uiPoint.x, screen().y - uiPoint.y);
        t.phase = phase;
        finger->touch = t;
        game.Step();
        finger->touch.reset();
    }
    // A single-player start through the menu's own start, as the player's button does.
    void StartFromMenu() {
        MenuOf(game.gm()).StartGame(UIGameMenu::kSinglePlayer);
        game.StepSeconds(1.5);
        ASSERT_TRUE(MenuOf(game.gm()).lastStartResult().has_value());
        ASSERT_TRUE(MenuOf(game.gm()).lastStartResult()->ok);
    }
    void Drag(Widget& w, Vec2 delta) {
        const Vec2 from = ui().ScreenPosition(w, screen());
        Touch(from, TouchPhase::Began);
        Touch(from + delta * 0.5f, TouchPhase::Moved);
        Touch(from + delta, TouchPhase::Moved);
        Touch(from + delta, TouchPhase::Ended);
    }

    SoloGame game;
    TouchControls* touch = nullptr;
    Finger* finger = nullptr;
};

TEST(TouchLayout, TextRoundTripsAndKeepsDefaultsForWhatIsMissing) {
    const std::vector<TouchPlacement> two{{Vec2(-300, 150), 1.0f}, {Vec2(250.5f, 120), 1.2f}};
    EXPECT_EQ(FormatTouchLayout(two), "-300I150I1I250.5I120I1.2I");
    const std::vector<TouchPlacement> defaults{{Vec2(1, 2), 1.0f}, {Vec2(3, 4), 1.0f}};
    struct Row {
        const char* text;
        Vec2 first, second;
        float secondScale;
        bool refused;
    };
    for (const Row& r : {Row{"-300I150I1I250.5I120I1.2I", {-300, 150}, {250.5f, 120}, 1.2f, false},
                         Row{"", {1, 2}, {3, 4}, 1.0f, false},
                         Row{"-300I150I1I250.5I120I", {-300, 150}, {3, 4}, 1.0f, false},  // cut short
                         Row{"-300I150I1I250.5I120I1.2", {-300, 150}, {3, 4}, 1.0f, false},
                         Row{"-300I15xI1I", {1, 2}, {3, 4}, 1.0f, true},
                         Row{"-300IInfI1I", {1, 2}, {3, 4}, 1.0f, true},
                         Row{"I150I1I", {1, 2}, {3, 4}, 1.0f, true},
                         Row{"\xff\xfe binary I", {1, 2}, {3, 4}, 1.0f, true}}) {
        SCOPED_TRACE(r.text);
        const TouchLayoutRead read = ReadTouchLayout(r.text, defaults);
        ASSERT_EQ(read.layout.size(), 2u);
        EXPECT_EQ(read.error.has_value(), r.refused);
        EXPECT_EQ(read.layout[0].position, r.first);
        EXPECT_EQ(read.layout[1].position, r.second);
        EXPECT_FLOAT_EQ(read.layout[1].scale, r.secondScale);
    }
}

TEST(TouchLayout, FirstOpenStoresTheSceneLayoutAndMovesNothing) {
    EditorRig rig;
    Settings& s = rig.settings();
    ASSERT_EQ(s.UI.size(), Settings::kElementCount);
    const Vec2 before = s.Tackle->rect.anchoredPosition;
    rig.Open();
    EXPECT_EQ(rig.store().GetString(keys::HUDLayout2), FormatTouchLayout([&] {
                  std::vector<TouchPlacement> p;
                  for (Widget* w : s.UIReference) p.push_back({w->rect.anchoredPosition, 1.0f});
                  return p;
              }()));
    EXPECT_EQ(s.Tackle->rect.anchoredPosition, before);
}

TEST(TouchLayout, DragGrowShrinkResetAndSave) {
    EditorRig rig;
    rig.Open();
    Settings& s = rig.settings();
    const Vec2 start = s.Tackle->rect.anchoredPosition;
    // A finger that lands off the selection moves nothing.
    s.PressedTackle();
    rig.Drag(*s.Sprint, Vec2(100, 0));
    EXPECT_EQ(s.Tackle->rect.anchoredPosition, start);
    EXPECT_FALSE(s.isDragging);
    // No touch at all moves nothing either, even while a drag is set.
    s.isDragging = true;
    rig.game.Step();
    EXPECT_EQ(s.Tackle->rect.anchoredPosition, start);
    s.isDragging = false;
    // On the selection, the pivot follows the finger (the screen is the canvas's own size).
    rig.Drag(*s.Tackle, Vec2(-200, -100));
    EXPECT_NEAR(s.Tackle->rect.anchoredPosition.x, start.x - 200, 0.01f);
    EXPECT_NEAR(s.Tackle->rect.anchoredPosition.y, start.y - 100, 0.01f);
    s.ButtonUpScale();
    s.ButtonUpScale();
    EXPECT_NEAR(s.Tackle->rect.localScale.x, 1.2f, 1e-5f);
    for (int i = 0; i < 13; ++i) s.ButtonDownScale();
    EXPECT_NEAR(s.Tackle->rect.localScale.y, -0.1f, 1e-5f);  // no floor: it mirrors
    s.SaveHUD();
    EXPECT_EQ(s.currentObject, nullptr);
    EXPECT_EQ(rig.store().GetInt(keys::ChangedHUD), 1);
    const TouchLayoutRead saved = ReadTouchLayout(rig.store().GetString(keys::HUDLayout2),
                                                  std::vector<TouchPlacement>(Settings::kElementCount));
    EXPECT_NEAR(saved.layout[3].position.x, start.x - 200, 0.01f);  // Tackle is the fourth
    // Scaling with nothing selected does nothing; reset then save is the default layout.
    s.ButtonUpScale();
    s.ResetHud();
    EXPECT_EQ(s.Tackle->rect.anchoredPosition, start);
    EXPECT_FLOAT_EQ(s.Tackle->rect.localScale.x, 1.0f);
    s.SaveHUD();
    EXPECT_EQ(rig.store().GetInt(keys::ChangedHUD), 0);
    EXPECT_FALSE(s.pressedReset);
}

// A finger on an unselected element selects it and drags it in one stroke, also with the first
// start's coin pop-up showing over the editor.
TEST(TouchLayout, AFingerSelectsAndDragsInOneStroke) {
    EditorRig rig;
    rig.Open();
    Settings& s = rig.settings();
    ASSERT_TRUE(rig.ui().Find("EarnedPrompt")->activeInHierarchy());
    const Vec2 start = s.Shoot->rect.anchoredPosition;
    rig.Drag(*s.Shoot, Vec2(-220, 170));
    EXPECT_EQ(s.currentObject, s.Shoot);
    EXPECT_NEAR(s.Shoot->rect.anchoredPosition.x, start.x - 220, 0.01f);
    EXPECT_NEAR(s.Shoot->rect.anchoredPosition.y, start.y + 170, 0.01f);
}

TEST(TouchLayout, SavedLayoutSurvivesARestartOntoTheMatchHudAndTheMarkers) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("hoopwire-touch-" + std::to_string(::getpid()) + ".sqlite3");
    std::filesystem::remove(path);
    Vec2 moved;
    {
        EditorRig rig(path.string());
        rig.Open();
        Settings& s = rig.settings();
        s.PressedSkill1();
        rig.Drag(*s.Skill1, Vec2(-300, 150));
        s.ButtonUpScale();
        moved = s.Skill1->rect.anchoredPosition;
        s.SaveHUD();
    }
    EditorRig rig(path.string());
    Settings& s = rig.settings();
    EXPECT_NE(s.Skill1Game->rect.anchoredPosition, moved);  // the scene's layout until a match
    rig.StartFromMenu();
    EXPECT_EQ(s.Skill1Game->rect.anchoredPosition, moved);
    EXPECT_NEAR(s.Skill1Game->rect.localScale.x, 1.1f, 1e-5f);
    EXPECT_EQ(s.Shoot2Game->rect.anchoredPosition, s.ShootGame->rect.anchoredPosition);
    // The kit's Skill1 marker sits on the moved HUD button (kit pixels count y down).
    const Vec2 at = rig.ui().ScreenPosition(*s.Skill1Game, rig.screen());
    const std::optional<Vec2> marker = rig.touch->MarkerPosition("Skill1");
    ASSERT_TRUE(marker);
    EXPECT_NEAR(marker->x, at.x, 0.01f);
    EXPECT_NEAR(marker->y, rig.screen().y - at.y, 0.01f);
    EXPECT_NEAR(rig.touch->Find("Skill1")->scale, 1.1f, 1e-5f);
    std::filesystem::remove(path);
}

TEST(TouchLayout, DamagedStoredLayoutGivesTheDefaultWithAWarning) {
    EditorRig rig;
    rig.store().SetString(keys::HUDLayout2, "12I3.4.5I1I");
    rig.store().SetInt(keys::ChangedHUD, 1);
    Settings& s = rig.settings();
    const Vec2 defaultShoot = s.UIReference[1]->rect.anchoredPosition;
    rig.StartFromMenu();
    EXPECT_EQ(s.JoystickMoveGame->rect.anchoredPosition, s.UIReference[0]->rect.anchoredPosition);
    EXPECT_EQ(s.ShootGame->rect.anchoredPosition, defaultShoot);
    EXPECT_TRUE(rig.game.world->log().Contains("stored touch layout refused"));
}

TEST(SmallUi, BobStillAtZeroHeightAndEmptySwapDoesNothing) {
    SoloGame game(Phone());
    UiModel& ui = Services::Of(*game.world).ui();
    Panel& a = ui.Create<Panel>("BobA");
    Panel& b = ui.Create<Panel>("BobB");
    a.rect.anchoredPosition = b.rect.anchoredPosition = Vec2(10, 20);
    auto* still = game.world->CreateObject("Still")->AddComponent<UIMove>();
    still->target = &a;
    auto* bob = game.world->CreateObject("Bob")->AddComponent<UIMove>();
    bob->target = &b;
    bob->YMove = 5.0f;
    float highest = 0.0f;
    for (int i = 0; i < 40; ++i) {
        game.Step();
        EXPECT_EQ(a.rect.anchoredPosition, Vec2(10, 20));
        EXPECT_FLOAT_EQ(b.rect.anchoredPosition.x, 10.0f);
        highest = std::max(highest, b.rect.anchoredPosition.y - 20.0f);
    }
    EXPECT_GT(highest, 4.5f);
    EXPECT_LE(highest, 5.0f + 1e-4f);

    auto* change = game.world->CreateObject("Change")->AddComponent<UIChange>();
    b.SetActive(false);
    change->UIchange();
    EXPECT_TRUE(a.activeSelf());
    EXPECT_FALSE(b.activeSelf());
    change->OldUI = {&a, &b};
    change->NewUI = {&b};
    change->UIchange();
    EXPECT_FALSE(a.activeSelf());
    EXPECT_TRUE(b.activeSelf());  // in both lists: shown
}

}  // namespace
}  // namespace hw::test
