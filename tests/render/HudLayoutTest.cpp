// The match as the player sees it: the HUD's words stay apart and on screen at the common window
// sizes, each in its corner or band, and the camera behind the character frames the court up to
// the hoop it attacks.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "economy/CurrencyManager.h"
#include "frontend/UIGameMenu.h"
#include "match/GameManager.h"
#include "platform/Services.h"
#include "platform/render/SceneCamera.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiModel.h"
#include "player/Player.h"
#include "player/PlayerInput.h"
#include "scene/MatchHud.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

constexpr glm::vec2 kScreens[] = {{1280.0f, 720.0f}, {1920.0f, 1080.0f}};

// The built-in font is about this wide per unit of size; a label must fit its box on one line.
constexpr float kGlyphWidth = 0.55f;

bool Overlap(const Rect& a, const Rect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
           inner.max.y <= outer.max.y;
}

bool ShownInTree(const Widget& w) {
    for (const Widget* p = &w; p; p = p->parent())
        if (!p->activeSelf()) return false;
    return true;
}

class HudLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g.Start());
        g.StepSeconds(3.0);  // the side is chosen and the character stands on its spawn
        me = g.local();
        ASSERT_NE(me, nullptr);
        ASSERT_LT(me->transform().position().y, 1.0f);
    }
    UiModel& Ui() { return Services::Of(*g.world).ui(); }
    SceneCamera& Lens() { return *me->cam->GetComponent<SceneCamera>(); }
    void SetScreen(glm::vec2 size) {
        g.world->screen().width = static_cast<int>(size.x);
        g.world->screen().height = static_cast<int>(size.y);
    }
    // Every notice up at once, as busy as the match gets, with the longest words each shows: an
    // online kick-off with its connection and room lines.
    void BusiestMoment() {
        GameManager& gm = g.gm();
        for (Widget* w : std::initializer_list<Widget*>{HudOf(gm).pingText, HudOf(gm).pingImage,
                                                        HudOf(gm).RoomCode, HudOf(gm).RegionCode,
                                                        HudOf(gm).kickOfftext})
            w->SetActive(true);
        HudOf(gm).kickOfftext->text = "BLUE Wins";
        HudOf(gm).notifText->text = "Stolen by Player1234!";
        HudOf(gm).notifMiddle->text = "Poor connection, hitboxes may be inaccurate";
        HudOf(gm).BlueScoreText->text = "10";
        HudOf(gm).RedScoreText->text = "10";
        HudOf(gm).friendNotif->SetActive(true);
        HudOf(gm).GKLOCKEDUI->SetActive(true);
        HudOf(gm).GKreturnText->text = "Cooldown 10";
        HudOf(gm).TackleText->text = "Tackle Off";
        HudOf(gm).holdTimerSlider->SetActive(true);
        HudOf(gm).crosshairUI->SetActive(true);
    }
    Rect At(const Widget& w, glm::vec2 screen) { return Ui().ScreenRect(w, screen); }

    SoloGame g;
    Player* me = nullptr;
};

TEST_F(HudLayoutTest, TheWordsOfABusyMomentFitTheirBoxesAndNeverOverlap) {
    BusiestMoment();
    GameManager& gm = g.gm();
    std::vector<Text*> shown;
    for (Text* t : {HudOf(gm).pingText, HudOf(gm).notifMiddle, HudOf(gm).RoomCode, HudOf(gm).RegionCode, HudOf(gm).BlueScoreText,
                    HudOf(gm).RedScoreText, HudOf(gm).kickOfftext, HudOf(gm).notifText, HudOf(gm).TackleText, HudOf(gm).GKreturnText}) {
        ASSERT_NE(t, nullptr);
        shown.push_back(t);
    }
    shown.push_back(HudOf(gm).friendNotif->FindInChildren<Text>());
    shown.push_back(HudOf(gm).GKLOCKEDUI->FindInChildren<Text>());
    // The menu over the match (Esc) brings the coin balance into the room lines' corner.
    MenuOf(gm).TogglePanelVisibility();
    Text* coins = CurrencyManager::Instance(*g.world)->moneyText;
    ASSERT_NE(coins, nullptr);
    coins->text = "Coins: 1000000";
    shown.push_back(coins);
    for (const glm::vec2 screen : kScreens) {
        const Rect whole{{0.0f, 0.0f}, screen};
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const Text& a = *shown[i];
            EXPECT_TRUE(ShownInTree(a)) << a.name();
            const Rect box = At(a, screen);
            EXPECT_TRUE(Inside(box, whole)) << a.name() << " at " << screen.x;
            const float unit = Ui().Frame(a, screen).scale.y;
            if (&a != HudOf(gm).notifText) {  // the banner may wrap; the rest are one-liners
                EXPECT_LE(a.text.size() * a.fontSize * kGlyphWidth * unit, box.size().x) << a.name();
            }
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(Overlap(box, At(*shown[j], screen))) << a.name() << " and " << shown[j]->name();
        }
        EXPECT_FALSE(ShownInTree(*HudOf(gm).stadiumScore)) << "the arena's board, not a second one on the HUD";
    }
}

TEST_F(HudLayoutTest, EachGroupSitsInItsOwnPartOfTheScreen) {
    BusiestMoment();
    GameManager& gm = g.gm();
    for (const glm::vec2 screen : kScreens) {
        const glm::vec2 half = screen * 0.5f;
        const float side = half.x * 0.75f;  // a corner's share of the width
        const Rect topLeft{{0.0f, half.y}, {side, screen.y}};
        const Rect topRight{{screen.x - side, half.y}, screen};
        const Rect topCentre{{side, screen.y * 0.85f}, {screen.x - side, screen.y}};
        const Rect bottomLeft{{0.0f, 0.0f}, {side, screen.y * 0.2f}};
        const Rect bottomRight{{screen.x - side, 0.0f}, {screen.x, screen.y * 0.2f}};
        const struct {
            const Widget* widget;
            Rect area;
        } rows[] = {
            {HudOf(gm).pingText, topLeft},         {HudOf(gm).pingImage, topLeft},        {HudOf(gm).notifMiddle, topLeft},
            {HudOf(gm).RoomCode, topRight},        {HudOf(gm).RegionCode, topRight},      {HudOf(gm).friendNotif, topRight},
            {HudOf(gm).BlueScoreText, topCentre},  {HudOf(gm).RedScoreText, topCentre},   {HudOf(gm).TackleText, bottomLeft},
            {HudOf(gm).staminaSlider, bottomLeft}, {HudOf(gm).GKreturnText, bottomRight}, {HudOf(gm).holdTimerSlider, bottomRight},
        };
        for (const auto& r : rows) EXPECT_TRUE(Inside(At(*r.widget, screen), r.area)) << r.widget->name();
        EXPECT_LT(At(*HudOf(gm).BlueScoreText, screen).max.x, At(*HudOf(gm).RedScoreText, screen).min.x)
            << "Blue on the left";
        // Shots go along the ray through the crosshair: it is the screen's centre.
        const glm::vec2 aim = Ui().ScreenPosition(*HudOf(gm).crosshairUI, screen);
        EXPECT_NEAR(aim.x, half.x, 0.5f);
        EXPECT_NEAR(aim.y, half.y, 0.5f);
        EXPECT_TRUE(Inside(At(*HudOf(gm).kickOfftext, screen), Rect{{0.0f, half.y}, screen})) << "above the aim";
    }
}

// The gauges are read, not dragged: a press on them reaches the game.
TEST_F(HudLayoutTest, TheGaugesLetPressesThroughToTheGame) {
    BusiestMoment();
    GameManager& gm = g.gm();
    for (Slider* gauge : {HudOf(gm).staminaSlider, HudOf(gm).holdTimerSlider}) {
        const glm::vec2 screen = kScreens[0];
        const Rect box = At(*gauge, screen);
        EXPECT_EQ(Ui().ClickAt(box.center(), screen), nullptr) << gauge->name();
    }
}

// From the spawn, at the look the kick-off gives and across the look's whole range, the camera
// stays above the floor, shows the character below the aim, and the hoop it attacks lies on screen;
// at the kick-off itself it shows between the score board and the kick-off word.
TEST_F(HudLayoutTest, TheCameraFramesTheCharacterAndTheHoopItAttacks) {
    const Transform* hoop = me->GetTargetHoop();
    ASSERT_NE(hoop, nullptr);
    for (int i = 0; i < 1200 && HudOf(g.gm()).kickOfftext->text != "START!"; ++i) g.Step();
    ASSERT_EQ(HudOf(g.gm()).kickOfftext->text, "START!");
    g.StepSeconds(0.5);  // the camera settles behind the placed character
    EXPECT_GT(me->playerInput->_input.LookRotation.x, 20.0f) << "the kick-off look is well down";
    for (const glm::vec2 screen : kScreens) {
        SetScreen(screen);
        g.Step();
        const Vec3 rim = Lens().WorldToScreen(hoop->position());
        EXPECT_GT(rim.z, 0.0f);
        EXPECT_TRUE(Inside(Rect{{rim.x, rim.y}, {rim.x, rim.y}}, Rect{{0.0f, 0.0f}, screen}))
            << rim.x << ", " << rim.y << " on " << screen.x;
        EXPECT_LT(rim.y, At(*Ui().Find("ScoreBoard"), screen).min.y) << "the board hides the hoop";
        EXPECT_GT(rim.y, At(*HudOf(g.gm()).kickOfftext, screen).max.y) << "the kick-off word hides the hoop";
    }
    SetScreen(kScreens[0]);
    const float yaw = me->playerInput->_input.LookRotation.y;
    for (const float pitch : {-30.0f, -15.0f, 0.0f, 15.0f, 30.0f}) {
        me->playerInput->_input.LookRotation = Vec2(pitch, yaw);
        g.Step();
        EXPECT_GT(me->cam->transform().position().y, 0.2f) << pitch;
        const Vec3 body = Lens().WorldToScreen(me->transform().position() + Vec3(0.0f, 1.2f, 0.0f));
        EXPECT_GT(body.z, 0.0f) << pitch;
        EXPECT_GT(body.y, 0.0f) << pitch;
        EXPECT_LT(body.y, kScreens[0].y * 0.5f) << pitch << ": below the crosshair, not behind it";
        EXPECT_NEAR(body.x, kScreens[0].x * 0.5f, kScreens[0].x * 0.1f) << pitch;
        const Vec3 rim = Lens().WorldToScreen(hoop->position());
        if (pitch > 0.0f) {
            EXPECT_TRUE(rim.z > 0.0f && rim.y > 0.0f && rim.y < kScreens[0].y) << pitch;
        }
    }
}

}  // namespace
}  // namespace hw::test
