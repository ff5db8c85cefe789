#include "frontend/ShopScreens.h"

#include <fmt/format.h>

#include "economy/UIUnlockPrompt.h"
#include "frontend/MenuScreens.h"
#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/GameObject.h"
#include "profile/CustomizationManager.h"
#include "profile/GachaSystem.h"

// Sections: [helpers] [style roll page] [unlock dialog]

namespace hw {

namespace {

// ---------------------------------------------------------------------------------[helpers]
const Color kOrange{0.95f, 0.5f, 0.12f, 1.0f};
const Color kSlate{0.22f, 0.27f, 0.36f, 1.0f};
const Color kPage{0.05f, 0.07f, 0.12f, 1.0f};
// The unlock question a shade lighter than the profile under it, so its edge shows.
const Color kDialog{0.11f, 0.14f, 0.22f, 1.0f};

Button& ShopButton(UiModel& ui, Widget* parent, std::string name, std::string label, Vec2 pos, Vec2 size,
                   Color color, int fontSize = 15) {
    Button& b = ui.CreateButton(std::move(name), parent, std::move(label));
    b.rect = RectTransform::At({0.5f, 0.5f}, pos, size);
    b.color = color;
    if (Text* t = b.Label()) {
        t->color = Color(1.0f);
        t->fontSize = fontSize;
    }
    return b;
}

// The preview character would peek out round the page's edges: it is not drawn while the page is up.
void ShowPreview(World& world, bool shown) {
    if (CustomizationManager* profile = CustomizationManager::Instance(world); profile && profile->anim)
        profile->anim->gameObject().SetActive(shown);
}

}  // namespace

// -------------------------------------------------------------------------[style roll page]
// A page over the whole width, on top of the profile screen: the preview character is not what
// a roll is about, and the catalogue needs the room.
void BuildStyleRollPage(World& world, GachaSystem& gacha) {
    UiModel& ui = Services::Of(world).ui();
    Widget* profile = ui.Find("ProfileUI");
    if (!profile) return;
    Panel& page = ui.Create<Panel>("StyleRollUI", profile);
    page.rect = RectTransform::At({0.5f, 0.5f}, {-290, 0}, {1200, 560});
    page.color = kPage;
    page.raycastTarget = true;  // the profile's controls under it take no clicks
    page.SetActive(false);
    ShopButton(ui, profile, "StyleRollButton", "STYLE ROLL", {215, 258}, {150, 32}, kOrange)
        .onClick.AddListener([&page, &world] {
            page.SetActive(true);
            page.SetAsLastSibling();
            ShowPreview(world, false);
        });

    MenuLabel(ui, &page, "StyleRollTitle", {-300, 250}, {400, 34}, "STYLE ROLL", 24, TextAnchor::MiddleCenter);
    gacha.resultText =
        &MenuLabel(ui, &page, "StyleResult", {-300, 170}, {540, 80}, "", 28, TextAnchor::MiddleCenter);
    gacha.styleDescriptionBox =
        &MenuLabel(ui, &page, "StyleDescription", {-300, 100}, {540, 44}, "", 15, TextAnchor::MiddleCenter);
    gacha.rollButton = &ShopButton(ui, &page, "RollButton", fmt::format("ROLL - {} COINS", gacha.rollCost),
                                   {-300, 35}, {280, 50}, kOrange, 18);
    MenuLabel(ui, &page, "DropRatesTitle", {-300, -35}, {300, 28}, "DROP RATES", 18, TextAnchor::MiddleCenter);
    gacha.ratesBox = &MenuLabel(ui, &page, "DropRates", {-300, -110}, {240, 110}, "", 17, TextAnchor::UpperCenter);
    ShopButton(ui, &page, "StyleRollBackButton", "BACK", {-300, -245}, {180, 40}, kSlate)
        .onClick.AddListener([&page, &world] {
            page.SetActive(false);
            ShowPreview(world, true);
        });

    MenuLabel(ui, &page, "CatalogueTitle", {300, 250}, {400, 34}, "ALL STYLES", 20, TextAnchor::MiddleCenter);
    gacha.allStylesBox = &MenuLabel(ui, &page, "StyleCatalogue", {300, -22}, {560, 508}, "", 12, TextAnchor::UpperLeft);
}

// --------------------------------------------------------------------------[unlock dialog]
void BuildUnlockDialog(World& world, UIUnlockPrompt& prompt) {
    UiModel& ui = Services::Of(world).ui();
    Widget* group = ui.Find("MenuPanel");
    Panel& panel = ui.Create<Panel>("UnlockPrompt", group);
    panel.rect = RectTransform::At({0.5f, 0.5f}, {0, 0}, {460, 200});
    panel.color = kDialog;
    panel.raycastTarget = true;  // a click beside its buttons does not reach the screen under it
    prompt.promptPanel = &panel;
    prompt.promptText = &MenuLabel(ui, &panel, "UnlockQuestion", {0, 50}, {420, 40}, "", 20, TextAnchor::MiddleCenter);
    prompt.promptDesc = &MenuLabel(ui, &panel, "UnlockDescription", {0, 8}, {420, 34}, "", 15, TextAnchor::MiddleCenter);
    prompt.confirmButton = &ShopButton(ui, &panel, "UnlockConfirmButton", "UNLOCK", {-95, -55}, {160, 44}, kOrange);
    prompt.cancelButton = &ShopButton(ui, &panel, "UnlockCancelButton", "CANCEL", {95, -55}, {160, 44}, kSlate);
}

}  // namespace hw
