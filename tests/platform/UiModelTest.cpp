/*
 * Tests the widget model without drawing: layout, the widget tree, control values with their
 * events, and clicks. A UiModel owns the widgets and hands out references, which stay usable until
 * the widget or an ancestor is destroyed. Positions pass from anchors, pivots and parent scales to
 * screen rectangles; Raycast searches those from the top down, and ClickAt passes the hit to a
 * control. Later siblings lie above earlier ones, so the order of creation matters in the click
 * tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/Ui.h"

namespace hw {
namespace {

// This equals the canvas reference size, so one layout unit is one pixel here. The origin is at
// the bottom left and y grows upwards.
constexpr glm::vec2 kScreen{1280.0f, 720.0f};

void ExpectRect(const Rect& r, glm::vec2 min, glm::vec2 max, const std::string& what) {
    EXPECT_FLOAT_EQ(r.min.x, min.x) << what;
    EXPECT_FLOAT_EQ(r.min.y, min.y) << what;
    EXPECT_FLOAT_EQ(r.max.x, max.x) << what;
    EXPECT_FLOAT_EQ(r.max.y, max.y) << what;
}

// --- layout ------------------------------------------------------------------------------------

TEST(UiLayout, AnchorsPivotsAndScalesPlaceWidgetsOnScreen) {
    struct Case {
        const char* what;
        RectTransform rect;
        glm::vec2 min, max;
    };
    // At puts the pivot at the anchor's own fraction, here the middle. The screen centre is (640,
    // 360), so a 100 by 50 box spans 590 to 690 and 335 to 385.
    RectTransform centred = RectTransform::At({0.5f, 0.5f}, {0.0f, 0.0f}, {100.0f, 50.0f});
    RectTransform scaled = centred;
    scaled.localScale = {2.0f, 2.0f, 1.0f};
    RectTransform margins = RectTransform::Stretch();
    // On a stretched widget sizeDelta is added to the parent's size: 1280 - 20 = 1260 wide,
    // leaving 10 at each side, and 720 - 40 = 680 high, leaving 20.
    margins.sizeDelta = {-20.0f, -40.0f};
    RectTransform offsetPivot = centred;
    // The pivot is now the top left corner. It lands at (640 - 300, 360 + 150) = (340, 510), and
    // the box extends right and down from there.
    offsetPivot.pivot = {0.0f, 1.0f};
    offsetPivot.anchoredPosition = {-300.0f, 150.0f};
    RectTransform bottomBand;  // stretched across the bottom, 80 high
    bottomBand.anchorMin = {0.0f, 0.0f};
    bottomBand.anchorMax = {1.0f, 0.0f};
    bottomBand.pivot = {0.5f, 0.0f};
    bottomBand.sizeDelta = {0.0f, 80.0f};
    const Case cases[] = {
        {"centred", centred, {590, 335}, {690, 385}},
        {"top right corner", RectTransform::At({1, 1}, {-10, -10}, {200, 100}), {1070, 610}, {1270, 710}},
        {"stretched with margins", margins, {10, 20}, {1270, 700}},
        {"scaled about its pivot", scaled, {540, 310}, {740, 410}},
        {"pivot at its top left", offsetPivot, {340, 460}, {440, 510}},
        {"bottom band", bottomBand, {0, 0}, {1280, 80}},
    };
    for (const Case& c : cases) {
        UiModel ui;
        Panel& p = ui.Create<Panel>("p");
        p.rect = c.rect;
        ExpectRect(ui.ScreenRect(p, kScreen), c.min, c.max, c.what);
    }
}

TEST(UiLayout, ChildrenFollowTheirParentsScaleAndTheCanvasFollowsTheScreen) {
    UiModel ui;
    Panel& hud = ui.Create<Panel>("hud");
    hud.rect = RectTransform::At({0.0f, 0.0f}, {100.0f, 100.0f}, {200.0f, 200.0f});
    hud.rect.localScale = {1.5f, 1.5f, 1.0f};
    Image& icon = ui.Create<Image>("icon", &hud);
    // In the panel's own units the icon spans 170 to 190 on each axis. Scaled by 1.5 that is 255
    // to 285, and the panel's corner at 100 moves it to 355 to 385.
    icon.rect = RectTransform::At({1.0f, 1.0f}, {-10.0f, -10.0f}, {20.0f, 20.0f});
    // hud spans 100..400 on screen; the icon's top right sits 10 units (15 px) in from its corner.
    ExpectRect(ui.ScreenRect(icon, kScreen), {355, 355}, {385, 385}, "child of scaled parent");

    // Twice the reference size: everything doubles.
    ExpectRect(ui.ScreenRect(icon, kScreen * 2.0f), {710, 710}, {770, 770}, "double screen");
    // A taller screen: the canvas scale blends width (1x) and height (2x) ratios to sqrt(2).
    const float s = std::sqrt(2.0f);
    Rect tall = ui.ScreenRect(icon, {1280.0f, 1440.0f});
    EXPECT_NEAR(tall.min.x, 355.0f * s, 1e-3f);
    EXPECT_NEAR(tall.max.y, 385.0f * s, 1e-3f);
}

TEST(UiLayout, ADraggedWidgetsPivotLandsOnThePointer) {
    UiModel ui;
    Panel& hud = ui.Create<Panel>("hud");
    hud.rect = RectTransform::Stretch();
    // Halved about its centre, the panel covers 320 to 960 by 180 to 540, which puts the button's
    // anchor at (960, 180). The finger is (-760, 320) pixels from there, so the offset must be
    // (-1520, 640) units: SetScreenPosition has to undo the parent's scale.
    hud.rect.localScale = {0.5f, 0.5f, 1.0f};
    Button& shoot = ui.CreateButton("Shoot", &hud, "");
    shoot.rect = RectTransform::At({1.0f, 0.0f}, {-150.0f, 120.0f}, {120.0f, 120.0f});
    shoot.rect.pivot = {0.5f, 0.5f};
    // The zero z scale must not disturb the flat layout; the rectangle still has to contain the
    // finger.
    shoot.rect.localScale = {1.2f, 1.2f, 0.0f};

    const glm::vec2 finger{200.0f, 500.0f};
    ui.SetScreenPosition(shoot, finger, kScreen);
    glm::vec2 pivot = ui.ScreenPosition(shoot, kScreen);
    EXPECT_NEAR(pivot.x, finger.x, 1e-3f);
    EXPECT_NEAR(pivot.y, finger.y, 1e-3f);
    EXPECT_TRUE(ui.ScreenRect(shoot, kScreen).Contains(finger));
}

// --- tree --------------------------------------------------------------------------------------

TEST(UiTree, FindsByNameInTreeOrderHiddenOnesIncluded) {
    UiModel ui;
    Panel& menu = ui.Create<Panel>("Menu");
    menu.SetActive(false);
    Text& first = ui.Create<Text>("Label", &menu);
    ui.Create<Image>("Label");
    // The inner Create runs first and gives the Online panel, which becomes the parent of Status.
    Text& nested = ui.Create<Text>("Status", &ui.Create<Panel>("Online"));

    EXPECT_EQ(ui.Find("Label"), &first);
    EXPECT_EQ(ui.FindAll("Label").size(), 2u);
    // The typed search skips the Text of the same name, found first in tree order, and goes on to
    // the Image.
    EXPECT_EQ(ui.Find<Image>("Label"), ui.FindAll("Label")[1]);
    EXPECT_EQ(ui.Find<Button>("Label"), nullptr);
    EXPECT_EQ(ui.Find("Status"), &nested);
    // A widget's own flag stays set when an ancestor is hidden; the hierarchy check takes the
    // ancestors into account.
    EXPECT_FALSE(first.activeInHierarchy());
    EXPECT_TRUE(first.activeSelf());

    // Destroying a parent takes its children along, so menu and first must not be used after this
    // call.
    ui.Destroy(menu);
    EXPECT_EQ(ui.Find("Menu"), nullptr);
    EXPECT_EQ(ui.Find("Label"), ui.Find<Image>("Label"));
    ui.Destroy(ui.root());  // the root stays
    EXPECT_EQ(ui.Find("Canvas"), &ui.root());
}

TEST(UiTree, DefaultControlsCarryTheirLabels) {
    UiModel ui;
    Button& b = ui.CreateButton("Play", nullptr, "PLAY");
    Toggle& t = ui.CreateToggle("Hair0", nullptr, "Hair 0");
    ASSERT_NE(b.Label(), nullptr);
    EXPECT_EQ(b.Label()->text, "PLAY");
    ASSERT_NE(t.Label(), nullptr);
    EXPECT_EQ(t.Label()->text, "Hair 0");
    ASSERT_NE(t.FindChild("Background"), nullptr);
    EXPECT_NE(t.FindChild("Background")->FindChild("Checkmark"), nullptr);
}

// --- values and listeners ----------------------------------------------------------------------

TEST(UiControls, ToggleNotifiesOnlyOnChange) {
    // A new toggle is off, so the first SetIsOn(false) changes nothing. The silent switch to off
    // also makes the following SetIsOn(false) no change, which leaves two events, both true.
    Toggle t("Crowd");
    std::vector<bool> seen;
    t.onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
    t.SetIsOn(false);
    t.SetIsOn(true);
    t.SetIsOn(true);
    t.SetIsOnWithoutNotify(false);
    t.SetIsOn(false);
    t.SetIsOn(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    EXPECT_TRUE(t.isOn());
}

TEST(UiControls, SliderKeepsItsValueInsideTheLimits) {
    Slider s("staminaSlider");
    std::vector<float> seen;
    s.onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    s.SetMaxValue(100.0f);
    s.SetValue(150.0f);  // clamped to 100
    s.SetValue(200.0f);  // still 100: no event
    // A NaN is ignored: it neither replaces the 100 nor raises an event.
    s.SetValue(std::nanf(""));
    s.SetMaxValue(80.0f);  // the value follows the limit down
    s.SetValueWithoutNotify(-5.0f);
    EXPECT_EQ(s.value(), 0.0f);
    // With whole numbers on, 41.6 is rounded to 42. The list of events is compared before the
    // value is set to 0.25 * 80 = 20, so 20 is not in it.
    s.SetWholeNumbers(true);
    s.SetValue(41.6f);
    EXPECT_EQ(seen, (std::vector<float>{100.0f, 80.0f, 42.0f}));
    EXPECT_FLOAT_EQ(s.normalizedValue(), 42.0f / 80.0f);
    s.SetNormalizedValue(0.25f);
    EXPECT_EQ(s.value(), 20.0f);
}

TEST(UiControls, InputFieldCutsToItsLimitInCharacters) {
    InputField f("NicknameText");
    std::vector<std::string> changed, ended;
    f.onValueChanged.AddListener([&](const std::string& t) { changed.push_back(t); });
    f.onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });
    // The limit counts characters, not bytes, so ë and the emoji take one place each and are not
    // split.
    f.SetCharacterLimit(4);
    f.SetText("Zoë🏀xyz");  // four characters, seven bytes kept
    EXPECT_EQ(f.text(), "Zoë🏀");
    f.SetText("Zoë🏀!!");  // cut to the same text: no event
    // Lowering the limit cuts the text already held, and that counts as a change with its own
    // event.
    f.SetCharacterLimit(2);
    EXPECT_EQ(f.text(), "Zo");
    // A limit of 0 means no limit: all 13 letters of the next text are kept.
    f.SetCharacterLimit(0);
    f.SetText("LongerNameNow");
    // The silent setter adds nothing to changed, yet EndEdit reports the text it left behind.
    f.SetTextWithoutNotify("Quiet");
    f.EndEdit();
    EXPECT_EQ(changed, (std::vector<std::string>{"Zoë🏀", "Zo", "LongerNameNow"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"Quiet"}));
}

TEST(UiControls, DropdownValueIsAlwaysAnOption) {
    Dropdown d("RegionDropdown");
    std::vector<int> seen;
    d.onValueChanged.AddListener([&](int v) { seen.push_back(v); });
    d.SetValue(3);  // no options yet: ignored
    EXPECT_EQ(d.value(), 0);
    EXPECT_EQ(d.captionText(), "");
    // The last index is now 4, so 9 is pulled down to 4 and raises an event, and setting 4 again
    // does not. The silent -2 becomes 0, and ClearOptions returns to 0 without an event.
    d.AddOptions({"asia", "us", "eu", "sa", "best"});
    d.SetValue(9);
    d.SetValue(4);
    d.SetValueWithoutNotify(-2);
    EXPECT_EQ(d.captionText(), "asia");
    d.SetValue(2);
    EXPECT_EQ(d.captionText(), "eu");
    d.ClearOptions();
    EXPECT_EQ(d.value(), 0);
    EXPECT_EQ(seen, (std::vector<int>{4, 2}));
}

TEST(UiControls, ListenersMayRemoveThemselvesOrDestroyTheirWidget) {
    UiModel ui;
    Panel& dialog = ui.Create<Panel>("UnlockPrompt");
    Button& cancel = ui.CreateButton("Cancel", &dialog, "Cancel");
    int calls = 0;
    // The id is declared before the listener because the lambda refers to it; it gets its value
    // once AddListener returns, before a click can happen.
    UiEvent<>::Id once = 0;
    once = cancel.onClick.AddListener([&] {
        ++calls;
        // Removing a listener during its own call must not make the event skip the next one, hence
        // two calls from one click.
        cancel.onClick.RemoveListener(once);
    });
    cancel.onClick.AddListener([&] { ++calls; });
    EXPECT_TRUE(ui.Click(cancel));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(cancel.onClick.listenerCount(), 1u);

    // The button is destroyed while its own event is running. After the click both references are
    // dead, so the test looks the widget up by name.
    cancel.onClick.AddListener([&] { ui.Destroy(dialog); });
    EXPECT_TRUE(ui.Click(cancel));
    EXPECT_EQ(ui.Find("Cancel"), nullptr);
}

// --- rays and clicks ---------------------------------------------------------------------------

// A menu panel in a canvas group over a full-screen backdrop, with a play button in its middle.
class UiRaycastTest : public ::testing::Test {
protected:
    // Backdrop is created first and so lies underneath. The button's listener captures this, which
    // works because the model is a member of the same fixture.
    UiRaycastTest()
        : backdrop(ui.Create<Image>("Backdrop")),
          group(ui.Create<CanvasGroup>("PanelGroup")),
          play(ui.CreateButton("Play", &group, "PLAY")) {
        backdrop.rect = RectTransform::Stretch();
        group.rect = RectTransform::Stretch();
        play.rect = RectTransform::At({0.5f, 0.5f}, {0.0f, 0.0f}, {200.0f, 60.0f});
        play.onClick.AddListener([this] { ++clicks; });
    }

    std::vector<std::string> NamesAt(glm::vec2 p) {
        std::vector<std::string> names;
        for (Widget* w : ui.Raycast(p, kScreen)) names.push_back(w->name());
        return names;
    }

    // The model has to be declared before the references: members are initialised in declaration
    // order, and the references are bound to widgets it creates.
    UiModel ui;
    Image& backdrop;
    CanvasGroup& group;
    Button& play;
    int clicks = 0;
    const glm::vec2 centre{640.0f, 360.0f};
};

TEST_F(UiRaycastTest, TopmostHitComesFirstAndClicksReachTheButton) {
    // Text is the label inside the button, so it lies above its parent. The group itself is not
    // listed, as it offers no surface to hit.
    EXPECT_EQ(NamesAt(centre), (std::vector<std::string>{"Text", "Play", "Backdrop"}));
    EXPECT_EQ(NamesAt({10.0f, 10.0f}), (std::vector<std::string>{"Backdrop"}));
    // The topmost hit is the label, which is no control, so the click is handed up to the button
    // around it.
    EXPECT_EQ(ui.ClickAt(centre, kScreen), &play);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ui.ClickAt({10.0f, 10.0f}, kScreen), nullptr);
}

TEST_F(UiRaycastTest, CanvasGroupsAndShownFlagsDecideWhatIsHit) {
    group.blocksRaycasts = false;  // the faded-out menu lets clicks through
    EXPECT_EQ(NamesAt(centre), (std::vector<std::string>{"Backdrop"}));
    group.blocksRaycasts = true;

    // The group still catches the ray, so the click is used up here and does not fall through to
    // the backdrop.
    group.interactable = false;  // hit, but inert
    EXPECT_EQ(NamesAt(centre).front(), "Text");
    EXPECT_EQ(ui.ClickAt(centre, kScreen), nullptr);
    EXPECT_FALSE(ui.Click(play));
    EXPECT_FALSE(play.IsInteractable());
    group.interactable = true;

    // The group's alpha is passed down to the label, whose effective value becomes 0.25.
    group.alpha = 0.25f;  // a fade does not stop rays
    EXPECT_FLOAT_EQ(play.Label()->EffectiveAlpha(), 0.25f);
    EXPECT_EQ(NamesAt(centre).front(), "Text");

    group.SetActive(false);
    EXPECT_EQ(NamesAt(centre), (std::vector<std::string>{"Backdrop"}));
    EXPECT_FALSE(ui.Click(play));
    group.SetActive(true);

    play.interactable = false;
    EXPECT_EQ(ui.ClickAt(centre, kScreen), nullptr);
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiRaycastTest, ALockOverlayCatchesTheClicksOfItsToggle) {
    Toggle& glasses = ui.CreateToggle("Glasses1", nullptr, "Shades");
    glasses.rect = RectTransform::At({0.0f, 0.0f}, {100.0f, 100.0f}, {160.0f, 40.0f});
    // With the label out of the way, the point, which is the toggle's centre, tests the toggle's
    // remaining parts.
    glasses.Label()->raycastTarget = false;
    const glm::vec2 onToggle{180.0f, 120.0f};
    EXPECT_EQ(ui.ClickAt(onToggle, kScreen), &glasses);
    EXPECT_TRUE(glasses.isOn());

    // The overlay is added last among the toggle's children and so is hit first. Being a control
    // itself, it keeps the click, and the toggle's state stays as it was.
    Button& lock = ui.Create<Button>("LockOverlay", &glasses);
    lock.rect = RectTransform::Stretch();
    lock.rect.localScale = {1.3f, 1.3f, 1.3f};
    int asked = 0;
    lock.onClick.AddListener([&] { ++asked; });
    EXPECT_EQ(ui.ClickAt(onToggle, kScreen), &lock);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(glasses.isOn());

    lock.SetActive(false);  // bought: the toggle takes clicks again
    // The toggle was still on from the first click, so this one switches it off.
    ui.ClickAt(onToggle, kScreen);
    EXPECT_FALSE(glasses.isOn());
}

TEST_F(UiRaycastTest, LaterSiblingsAreOnTop) {
    Image& dim = ui.Create<Image>("Dim");
    dim.rect = RectTransform::Stretch();
    EXPECT_EQ(NamesAt(centre).front(), "Dim");
    EXPECT_EQ(ui.ClickAt(centre, kScreen), nullptr);  // blocked by a picture, not a control

    // Moving the group to the end of its siblings lifts the button and label with it, above Dim.
    group.SetAsLastSibling();
    EXPECT_EQ(NamesAt(centre), (std::vector<std::string>{"Text", "Play", "Dim", "Backdrop"}));
    // A widget that is no raycast target drops out of the hits altogether, wherever it stands in
    // the order.
    dim.raycastTarget = false;
    group.SetAsLastSibling();
    EXPECT_EQ(NamesAt(centre), (std::vector<std::string>{"Text", "Play", "Backdrop"}));
}

}  // namespace
}  // namespace hw
