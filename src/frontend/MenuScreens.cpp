/*
 * Builds the menu in code under one full-screen "MenuPanel" group and hands the widgets to
 * UIGameMenu and Options through their pointer members. BuildMenuScreens is the entry: it removes
 * the previous group, then builds the start panel before the options screen and the reward code
 * field, which add buttons to it. Clicks and value changes reach the two objects through lambdas
 * that hold them by reference, so both must outlive the widgets. Widgets placed by position take
 * an offset from the middle of their parent, with y growing upward.
 */
#include "frontend/MenuScreens.h"

#include <string>

#include "frontend/Options.h"
#include "frontend/Settings.h"
#include "common/Show.h"
#include "frontend/UIGameMenu.h"
#include "hoopwire/Version.h"
#include "platform/Services.h"
#include "platform/engine/Engine.h"

// Sections: [helpers] [start panel] [online panel] [options screen] [remote sheet] [the screens]

namespace hw {

namespace {

// ---------------------------------------------------------------------------------[helpers]
const Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Color kOrange{0.95f, 0.5f, 0.12f, 1.0f};
const Color kSlate{0.22f, 0.27f, 0.36f, 1.0f};
// Opaque: over a match the kick-off word, the side choice and the arena's signs would read
// through the menu's fields.
const Color kMenuFace{0.05f, 0.07f, 0.12f, 1.0f};

Text& Label(UiModel& ui, Widget* parent, std::string name, glm::vec2 pos, glm::vec2 size, std::string text,
            int fontSize = 18, TextAnchor align = TextAnchor::MiddleLeft) {
    return MenuLabel(ui, parent, std::move(name), pos, size, std::move(text), fontSize, align);
}

// The look is applied after CreateButton because ApplyButtonLook also restyles the label the
// button was given.
Button& MenuButton(UiModel& ui, Widget* parent, std::string name, std::string label, glm::vec2 pos,
                   glm::vec2 size, ButtonLook look = ButtonLook::Main) {
    Button& b = ui.CreateButton(std::move(name), parent, std::move(label));
    b.rect = RectTransform::At({0.5f, 0.5f}, pos, size);
    ApplyButtonLook(b, look);
    return b;
}

InputField& Field(UiModel& ui, Widget* parent, std::string name, glm::vec2 pos, glm::vec2 size,
                  std::string placeholder, int limit) {
    InputField& f = ui.Create<InputField>(std::move(name), parent);
    f.rect = RectTransform::At({0.5f, 0.5f}, pos, size);
    f.placeholder = std::move(placeholder);
    f.SetCharacterLimit(limit);
    return f;
}

// value is an index into options, so the options are added first. It is set without notifying, so
// building a screen is not taken for a choice made by the player.
Dropdown& Choice(UiModel& ui, Widget* parent, std::string name, glm::vec2 pos, glm::vec2 size,
                 const std::vector<std::string>& options, int value) {
    Dropdown& d = ui.Create<Dropdown>(std::move(name), parent);
    d.rect = RectTransform::At({0.5f, 0.5f}, pos, size);
    d.AddOptions(options);
    d.SetValueWithoutNotify(value);
    return d;
}

Panel& Box(UiModel& ui, Widget* parent, std::string name, glm::vec2 pos, glm::vec2 size, Color color) {
    Panel& p = ui.Create<Panel>(std::move(name), parent);
    p.rect = RectTransform::At({0.5f, 0.5f}, pos, size);
    p.color = color;
    return p;
}

// -----------------------------------------------------------------------------[start panel]
void BuildBotChoice(UiModel& ui, Widget* panel, UIGameMenu& menu) {
    // The position in this list is the difficulty number kept in menu.bots: 0 Easy, 1 Medium, 2
    // Hard. Both sides' dropdowns use it, so a new order would change the meaning of each number.
    const std::vector<std::string> levels{"Easy", "Medium", "Hard"};
    Label(ui, panel, "BotsTitle", {-150, -10}, {260, 30}, "PLAY VS BOTS", 20);
    Label(ui, panel, "AlliesLabel", {-230, -50}, {100, 30}, "Allies");
    // The entries are the counts themselves in order from 0, so the selected index can be stored
    // as the number of bots: picking "2" reports index 2. A list that skipped a number would break
    // that match.
    Dropdown& allies =
        Choice(ui, panel, "AllyBots", {-125, -50}, {90, 32}, {"0", "1", "2"}, menu.bots.allies);
    Dropdown& allyLevel =
        Choice(ui, panel, "AllyDifficulty", {-15, -50}, {110, 32}, levels, menu.bots.allyDifficulty);
    Label(ui, panel, "EnemiesLabel", {-230, -90}, {100, 30}, "Enemies");
    Dropdown& enemies =
        Choice(ui, panel, "EnemyBots", {-125, -90}, {90, 32}, {"0", "1", "2", "3"}, menu.bots.enemies);
    Dropdown& enemyLevel =
        Choice(ui, panel, "EnemyDifficulty", {-15, -90}, {110, 32}, levels, menu.bots.enemyDifficulty);
    menu.allyNumberDropDown = &allies;
    menu.enemyNumberDropDown = &enemies;
    menu.allyDifficultyDrop = &allyLevel;
    menu.enemyDifficultyDrop = &enemyLevel;
    // From here on each change goes straight into menu.bots, the same fields the starting values
    // came from, so a rebuilt menu shows the last choices.
    allies.onValueChanged.AddListener([&menu](int v) { menu.bots.allies = v; });
    enemies.onValueChanged.AddListener([&menu](int v) { menu.bots.enemies = v; });
    allyLevel.onValueChanged.AddListener([&menu](int v) { menu.bots.allyDifficulty = v; });
    enemyLevel.onValueChanged.AddListener([&menu](int v) { menu.bots.enemyDifficulty = v; });
    Button& play = MenuButton(ui, panel, "SinglePlayerButton", "PLAY", {-125, -140}, {300, 44});
    play.onClick.AddListener([&menu] { menu.StartGame(UIGameMenu::kSinglePlayer); });
    menu.allJoinButtons.push_back(&play);
}

void BuildOnlineChoice(UiModel& ui, Widget* panel, UIGameMenu& menu) {
    Label(ui, panel, "OnlineTitle", {170, 140}, {260, 30}, "ONLINE", 20);
    Button& pub = MenuButton(ui, panel, "PublicButton", "PUBLIC MATCH", {170, 95}, {300, 44});
    pub.onClick.AddListener([&menu] { menu.StartGame(UIGameMenu::kPublic); });
    // The click handlers pass only a mode, so the typed text has to be taken from these members:
    // RoomTextPublic stands beside JOIN BY CODE, RoomTextPrivate beside PRIVATE ROOM.
    menu.RoomTextPublic = &Field(ui, panel, "RoomTextPublic", {95, 40}, {150, 40}, "Room code", 16);
    Button& code =
        MenuButton(ui, panel, "JoinCodeButton", "JOIN BY CODE", {250, 40}, {150, 40}, ButtonLook::Other);
    code.onClick.AddListener([&menu] { menu.StartGame(UIGameMenu::kJoinByCode); });
    menu.RoomTextPrivate = &Field(ui, panel, "RoomTextPrivate", {95, -10}, {150, 40}, "Room name", 16);
    Button& room =
        MenuButton(ui, panel, "PrivateButton", "PRIVATE ROOM", {250, -10}, {150, 40}, ButtonLook::Other);
    room.onClick.AddListener([&menu] { menu.StartGame(UIGameMenu::kPrivateRoom); });
    for (Button* b : {&pub, &code, &room}) menu.allJoinButtons.push_back(b);
}

Widget& BuildStartPanel(UiModel& ui, Widget* root, UIGameMenu& menu) {
    Panel& panel = Box(ui, root, "StartMenuUI", {0, -20}, {720, 420}, kMenuFace);
    Label(ui, &panel, "NicknameLabel", {-230, 170}, {120, 30}, "Nickname");
    menu.NicknameText = &Field(ui, &panel, "NicknameText", {-80, 170}, {200, 36}, "Nickname", 16);
    Label(ui, &panel, "RegionLabel", {-230, 120}, {120, 30}, "Region");
    // Index 4 is the last of the five entries, "Best region". The choice is known by its index, so
    // a new region inserted before it would shift the numbers.
    menu.RegionDropdown = &Choice(ui, &panel, "RegionDropdown", {-80, 120}, {200, 36},
                                  {"Asia", "US", "Europe", "South America", "Best region"}, 4);
    menu.RegionDropdown->onValueChanged.AddListener([&menu](int) { menu.OnRegionChanged(); });
    BuildBotChoice(ui, &panel, menu);
    BuildOnlineChoice(ui, &panel, menu);
    // Outside pages along the bottom.
    struct Link {
        const char* name;
        const char* label;
        void (UIGameMenu::*open)();
        float x;
    };
    // Positions are 110 apart and the buttons 100 wide, which leaves gaps of 10. A fourth link at
    // 390 would pass the panel's right edge, 360 from its middle.
    for (const Link& l : {Link{"YoutubeButton", "VIDEOS", &UIGameMenu::YoutubeLink, 60},
                          Link{"DiscordButton", "DISCORD", &UIGameMenu::DiscordLink, 170},
                          Link{"PrivacyButton", "PRIVACY", &UIGameMenu::PrivacyPolicyLink, 280}}) {
        Button& b = MenuButton(ui, &panel, l.name, l.label, {l.x, -180}, {100, 34}, ButtonLook::Other);
        // open is copied into the lambda: l refers to an element of the temporary list, which is
        // gone when the loop ends, before a click can come.
        b.onClick.AddListener([&menu, open = l.open] { (menu.*open)(); });
    }
    return panel;
}

// ----------------------------------------------------------------------------[online panel]
void BuildStatus(UiModel& ui, Widget* root, UIGameMenu& menu) {
    Panel& online = Box(ui, root, "OnlineUI", {0, -20}, {520, 160}, kMenuFace);
    // The online panel, the status plate and the two buttons all start hidden and are handed to
    // the menu as pointers, through which it can show them.
    online.SetActive(false);
    Label(ui, &online, "Title", {0, 40}, {500, 40}, "ONLINE", 26, TextAnchor::MiddleCenter);
    menu.onlineUI = &online;
    // The status sits below the panels, over the floor: a dark plate keeps it readable there.
    Panel& plate = Box(ui, root, "StatusPlate", {0, -260}, {700, 44}, Color(0.05f, 0.07f, 0.12f, 0.85f));
    plate.SetActive(false);
    menu.StatusPlate = &plate;
    menu.StatusText = &Label(ui, &plate, "StatusText", {0, 0}, {700, 36}, "", 22, TextAnchor::MiddleCenter);
    // Replaces the position and size just given, so the text follows the plate's size.
    menu.StatusText->rect = RectTransform::Stretch();
    // CANCEL and LEAVE MATCH share one spot below the status plate: the plate is at -260 and they
    // are at -310, each 44 high, which leaves a gap of 6.
    Button& cancel = MenuButton(ui, root, "CancelButton", "CANCEL", {0, -310}, {200, 44}, ButtonLook::Other);
    cancel.onClick.AddListener([&menu] { menu.CancelPress(); });
    cancel.SetActive(false);
    menu.CancelButton = &cancel;
    Button& leave = MenuButton(ui, root, "LeaveButton", "LEAVE MATCH", {0, -310}, {220, 44});
    leave.onClick.AddListener([&menu] { menu.DisconnectClicked(); });
    leave.SetActive(false);
    menu.LeaveButton = &leave;
}

// --------------------------------------------------------------------------[options screen]
void BuildOptions(UiModel& ui, Widget* root, Options& options, Widget& startPanel) {
    // The screen starts hidden and shares the start panel's place; the two take turns through the
    // OPTIONS and BACK buttons below.
    Panel& screen = Box(ui, root, "OptionsUI", {0, -20}, {560, 500}, Color(0.05f, 0.07f, 0.12f, 0.92f));
    screen.SetActive(false);
    Label(ui, &screen, "Title", {0, 160}, {500, 40}, "OPTIONS", 26, TextAnchor::MiddleCenter);
    Label(ui, &screen, "SensLabel", {-170, 105}, {180, 30}, "Sensitivity X / Y");
    options.inputfieldX = &Field(ui, &screen, "SensX", {30, 105}, {100, 36}, "3", 8);
    options.inputfieldY = &Field(ui, &screen, "SensY", {150, 105}, {100, 36}, "3", 8);
    // One handler serves both fields: the typed string is ignored and UpdateNewSens is called when
    // the editing of either ends.
    for (InputField* f : {options.inputfieldX, options.inputfieldY})
        f->onEndEdit.AddListener([&options](const std::string&) { options.UpdateNewSens(); });
    // One row, so a build without the choice (the desktop's window sets its own size) hides both.
    Panel& row = Box(ui, &screen, "ResolutionRow", {0, 55}, {520, 40}, Color(0.0f, 0.0f, 0.0f, 0.0f));
    Label(ui, &row, "ResolutionLabel", {-170, 0}, {180, 30}, "Resolution");
    options.resolutionDropdown = &Choice(ui, &row, "ResolutionDropdown", {90, 0}, {220, 36},
                                         Options::ResolutionLabels(options.resolutionOptions16by9), 2);
    options.resolutionRow = &row;
    options.shadowsToggle = &ui.CreateToggle("ShadowsToggle", &screen, "Shadows");
    options.shadowsToggle->rect = RectTransform::At({0.5f, 0.5f}, {-100, 0}, {160, 36});
    options.CrowdToggle = &ui.CreateToggle("CrowdToggle", &screen, "Crowd");
    options.CrowdToggle->rect = RectTransform::At({0.5f, 0.5f}, {100, 0}, {160, 36});
    options.relayNetworkToggle = &ui.CreateToggle("RelayNetworkToggle", &screen, "Hosted match open to the local network");
    options.relayNetworkToggle->rect = RectTransform::At({0.5f, 0.5f}, {0, -28}, {420, 30});
    for (Toggle* t : {options.shadowsToggle, options.CrowdToggle, options.relayNetworkToggle})
        if (Text* l = t->Label()) l->color = kWhite;
    Label(ui, &screen, "DesktopHint", {0, -60}, {500, 30},
          "Mouse to aim, WASD to move, Esc shows this menu in a match", 15, TextAnchor::MiddleCenter);
    // PCObjects and MobileObjects collect widgets meant for one kind of build; this hint names
    // keys and a mouse, so it belongs to the first.
    options.PCObjects.push_back(screen.FindChild("DesktopHint"));
    // Volumes: master, music, effects.
    Slider** sliders[3] = {&options.masterSlider, &options.musicSlider, &options.effectsSlider};
    // Same order as sliders: entry i names the slider that is stored through sliders[i]. Holding
    // the addresses of the members lets one loop fill masterSlider, musicSlider and effectsSlider.
    const char* names[3] = {"Master volume", "Music volume", "Effects volume"};
    for (int i = 0; i < 3; ++i) {
        // Rows run downward 35 apart: -95, -130 and -165, which stays clear of the BACK button at
        // -210.
        const float y = -95.0f - 35.0f * static_cast<float>(i);
        Label(ui, &screen, std::string(names[i]) + " label", {-170, y}, {180, 30}, names[i]);
        Slider& s = ui.Create<Slider>(std::string("VolumeSlider") + std::to_string(i), &screen);
        s.rect = RectTransform::At({0.5f, 0.5f}, {90, y}, {220, 24});
        s.SetValueWithoutNotify(1.0f);
        *sliders[i] = &s;
    }
    Label(ui, &screen, "QualityLabel", {-170, -250}, {180, 30}, "Quality");
    options.qualityDropdown =
        &Choice(ui, &screen, "QualityDropdown", {90, -250}, {220, 32}, Options::QualityLabels(), 0);
    Button& back = MenuButton(ui, &screen, "BackButton", "BACK", {0, -210}, {200, 44}, ButtonLook::Other);
    // Capturing a reference by reference binds to the widget itself, not to this function's name
    // for it, so the lambda stays usable after the function returns. The same holds for the menu
    // and options captures in the other builders.
    back.onClick.AddListener([&screen, &startPanel] {
        screen.SetActive(false);
        startPanel.SetActive(true);
    });
    Button& open =
        MenuButton(ui, &startPanel, "OptionsButton", "OPTIONS", {-200, -180}, {140, 34}, ButtonLook::Other);
    open.onClick.AddListener([&screen, &startPanel] {
        startPanel.SetActive(false);
        screen.SetActive(true);
    });

    // Built under root rather than in the options screen, so it can appear while that screen is
    // hidden.
    Panel& review = Box(ui, root, "ReviewPrompt", {0, 0}, {460, 180}, Color(0.05f, 0.07f, 0.12f, 0.95f));
    review.SetActive(false);
    Label(ui, &review, "Text", {0, 40}, {420, 60}, "Enjoying Hoopwire? Rate it for 300 coins!", 20,
          TextAnchor::MiddleCenter);
    MenuButton(ui, &review, "ReviewButton", "RATE", {-90, -40}, {150, 44}).onClick.AddListener([&options] {
        options.ReviewGame();
    });
    MenuButton(ui, &review, "LaterButton", "LATER", {90, -40}, {150, 44}, ButtonLook::Other)
        .onClick.AddListener([&review] { review.SetActive(false); });
    options.showReviewPrompt = &review;
}

// ----------------------------------------------------------------------------[remote sheet]
// The reward code field of phone builds, under the online choice, and the update notice.
void BuildRemoteSheet(UiModel& ui, Widget* root, Widget& startPanel, UIGameMenu& menu, Options& options) {
    menu.inputFieldCode = &Field(ui, &startPanel, "CodeField", {95, -70}, {150, 40}, "Reward code", 32);
    Button& redeem =
        MenuButton(ui, &startPanel, "RedeemButton", "REDEEM", {250, -70}, {150, 40}, ButtonLook::Other);
    redeem.onClick.AddListener([&menu] { menu.InputFieldConfirm(); });
    // Field and button are both listed, because each is a separate child of the start panel and
    // hiding one would leave the other.
    options.MobileObjects.push_back(menu.inputFieldCode);
    options.MobileObjects.push_back(&redeem);

    // Above the centre, where the coin pop-up of a first start does not cover it.
    Panel& notice = Box(ui, root, "ChangeVersionPanel", {0, 175}, {460, 140}, Color(0.05f, 0.07f, 0.12f, 0.97f));
    notice.SetActive(false);
    Label(ui, &notice, "Title", {0, 42}, {420, 32}, "A NEW VERSION IS OUT", 22, TextAnchor::MiddleCenter);
    menu.versionChange = &Label(ui, &notice, "VersionChange", {0, 6}, {420, 30}, "", 18, TextAnchor::MiddleCenter);
    menu.versionChange->richText = false;  // the sheet's text, shown as written
    MenuButton(ui, &notice, "OkButton", "OK", {0, -40}, {150, 38}).onClick.AddListener([&notice] {
        notice.SetActive(false);
    });
    menu.changeVersionPanel = &notice;
}

void BindEndScreen(UiModel& ui, UIGameMenu& menu) {
    // The end screen's buttons are looked up by name, not built here; a scene without them simply
    // gets no listeners. They must exist before BuildMenuScreens runs.
    if (Button* b = ui.Find<Button>("RematchButton"))
        b->onClick.AddListener([&menu] { menu.RematchButton(); });
    if (Button* b = ui.Find<Button>("PlayAgainButton"))
        b->onClick.AddListener([&menu] { menu.PlayAgainButton(); });
}

}  // namespace

// -----------------------------------------------------------------------------[the screens]
void ApplyButtonLook(Button& button, ButtonLook look) {
    button.color = look == ButtonLook::Main ? kOrange : kSlate;
    if (Text* t = button.Label()) {
        t->color = kWhite;
        t->fontSize = 18;
    }
}

void BuildMenuScreens(World& world, UIGameMenu& menu, Options& options) {
    UiModel& ui = Services::Of(world).ui();
    // Removed before anything is built, so later lookups by name, such as the one for "OptionsUI",
    // find the new widgets and not the old.
    if (Widget* old = ui.Find("MenuPanel")) ui.Destroy(*old);
    // It holds pointers to the old panel's buttons; the builders below append the new ones.
    menu.allJoinButtons.clear();
    menu.version = kVersion;
    menu.versionForNotif = kVersion;
    menu.GameUI = ui.Find("GameUI");
    CanvasGroup& group = ui.Create<CanvasGroup>("MenuPanel");
    group.rect = RectTransform::Stretch();
    menu.PanelGroup = &group;
    // Created first, so it is the lowest sibling and dims what is behind the menu without covering
    // the panels.
    Panel& shade = ui.Create<Panel>("Backdrop", &group);
    shade.rect = RectTransform::Stretch();
    shade.color = Color(0.0f, 0.0f, 0.0f, 0.25f);
    Text& title = Label(ui, &group, "Title", {0, 290}, {800, 90}, "<color=#F08020>HOOP</color>WIRE", 64,
                        TextAnchor::MiddleCenter);
    title.rect.anchorMin = title.rect.anchorMax = {0.5f, 0.5f};
    // Bottom centre, between the HUD's corner plates when the menu shows over a match.
    menu.VersionText = &Label(ui, &group, "Version", {0, -348}, {200, 20}, std::string("v") + kVersion, 14,
                              TextAnchor::MiddleCenter);
    // start must exist before BuildOptions and BuildRemoteSheet, which add to it. The review
    // prompt and the update notice are created later than the panels, so they lie over them.
    Widget& start = BuildStartPanel(ui, &group, menu);
    menu.startMenuUI = &start;
    BuildStatus(ui, &group, menu);
    BuildOptions(ui, &group, options, start);
    BuildRemoteSheet(ui, &group, start, menu, options);
    menu.sheetURL = Services::Of(world).config().sheetUrl;
    BindEndScreen(ui, menu);
    // The touch layout editor of phone builds, opened from the options screen.
    GameObject* holder = world.Find("Settings");
    // An existing holder or component is reused, so calling this again does not add a second
    // Settings.
    if (!holder) holder = world.CreateObject("Settings");
    Settings* settings = holder->GetComponent<Settings>();
    if (!settings) settings = holder->AddComponent<Settings>();
    BuildTouchLayoutEditor(world, *settings, menu.GameUI, !options.IsPC);
    if (!options.IsPC) {
        // Found by name because BuildOptions returns nothing; it must have run by now.
        Widget* optionsScreen = ui.Find("OptionsUI");
        Button& edit = MenuButton(ui, optionsScreen, "TouchLayoutButton", "TOUCH LAYOUT", {185, -210}, {160, 40},
                                  ButtonLook::Other);
        // changeHudScreen is read at the click, and Show accepts a null one.
        edit.onClick.AddListener([settings] { Show(settings->changeHudScreen, true); });
        options.MobileObjects.push_back(&edit);
    }
}

Text& MenuLabel(UiModel& ui, Widget* parent, std::string name, Vec2 pos, Vec2 size, std::string text,
                int fontSize, TextAnchor align) {
    Text& t = ui.Create<Text>(std::move(name), parent);
    t.rect = RectTransform::At({0.5f, 0.5f}, pos, size);
    t.text = std::move(text);
    t.fontSize = fontSize;
    t.alignment = align;
    t.color = kWhite;
    // Text must not catch clicks meant for a widget under it.
    t.raycastTarget = false;
    return t;
}

}  // namespace hw
