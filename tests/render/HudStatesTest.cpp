// What the HUD and the menu show and hide as a match goes: alone or online, the kick-off word and
// its end, the end screen, the options rows, the version label and the start's status line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Team.h"
#include "common/TextLabel.h"
#include "frontend/Options.h"
#include "frontend/UIGameMenu.h"
#include "match/GameManager.h"
#include "platform/Services.h"
#include "platform/render/SceneCamera.h"
#include "platform/ui/Ui.h"
#include "player/Player.h"
#include "presentation/WorldLabels.h"
#include "scene/MatchHud.h"
#include "support/GameRig.h"

namespace hw::test {
namespace {

// Both sizes are 16:9, so the loops over them vary the scale of the layout by 1.5 and not its
// shape.
constexpr glm::vec2 kScreens[] = {{1280.0f, 720.0f}, {1920.0f, 1080.0f}};

// Walks from the widget up through its parents, because a widget that is active itself still stays
// off the screen under an inactive parent. A null widget counts as hidden, so a false result does
// not tell a hidden widget from an absent one.
bool ShownInTree(const Widget* w) {
    if (!w) return false;
    for (const Widget* p = w; p; p = p->parent())
        if (!p->activeSelf()) return false;
    return true;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: 0..10 beside
// 10..20 fails at 10 < 10.
bool Overlap(const Rect& a, const Rect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// Equal edges count as inside. A rectangle of no size therefore works as a point, which is how the
// end row test asks whether a position lies in the safe area.
bool Inside(const Rect& inner, const Rect& outer) {
    return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
           inner.max.y <= outer.max.y;
}

// Perceived brightness, as a reader sees a caption against its face.
float Luma(const Color& c) {
    // The weights add up to 1, so black gives 0, white gives 1 and the contrast limits in the
    // tests are fractions of that range. Alpha takes no part, so a see-through face needs its own
    // check.
    return 0.299f * c.x + 0.587f * c.y + 0.114f * c.z;
}

// The banner's face: the side's colour, inside its rim.
const Image* FaceOf(const MatchHud& hud) {
    // Gives null when there is no banner, no child of that name, or a child that is not an Image,
    // so callers assert the result before they read its colour.
    const Widget* face = hud.WinnerBanner ? hud.WinnerBanner->FindChild("Face") : nullptr;
    return dynamic_cast<const Image*>(face);
}

UiModel& UiOf(World& w) {
    return Services::Of(w).ui();
}

// ------------------------------------------------------------------------------- alone
TEST(HudStates, AloneThereIsNoPingRoomRegionOrSideChoice) {
    SoloGame g;
    ASSERT_TRUE(g.Start());
    MatchHud& hud = HudOf(g.gm());
    // Frame by frame up to the placement on the court: the side choice never shows.
    for (int i = 0; i < 30; ++i) {
        // Checked before the step, so the state straight after Start counts as well. The assert
        // stops at the first bad frame, and its message says which one it was.
        ASSERT_FALSE(ShownInTree(hud.TeamSelectionUI)) << "frame " << i;
        g.Step();
    }
    // A side has been given although the choice was not offered.
    EXPECT_EQ(g.local()->TeamID.Get(), Team::Blue);
    g.StepSeconds(1.5);  // the ping check has run
    // The casts bring the different widget types to one pointer type, which the braced list needs
    // before the loop can deduce its element.
    for (const Widget* w : {static_cast<Widget*>(hud.pingText), static_cast<Widget*>(hud.pingImage),
                            static_cast<Widget*>(hud.RoomCode), static_cast<Widget*>(hud.RegionCode)})
        EXPECT_FALSE(ShownInTree(w)) << w->name();
    // Guards the loop above: with the whole HUD switched off, those checks would pass as well.
    EXPECT_TRUE(ShownInTree(hud.BlueScoreText)) << "the score board stays";
}

// ------------------------------------------------------------------------------ online
class OnlineHud : public ::testing::Test {
protected:
    OnlineHud() : h(GameSchema()) {}
    // Joins a shared session and waits until the local player exists, since the HUD checks need a
    // running match. A failed assert here makes the test framework skip the test body, so the
    // tests can use the client without checking it again.
    void SetUp() override {
        c = &AddGameClient(h, "a", NoAutoTeam(), LinkSettings::Symmetric(LinkConditions{0.02, 0.0, 0.0}));
        ASSERT_TRUE(h.StartAndWait(*c, SharedSession("court9")));
        ASSERT_TRUE(h.StepUntil([&] { return LocalPlayerIn(*c->world) != nullptr; }));
        h.Step(90);  // the first ping and room checks
    }
    Harness h;
    // Set in SetUp from the client added to the harness; the fixture does not delete it.
    Harness::Client* c = nullptr;
};

TEST_F(OnlineHud, ShowsThePingTheRoomAndAReadableSideChoice) {
    MatchHud& hud = HudOf(*GameManagerIn(*c->world));
    EXPECT_TRUE(ShownInTree(hud.pingText));
    // A search limited to position 0 is a test for the prefix. The number after it depends on the
    // link, so it is left open.
    EXPECT_EQ(hud.pingText->text.rfind("Ping ", 0), 0u) << hud.pingText->text;
    EXPECT_TRUE(ShownInTree(hud.RoomCode));
    // The code shown is the session name that SetUp joined with.
    EXPECT_EQ(hud.RoomCode->text, "Room Code: court9");
    // The session decides what is expected, so the check works both ways: a region must be shown
    // when there is one, and an empty one must leave no line behind.
    const bool region = !c->runner->GetSessionInfo().region.empty();
    EXPECT_EQ(ShownInTree(hud.RegionCode), region)
        << "a region line only with a region: " << hud.RegionCode->text;
    ASSERT_TRUE(ShownInTree(hud.TeamSelectionUI)) << "online the side is asked for";
    for (const char* name : {"BlueButton", "RedButton"}) {
        Button* side = UiOf(*c->world).Find<Button>(name);
        ASSERT_NE(side, nullptr) << name;
        const Text* caption = side->Label();
        ASSERT_NE(caption, nullptr) << name;
        EXPECT_GE(caption->fontSize, 32) << name;
        // The difference is signed: a caption darker than its face fails, however strong the
        // contrast.
        EXPECT_GT(Luma(caption->color) - Luma(side->color), 0.4f)
            << name << ": a light caption on the side's face";
    }
}

// ----------------------------------------------------------------------------- kick-off
class MatchMoments : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g.Start());
        hud = &HudOf(g.gm());
    }
    // Ends the match with these scores at the next kick-off.
    void EndWith(int blue, int red) {
        // The scores are written straight into the manager, and the kick-off that follows is what
        // ends the match on them. The few steps let that take effect before the flag is read. A
        // failed assert leaves only this helper, and the calling test goes on.
        g.gm().ScoreBlue = blue;
        g.gm().ScoreRed = red;
        g.gm().RPC_KickOff(0.0f);
        g.Step(3);
        ASSERT_TRUE(g.gm().GameEnded.Get());
    }
    SoloGame g;
    MatchHud* hud = nullptr;
};

TEST_F(MatchMoments, TheKickOffWordGoesWhenItsAnimationEndsAndComesBackAtTheNext) {
    EXPECT_FALSE(ShownInTree(hud->kickOfftext)) << "nothing to say before the kick-off";
    // The waits add up: the word is on at 4.1 seconds, still on at 5.6 and gone at 6.6. A change
    // to the length of the kick-off's animation has to keep its end between the last two, or these
    // waits must change with it.
    g.StepSeconds(4.1);
    ASSERT_EQ(hud->kickOfftext->text, "START!");
    EXPECT_TRUE(ShownInTree(hud->kickOfftext));
    g.StepSeconds(1.5);
    EXPECT_TRUE(ShownInTree(hud->kickOfftext)) << "still on while the board plays it";
    g.StepSeconds(1.0);
    EXPECT_FALSE(ShownInTree(hud->kickOfftext)) << "the kick-off's animation is over";
    // A long wait without a new kick-off shows that the word does not come back by itself.
    g.StepSeconds(50.0);
    EXPECT_FALSE(ShownInTree(hud->kickOfftext));
    g.gm().RPC_KickOff(0.0f);  // the kick-off after a goal
    g.Step(2);
    EXPECT_TRUE(ShownInTree(hud->kickOfftext));
    // The kick-off and the winner share one text widget, so the word being shown must not bring
    // the banner with it.
    EXPECT_FALSE(ShownInTree(hud->WinnerBanner)) << "the banner is the winner's";
    g.StepSeconds(2.5);
    EXPECT_FALSE(ShownInTree(hud->kickOfftext));
}

// The winner's word stays large on a banner of its side's colour for the whole end screen; the
// character's own widgets give way, and the end screen's buttons wear the menu's look.
TEST_F(MatchMoments, TheEndScreenShowsTheWinnerOnItsColourAndHidesTheCharactersWidgets) {
    g.StepSeconds(4.5);
    // Both must be on before the match ends, or finding them hidden afterwards would prove
    // nothing.
    ASSERT_TRUE(ShownInTree(hud->TackleText));
    ASSERT_TRUE(ShownInTree(hud->GKreturnText));
    EndWith(15, 3);
    EXPECT_EQ(hud->kickOfftext->text, "BLUE Wins");
    ASSERT_TRUE(ShownInTree(hud->WinnerBanner));
    const Image* face = FaceOf(*hud);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->color, TeamColor(Team::Blue));
    // The banner widget is itself the rim, and the face is its child. The face has to stay within
    // it at both sizes for the dark edge to show.
    const Image* rim = dynamic_cast<const Image*>(hud->WinnerBanner);
    ASSERT_NE(rim, nullptr);
    EXPECT_LT(Luma(rim->color), 0.2f) << "a dark rim sets the banner off the crowd";
    for (const glm::vec2 screen : kScreens)
        EXPECT_TRUE(
            Inside(UiOf(*g.world).ScreenRect(*face, screen), UiOf(*g.world).ScreenRect(*rim, screen)));
    EXPECT_GE(hud->kickOfftext->fontSize, 64);
    EXPECT_GT(Luma(hud->kickOfftext->color) - Luma(face->color), 0.4f) << "light words on the side's colour";
    for (const glm::vec2 screen : kScreens) {
        const Rect banner = UiOf(*g.world).ScreenRect(*hud->WinnerBanner, screen);
        const Rect word = UiOf(*g.world).ScreenRect(*hud->kickOfftext, screen);
        EXPECT_TRUE(Overlap(banner, word)) << "the banner is behind the word";
        EXPECT_TRUE(Inside(banner, Rect{{0.0f, 0.0f}, screen}));
        // The scale turns the label's own units into screen pixels, so that the estimated width
        // can be compared with the banner's rectangle.
        const float unit = UiOf(*g.world).Frame(*hud->kickOfftext, screen).scale.y;
        // The width is estimated at 0.55 of the font size per character. "BLUE Wins" has 9
        // characters, so at size 64 it takes 9 * 64 * 0.55 = 316.8 units before scaling. A longer
        // text or a larger font needs a wider banner.
        EXPECT_LE(hud->kickOfftext->text.size() * hud->kickOfftext->fontSize * 0.55f * unit, banner.size().x)
            << "the word fits its banner";
    }
    // Well past the time after which the kick-off word goes, so a winner's word hidden by the same
    // timing would be caught here.
    g.StepSeconds(10.0);
    EXPECT_TRUE(ShownInTree(hud->kickOfftext)) << "the winner stays for the end screen";
    for (const Widget* w :
         {static_cast<Widget*>(hud->TackleText), static_cast<Widget*>(hud->GKreturnText),
          static_cast<Widget*>(hud->staminaSlider), static_cast<Widget*>(hud->holdTimerSlider),
          hud->crosshairUI, hud->ballPredictionUI, hud->GKLOCKEDUI})
        EXPECT_FALSE(ShownInTree(w)) << w->name();
    ASSERT_TRUE(ShownInTree(hud->RematchUI));
    Button* play = UiOf(*g.world).Find<Button>("SinglePlayerButton");
    Button* join = UiOf(*g.world).Find<Button>("JoinCodeButton");
    ASSERT_TRUE(play && join);
    // Pairs each end screen button with the menu button it has to resemble. Comparing with the
    // live button instead of fixed colours lets the menu be restyled without touching this test,
    // as long as the end screen follows.
    const struct {
        const char* name;
        Button* like;
    } rows[] = {{"RematchButton", play}, {"PlayAgainButton", join}};
    for (const auto& r : rows) {
        Button* b = UiOf(*g.world).Find<Button>(r.name);
        ASSERT_NE(b, nullptr) << r.name;
        EXPECT_EQ(b->color, r.like->color) << r.name;
        ASSERT_TRUE(b->Label() && r.like->Label());
        EXPECT_EQ(b->Label()->color, r.like->Label()->color) << r.name;
        EXPECT_EQ(b->Label()->fontSize, r.like->Label()->fontSize) << r.name;
    }
}

// A full match's characters line up in the end camera's view, each with its score mark above it
// and clear of the edges.
TEST_F(MatchMoments, TheEndRowStandsInTheMiddleOfTheEndCamerasView) {
    std::vector<Player*> all{g.local()};
    // Five characters join the local one, which makes six. Odd turns give Blue and even turns Red,
    // so Red gets three and Blue two besides the local player.
    for (int i = 0; i < 5; ++i)
        all.push_back(g.SpawnCharacter(Vec3(2.0f * i, 0, 5), i % 2 ? Team::Blue : Team::Red));
    g.StepSeconds(4.5);
    EndWith(15, 9);
    g.StepSeconds(1.0);
    const SceneCamera& lens = *g.local()->cam->GetComponent<SceneCamera>();
    const glm::vec2 screen = lens.ScreenSize();
    // Leaves a margin of 6 percent on each side: on a screen 1280 wide, x must lie between 76.8
    // and 1203.2.
    const Rect safe{screen * 0.06f, screen * 0.94f};
    for (Player* p : all) {
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->MVPTEXT && p->MVPTEXT->gameObject().activeInHierarchy());
        // Both the character's position and its mark are tested, since a row that fits by its feet
        // can still push the marks off the top.
        for (const Vec3 at : {p->transform().position(), p->MVPTEXT->transform().position()}) {
            const Vec3 s = lens.WorldToScreen(at);
            // Depth comes first: a point behind the camera can also project to coordinates within
            // the screen.
            EXPECT_GT(s.z, 0.0f) << p->Nickname.Get();
            EXPECT_TRUE(Inside(Rect{{s.x, s.y}, {s.x, s.y}}, safe))
                << p->Nickname.Get() << " at " << s.x << ", " << s.y << " of " << screen.x << " x "
                << screen.y;
        }
    }
    const Vec3 first = lens.WorldToScreen(g.local()->transform().position());
    // The tolerance is 5 percent of the width either way, so 640 plus or minus 64 on a screen 1280
    // wide.
    EXPECT_NEAR(first.x, screen.x * 0.5f, screen.x * 0.05f) << "the first in the middle";
}

// The score marks over the end row reach the screen as labels on plates, whole and readable.
TEST_F(MatchMoments, TheEndScreensScoreMarksAreDrawnOverTheSceneOnScreen) {
    // Set before the end so that it appears in the mark; the search below looks for this exact
    // number.
    g.local()->score = 240;
    g.StepSeconds(4.5);
    EndWith(15, 1);
    g.StepSeconds(1.0);
    UiModel& ui = UiOf(*g.world);
    const SceneCamera* lens = g.local()->cam->GetComponent<SceneCamera>();
    const glm::vec2 screen = lens->ScreenSize();
    WorldLabels labels;
    // The test drives its own label set with the end camera, and the flag says that labels are to
    // be shown. The last call of this test passes false to take them away.
    labels.Update(*g.world, ui, lens, true, screen);
    const Text* mark = nullptr;
    // Labels are numbered, and which one carries the mark is not fixed, so up to eight are
    // searched by their full text. Hidden ones are passed over, as they may hold other text.
    for (int i = 0; i < 8 && !mark; ++i) {
        const Text* t = ui.Find<Text>("WorldLabelText" + std::to_string(i));
        if (t && ShownInTree(t) && t->text == "MVP\nSCORE:\n240") mark = t;
    }
    ASSERT_NE(mark, nullptr) << "the MVP mark is drawn";
    const Rect plate = ui.ScreenRect(*mark->parent(), screen);
    EXPECT_TRUE(Inside(plate, Rect{{0.0f, 0.0f}, screen})) << plate.min.x << ", " << plate.max.x;
    // The longest of the three lines is "SCORE:" with 6 characters, so the plate must be at least
    // 3.3 font sizes wide.
    EXPECT_GE(plate.size().x, 6 * mark->fontSize * 0.55f) << "the longest line fits";
    const Vec3 head = lens->WorldToScreen(g.local()->transform().position() + Vec3(0, 1.8f, 0));
    // Screen y grows upwards here, so the plate's lower edge must have the greater value.
    EXPECT_GT(plate.min.y, head.y) << "above the character's head";
    // Between the winner's banner with the last notice under it and the buttons, the row clear
    // of both.
    for (const Widget* w : {hud->WinnerBanner, static_cast<Widget*>(hud->notifText), hud->RematchUI})
        EXPECT_FALSE(Overlap(plate, ui.ScreenRect(*w, screen)))
            << w->name() << " " << plate.min.y << ".." << plate.max.y << " vs "
            << ui.ScreenRect(*w, screen).min.y;
    for (const char* tag : {"WorldLabelText0", "WorldLabelText1"}) {
        const Text* other = ui.Find<Text>(tag);
        // Skips the mark itself, which would overlap its own plate, and labels that are absent or
        // hidden.
        if (other && other != mark && ShownInTree(other)) {
            EXPECT_FALSE(Overlap(plate, ui.ScreenRect(*other->parent(), screen))) << other->text;
        }
    }
    const Vec3 feet = lens->WorldToScreen(g.local()->transform().position());
    EXPECT_GT(feet.y, ui.ScreenRect(*hud->RematchUI, screen).max.y) << "the feet above the buttons";

    labels.Update(*g.world, ui, lens, false, screen);  // the menu over the match
    // The plate is the parent, so hiding it takes the text along. The mark is still read after the
    // update, which relies on labels being hidden and not destroyed.
    EXPECT_FALSE(ShownInTree(mark->parent()));
}

TEST_F(MatchMoments, RedsWinIsOnRedsColour) {
    // Ends the match straight after the start, before any kick-off word has been on, so the banner
    // does not depend on an earlier one.
    EndWith(2, 15);
    EXPECT_EQ(hud->kickOfftext->text, "RED Wins");
    ASSERT_NE(FaceOf(*hud), nullptr);
    EXPECT_EQ(FaceOf(*hud)->color, TeamColor(Team::Red));
}

// ------------------------------------------------------------------------------ menus
TEST_F(MatchMoments, TheDesktopOptionsHaveNoResolutionRowAndTheVersionKeepsClearOfTheHud) {
    World& w = *g.world;
    // The rows expected below hold for the desktop only, so this condition is asserted first.
    ASSERT_TRUE(OptionsOf(g.gm()).IsPC);
    // Esc over a match: the menu shows over the HUD's corner plates.
    g.StepSeconds(4.5);
    // The call below is a toggle: with the menu already open it would close it, and the checks
    // after it would test the wrong state.
    ASSERT_FALSE(ShownInTree(MenuOf(g.gm()).PanelGroup)) << "the match shows";
    MenuOf(g.gm()).TogglePanelVisibility();
    ASSERT_TRUE(ShownInTree(MenuOf(g.gm()).PanelGroup)) << "Esc: the menu over the match";
    const Widget* version = UiOf(w).Find("Version");
    ASSERT_TRUE(ShownInTree(version));
    for (const glm::vec2 screen : kScreens) {
        const Rect at = UiOf(w).ScreenRect(*version, screen);
        EXPECT_TRUE(Inside(at, Rect{{0.0f, 0.0f}, screen}));
        for (const char* plate : {"DefencePlate", "AttackPlate", "holdTimerSlider", "LeaveButton"})
            EXPECT_FALSE(Overlap(at, UiOf(w).ScreenRect(*UiOf(w).Find(plate), screen)))
                << plate << " at " << screen.x;
    }

    const Widget* label = UiOf(w).Find("ResolutionLabel");
    // Makes the later check mean that the label is hidden, since an absent one would pass it too.
    ASSERT_NE(label, nullptr);
    // The pages are swapped by hand, so the test does not depend on the button that normally leads
    // there.
    UiOf(w).Find("StartMenuUI")->SetActive(false);
    UiOf(w).Find("OptionsUI")->SetActive(true);
    // Proves that the options page is really showing; otherwise the two hidden rows would say
    // nothing.
    EXPECT_TRUE(ShownInTree(OptionsOf(g.gm()).shadowsToggle));
    EXPECT_FALSE(ShownInTree(label)) << "no label without its choice";
    EXPECT_FALSE(ShownInTree(OptionsOf(g.gm()).resolutionDropdown));
}

TEST(MenuStatus, TheStatusLineSitsOnADarkPlateOnlyWhileThereIsOne) {
    Harness h(GameSchema());
    Harness::Client& c = AddGameClient(h, "a");
    h.Step();  // the menu's first frame
    UIGameMenu& menu = *c.world->FindObjectOfType<UIGameMenu>(true);
    ASSERT_NE(menu.StatusPlate, nullptr);
    EXPECT_FALSE(ShownInTree(menu.StatusPlate)) << "idle: no plate";
    menu.StartGame(UIGameMenu::kPublic);
    // The text is set some time after the call, so the harness steps until it appears and fails if
    // it does not.
    ASSERT_TRUE(h.StepUntil([&] { return menu.StatusText->text == "Connecting..."; }));
    ASSERT_TRUE(ShownInTree(menu.StatusText));
    ASSERT_TRUE(ShownInTree(menu.StatusPlate));
    const Panel* plate = dynamic_cast<const Panel*>(menu.StatusPlate);
    ASSERT_NE(plate, nullptr);
    // Opacity has a check of its own because Luma ignores alpha: a dark but nearly clear plate
    // would pass the contrast check and still let the background through.
    EXPECT_GT(plate->color.w, 0.7f);
    EXPECT_GT(Luma(menu.StatusText->color) - Luma(plate->color), 0.5f) << "light words on a dark plate";
    for (const glm::vec2 screen : kScreens) {
        const Rect words = UiOf(*c.world).ScreenRect(*menu.StatusText, screen);
        const Rect back = UiOf(*c.world).ScreenRect(*menu.StatusPlate, screen);
        const float unit = UiOf(*c.world).Frame(*menu.StatusText, screen).scale.y;
        EXPECT_TRUE(Inside(words, back));
        // The same width estimate as for the winner's banner: "Connecting..." has 13 characters,
        // so it needs 7.15 font sizes before scaling.
        EXPECT_LE(menu.StatusText->text.size() * menu.StatusText->fontSize * 0.55f * unit, back.size().x);
    }
}

}  // namespace
}  // namespace hw::test
