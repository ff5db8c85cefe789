/*
 * Builds the profile screen out of plain widgets and hands their pointers to the customization
 * manager and the wallet, which own the behaviour behind them. BuildProfileScreen finds the menu's
 * panels by name, so the menu screens must exist first; it replaces any earlier profile panel,
 * then lets one builder per section add its widgets. The new screen starts hidden, and the PROFILE
 * and BACK buttons swap it with the start panel. Listeners hold references to the profile and to
 * widgets, so those must live as long as the buttons can be clicked.
 */
#include "frontend/ProfileScreen.h"

#include <string>
#include <utility>
#include <vector>

#include "common/AbilityFlags.h"
#include "economy/CurrencyManager.h"
#include "frontend/MenuScreens.h"
#include "platform/Services.h"
#include "profile/CustomizationManager.h"

// Sections: [helpers] [looks] [celebrations and career] [abilities] [wallet] [the screen]

namespace hw {

namespace {

// ---------------------------------------------------------------------------------[helpers]
const Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Color kOrange{0.95f, 0.5f, 0.12f, 1.0f};
const Color kSlate{0.22f, 0.27f, 0.36f, 1.0f};
// The alpha of 0.88 lets a little of what lies behind show through, unlike the opaque dialog
// colour below.
const Color kPanel{0.05f, 0.07f, 0.12f, 0.88f};
// A pop-up a shade lighter than the screens it sits on, so its edge shows.
const Color kDialog{0.11f, 0.14f, 0.22f, 1.0f};

// The position in this list is the glasses index: entry i names toggle i, which stands for preview
// i.
const std::vector<std::string> kGlassesNames{"Round", "Shades", "Visor", "Square"};

// The profile's captions are a size smaller than the menu's.
Text& Label(UiModel& ui, Widget* parent, std::string name, glm::vec2 pos, glm::vec2 size, std::string text,
            int fontSize = 16, TextAnchor align = TextAnchor::MiddleLeft) {
    return MenuLabel(ui, parent, std::move(name), pos, size, std::move(text), fontSize, align);
}

// Positions are offsets from the parent's centre with y upwards, so on the 560-high screen the
// title sits at 258 and BACK at -245. The caption is styled only if the button has one.
Button& SmallButton(UiModel& ui, Widget* parent, std::string name, std::string label, glm::vec2 pos,
                    glm::vec2 size, Color color = kSlate) {
    Button& b = ui.CreateButton(std::move(name), parent, std::move(label));
    b.rect = RectTransform::At({0.5f, 0.5f}, pos, size);
    b.color = color;
    if (Text* t = b.Label()) {
        t->color = kWhite;
        t->fontSize = 15;
    }
    return b;
}

// Creates the toggle without a listener; the builders pass its pointer to the profile, which has
// to attach whatever a choice does.
Toggle& Choice(UiModel& ui, Widget* parent, std::string name, std::string label, glm::vec2 pos, glm::vec2 size) {
    Toggle& t = ui.CreateToggle(std::move(name), parent, std::move(label));
    t.rect = RectTransform::At({0.5f, 0.5f}, pos, size);
    if (Text* l = t.Label()) {
        l->color = kWhite;
        l->fontSize = 14;
    }
    return t;
}

// -----------------------------------------------------------------------------------[looks]
// Rows from the panel's top: hair styles, hair colour, glasses, skin, jersey.
void BuildHair(UiModel& ui, Widget* panel, CustomizationManager& profile) {
    Label(ui, panel, "HairTitle", {-240, 235}, {120, 26}, "HAIR", 18);
    // Emptied first because a rebuild would otherwise leave pointers to the old widgets ahead of
    // the new ones and shift every index.
    profile.hairToggles.clear();
    for (std::size_t i = 0; i < profile.hairs.size(); ++i) {
        // Four columns, 80 apart, with the added 40 moving from a cell's left edge to its centre.
        // Style 5 lands in column 1, row 1, at x -150, y 177. Eight styles fill two rows; a third
        // row, at y 149, would run into the colour row at 140.
        const float x = -270.0f + 80.0f * static_cast<float>(i % 4) + 40.0f;
        const float y = 205.0f - 28.0f * static_cast<float>(i / 4);
        profile.hairToggles.push_back(&Choice(ui, panel, "HairToggle" + std::to_string(i), "", {x, y}, {78, 26}));
    }
    profile.priceText = &Label(ui, panel, "HairPrice", {150, 205}, {150, 26}, "", 14);
    Label(ui, panel, "ColourTitle", {-240, 140}, {120, 26}, "COLOUR", 16);
    // TOP and BOTTOM choose which colour slot is being edited, 0 or 1; neither changes a colour
    // here.
    SmallButton(ui, panel, "HairTopButton", "TOP", {-155, 140}, {70, 28}).onClick.AddListener([&profile] {
        profile.SelectCurHairColorSlot(0);
    });
    SmallButton(ui, panel, "HairBottomButton", "BOTTOM", {-75, 140}, {80, 28}).onClick.AddListener([&profile] {
        profile.SelectCurHairColorSlot(1);
    });
    InputField& hex = ui.Create<InputField>("HairHexInput", panel);
    hex.rect = RectTransform::At({0.5f, 0.5f}, {30, 140}, {110, 30});
    hex.placeholder = "#373737";
    // Nine characters leave room for the seven of the placeholder's form and two more.
    hex.SetCharacterLimit(9);
    profile.hexColorInput = &hex;
    Label(ui, panel, "GradientTitle", {130, 140}, {80, 26}, "BLEND", 14);
    Slider& gradient = ui.Create<Slider>("HairGradient", panel);
    gradient.rect = RectTransform::At({0.5f, 0.5f}, {230, 140}, {120, 20});
    gradient.SetMinValue(-0.1f);
    gradient.SetMaxValue(0.3f);
    profile.gradientSlider = &gradient;
}

void BuildGlassesAndSkin(UiModel& ui, Widget* panel, CustomizationManager& profile) {
    Label(ui, panel, "GlassesTitle", {-240, 95}, {120, 26}, "GLASSES", 16);
    profile.glassesToggles.clear();
    // Stops at the shorter of the two lists, so each toggle has both a name and a preview. With
    // two previews, only Round and Shades appear.
    for (std::size_t i = 0; i < kGlassesNames.size() && i < profile.glassesPreviews.size(); ++i)
        profile.glassesToggles.push_back(&Choice(ui, panel, "GlassesToggle" + std::to_string(i), kGlassesNames[i],
                                                 {-140.0f + 95.0f * static_cast<float>(i), 95}, {92, 26}));
    Label(ui, panel, "SkinTitle", {-240, 55}, {120, 26}, "SKIN", 16);
    for (std::size_t i = 0; i < profile.curSkinColors.size(); ++i) {
        // The button's own face is the colour sample, which is why its caption is empty.
        Button& b = SmallButton(ui, panel, "SkinButton" + std::to_string(i), "",
                                {-160.0f + 44.0f * static_cast<float>(i), 55}, {36, 28},
                                profile.curSkinColors[i]);
        // The index is captured by value, since the loop variable is gone by the time of a click;
        // the profile is captured by reference.
        b.onClick.AddListener([&profile, i] { profile.SetSkinColor(static_cast<int>(i)); });
    }
    Label(ui, panel, "JerseyTitle", {140, 55}, {90, 26}, "NUMBER", 16);
    InputField& number = ui.Create<InputField>("JerseyNumberInput", panel);
    number.rect = RectTransform::At({0.5f, 0.5f}, {225, 55}, {70, 30});
    number.SetCharacterLimit(3);
    // The edited text is not passed on, so the handler has to read it from the field, whose
    // pointer is set just below.
    number.onEndEdit.AddListener([&profile](const std::string&) { profile.OnJerseyNumberChanged(); });
    profile.JerseyNumberInptField = &number;
}

// -----------------------------------------------------------------------[celebrations and career]
void BuildCelebrations(UiModel& ui, Widget* panel, CustomizationManager& profile) {
    Label(ui, panel, "CelebrationsTitle", {-150, 10}, {300, 26}, "CELEBRATIONS (pick 3)", 16);
    profile.CelebrationsToggles.clear();
    for (std::size_t i = 0; i < profile.celebrationNames.size(); ++i) {
        // Three columns, 185 apart: entry 4 is in column 1, row 1, at x 45, y -50. The toggles
        // follow the order of celebrationNames, so an index means the same celebration in both
        // lists.
        const float x = -200.0f + 185.0f * static_cast<float>(i % 3) + 60.0f;
        const float y = -20.0f - 30.0f * static_cast<float>(i / 3);
        profile.CelebrationsToggles.push_back(
            &Choice(ui, panel, "CelebrationToggle" + std::to_string(i), "", {x, y}, {170, 26}));
    }
}

void BuildCareer(UiModel& ui, Widget* panel, CustomizationManager& profile) {
    Label(ui, panel, "CareerTitle", {-240, -100}, {120, 26}, "CAREER", 18);
    // Pairs a widget name with the profile member that receives its pointer, so one loop can
    // create and link the captions. A new statistic needs a row here and a Text* member in
    // CustomizationManager.
    struct Row {
        const char* name;
        Text* CustomizationManager::*field;
    };
    const Row rows[] = {{"GoalsText", &CustomizationManager::goalsText},
                        {"AssistsText", &CustomizationManager::assistsText},
                        {"PassesText", &CustomizationManager::passesText},
                        {"InterceptsText", &CustomizationManager::interceptsText},
                        {"GKSavesText", &CustomizationManager::gkSavesText},
                        {"MVPText", &CustomizationManager::MVPText}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Two columns filled row by row: entry 3, the intercepts, is at x -40, y -156. The
        // captions start empty; the numbers are not written here.
        const float x = -210.0f + 170.0f * static_cast<float>(i % 2);
        const float y = -130.0f - 26.0f * static_cast<float>(i / 2);
        profile.*rows[i].field = &Label(ui, panel, rows[i].name, {x, y}, {165, 24}, "", 15);
    }
    profile.ovrText = &Label(ui, panel, "OVRText", {200, -155}, {140, 70}, "", 24, TextAnchor::MiddleCenter);
}

// -------------------------------------------------------------------------------[abilities]
// A column left of the profile panel: every ability, the ones that change play with a hint.
constexpr std::pair<AbilityFlags, const char*> kAbilityHints[] = {
    {AbilityFlags::Control, "longer reach"},     {AbilityFlags::Playmaker, "ball sense"},
    {AbilityFlags::Fakeout, "fake shot"},        {AbilityFlags::Awareness, "wider view"},
    {AbilityFlags::Quickshot, "fast charge"},    {AbilityFlags::AntiAir, "high balls"},
};

// A linear search is enough for so short a table. An ability listed there gets its hint after the
// name, such as "  - fast charge" for Quickshot; one without an entry shows its bare name.
std::string AbilityCaption(const AbilityName& a) {
    for (const auto& [ability, hint] : kAbilityHints)
        if (ability == a.ability) return std::string(a.name) + "  - " + hint;
    return std::string(a.name);
}

void BuildAbilities(UiModel& ui, Widget* screen, CustomizationManager& profile) {
    Panel& column = ui.Create<Panel>("AbilitiesUI", screen);
    // The column hangs outside its parent: it spans x -570 to -320 while the screen's left edge is
    // at -310, leaving a gap of 10. As a child of the screen it still opens and closes with it.
    column.rect = RectTransform::At({0.5f, 0.5f}, {-445, 0}, {250, 560});
    column.color = kPanel;
    Label(ui, &column, "AbilitiesTitle", {0, 258}, {230, 30},
          "ABILITIES (pick " + std::to_string(profile.maxAbilitySelections) + ")", 18, TextAnchor::MiddleCenter);
    profile.abilityToggles.clear();
    for (std::size_t i = 0; i < kAbilities.size(); ++i) {
        // Rows are 23 apart in a column reaching down to -280, so 22 abilities fit: the last, at y
        // -258, ends at -269. A longer list needs a smaller step or a taller column.
        const float y = 225.0f - 23.0f * static_cast<float>(i);
        Toggle& t = Choice(ui, &column, "AbilityToggle" + std::to_string(i), AbilityCaption(kAbilities[i]),
                           {0, y}, {220, 22});
        // Each toggle is stored with its ability, so a reader of the list need not rely on the
        // order of kAbilities.
        profile.abilityToggles.push_back({&t, kAbilities[i].ability});
    }
}

// ----------------------------------------------------------------------------------[wallet]
void BuildWallet(UiModel& ui, Widget* group, CurrencyManager& wallet) {
    // The top row of the right corner, above the match's room lines when the menu shows over a match.
    wallet.moneyText = &Label(ui, group, "MoneyText", {0, 0}, {200, 26}, "", 20, TextAnchor::MiddleRight);
    // Label anchors to the parent's centre, so the rectangle is replaced to pin the text to the
    // top right corner.
    wallet.moneyText->rect = RectTransform::At({1, 1}, {-18, -6}, {200, 26});
    Panel& prompt = ui.Create<Panel>("EarnedPrompt", group);
    prompt.rect = RectTransform::At({0.5f, 0.5f}, {0, 0}, {380, 150});
    prompt.color = kDialog;  // opaque: the fields under it must not read through
    prompt.SetActive(false);
    wallet.earned = &Label(ui, &prompt, "EarnedText", {0, 25}, {340, 50}, "", 24, TextAnchor::MiddleCenter);
    // The reference names a widget held by the UI model, not a local object, so the listener still
    // works after this function returns.
    SmallButton(ui, &prompt, "EarnedOkButton", "OK", {0, -40}, {120, 40}, kOrange).onClick.AddListener([&prompt] {
        prompt.SetActive(false);
    });
    wallet.EarnedPrompt = &prompt;
}

}  // namespace

// -------------------------------------------------------------------------------[the screen]
void BuildProfileScreen(World& world, CustomizationManager& profile, CurrencyManager& wallet) {
    UiModel& ui = Services::Of(world).ui();
    Widget* group = ui.Find("MenuPanel");
    Widget* start = ui.Find("StartMenuUI");
    // The old screen must go before the new one is made, since both carry the same name and the
    // search could not tell them apart. Until the builders below have run, the profile's widget
    // pointers may still refer to the destroyed panel.
    if (Widget* old = ui.Find("ProfileUI")) ui.Destroy(*old);
    Panel& screen = ui.Create<Panel>("ProfileUI", group);
    screen.rect = RectTransform::At({0.5f, 0.5f}, {290, -20}, {620, 560});
    screen.color = kPanel;
    // Hidden from the start, so the menu opens on the start panel.
    screen.SetActive(false);
    Label(ui, &screen, "Title", {0, 258}, {400, 34}, "PROFILE", 24, TextAnchor::MiddleCenter);
    BuildHair(ui, &screen, profile);
    BuildGlassesAndSkin(ui, &screen, profile);
    BuildCelebrations(ui, &screen, profile);
    BuildCareer(ui, &screen, profile);
    BuildAbilities(ui, &screen, profile);
    profile.UICustomizationsScreens = {&screen};
    // Without a start panel BACK still closes the screen; there is just nothing to bring back.
    SmallButton(ui, &screen, "BackButton", "BACK", {0, -245}, {180, 40}).onClick.AddListener([&screen, start] {
        screen.SetActive(false);
        if (start) start->SetActive(true);
    });
    if (start) {
        // Dressed as its neighbours on the start panel's bottom row.
        Button& open = SmallButton(ui, start, "ProfileButton", "PROFILE", {-55, -180}, {110, 34});
        // Replaces the slate face that SmallButton gave by default.
        ApplyButtonLook(open, ButtonLook::Main);
        open.onClick.AddListener([&screen, start] {
            start->SetActive(false);
            screen.SetActive(true);
        });
    }
    // The wallet's widgets hang on the menu group and not on the profile screen, so the balance
    // and the earned prompt can show while the profile is closed. Without the group they are not
    // built and the wallet's pointers stay as they were.
    if (group) BuildWallet(ui, group, wallet);
}

}  // namespace hw
