/*
 * Keeps the player's look, celebrations, abilities and career in step between the store, the menu
 * widgets and the preview model. Awake attaches listeners, reads the stored choices and shows
 * them; later changes come in through those listeners, update the members and the preview, and are
 * written back to the store. Widgets set from code are either set silently or guarded by a flag,
 * because a notifying change runs the same listeners as a click. Match events take another path:
 * they pay coins into the wallet and advance the career counters, from which CalculateOVR derives
 * the rating.
 */
#include "profile/CustomizationManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>
#include <string_view>

#include "common/PrefKeys.h"
#include "common/Show.h"
#include "common/StoredValue.h"
#include "economy/CurrencyManager.h"
#include "match/GameManager.h"
#include "match/MatchEvents.h"
#include "platform/Services.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/World.h"
#include "platform/net/NetworkRunner.h"
#include "platform/store/Store.h"
#include "platform/ui/Ui.h"

namespace hw {

namespace {
constexpr int kMaxJersey = 20;
constexpr float kHexCheckSeconds = 0.1f;
constexpr float kCelebrationPreviewSeconds = 3.8f;
constexpr const char* kDefaultHairColor = "373737";
// Counters and indices are never negative; anything else in the store is a hand edit.
constexpr int kIntMax = std::numeric_limits<int>::max();
// A flag set may use the sign bit: every int is a set.
constexpr int kIntMin = std::numeric_limits<int>::min();
// The gradient slider's range; a stored centre outside it is not one the player chose.
constexpr float kGradientMin = -0.1f, kGradientMax = 0.3f;

// Accepts the text only if all of it is one int. from_chars takes a minus sign but no plus, so a
// leading plus is stepped over first: "+7" gives 7 and "-3" gives -3, while "7a", " 7", an empty
// text and a number too large for int give nothing.
std::optional<int> WholeNumber(std::string_view text) {
    int v = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    return v;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Hair colours are stored without the hash; ApplySavedHairColor puts one back in front before
// parsing.
std::string WithoutHashes(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '#') out += c;
    return out;
}

// Compares addresses, not states: the toggle must be the very object in the list. The -1 for a
// stranger matches no entry, and callers rely on that.
int IndexOf(const std::vector<Toggle*>& toggles, const Toggle& t) {
    const auto it = std::find(toggles.begin(), toggles.end(), &t);
    return it == toggles.end() ? -1 : static_cast<int>(it - toggles.begin());
}
}  // namespace

CustomizationManager* CustomizationManager::Instance(World& world) {
    return world.Instance<CustomizationManager>();
}

// ---------------------------------------------------------------------------------[creation]
void CustomizationManager::Awake() {
    // The order matters. Ability and hair listeners must be attached before LoadAbilities and
    // LoadHairSelection, which switch toggles on with notification and leave work to those
    // listeners. The hair must be chosen before SetUpGradient, which writes to the chosen hair's
    // material. The first-run steps come last because they replace what the loads have just shown.
    world().SetInstance<CustomizationManager>(this);
    BindAbilityToggles();
    SetUpGlassesToggles();
    SetUpCelebrationToggles();
    SetUpHairToggles();
    LoadHairSelection();
    LoadAbilities();
    LoadSkinColor();
    CalculateOVR();
    SetUpGradient();
    SetUpJerseyNumber();
    InvokeRepeating(&CustomizationManager::CheckHexColor, 0.0f, kHexCheckSeconds);
    FirstRunGlasses();
    FirstRunAbilities();
}

// The GlassesSet flag makes this run once per store. The selection was already loaded by
// SetUpGlassesToggles, so it is loaded again here to make the widgets and previews show the -1
// just written.
void CustomizationManager::FirstRunGlasses() {
    Store& store = Services::Of(world()).store();
    if (store.GetInt(keys::GlassesSet, 0) != 0) return;
    store.SetInt(keys::GlassesSet, 1);
    store.SetInt(keys::Glasses, -1);
    LoadGlassesSelection();
}

// The old links are dropped first, so following the next match's events does not leave an earlier
// connection that would count an MVP twice.
void CustomizationManager::Follow(MatchEvents& events) {
    matchLinks_.Clear();
    matchLinks_ += events.localPlayerMvp.Connect([this] { AddMVP(); });
}

// ---------------------------------------------------------------------------[preview camera]
bool CustomizationManager::PreviewShown() const {
    for (const Widget* screen : UICustomizationsScreens)
        if (screen && screen->activeInHierarchy()) return true;
    return false;
}

// In the menu the preview camera stands where the open customization screen wants it.
void CustomizationManager::Update() {
    const GameManager* gm = GameManager::Instance(world());
    // Once the game manager reports a spawn, the preview camera is left where it stands.
    if ((gm && gm->SpawnedBool) || !previewCam) return;
    // Screens and camera places pair up by index, and entries without a partner are ignored. If
    // several screens are open, the first in the list that has a place wins.
    for (std::size_t i = 0; i < UICustomizationsScreens.size() && i < camPosCustomizations.size(); ++i) {
        const Widget* screen = UICustomizationsScreens[i];
        if (!screen || !screen->activeInHierarchy() || !camPosCustomizations[i]) continue;
        const Transform& pose = camPosCustomizations[i]->transform();
        previewCam->transform().SetPosition(pose.position());
        previewCam->transform().SetRotation(pose.rotation());
        return;
    }
}

// -------------------------------------------------------------------------------------[hair]
int CustomizationManager::GetRandomHairIndex() {
    // The longer list decides, so a profile with models but no toggles, or the reverse, still has
    // its full range. LoadHairSelection counts the same way.
    const int count = static_cast<int>(std::max(hairs.size(), hairToggles.size()));
    return count > 0 ? random().Range(0, count) : 0;
}

void CustomizationManager::SetUpHairToggles() {
    for (std::size_t i = 0; i < hairToggles.size(); ++i) {
        Toggle* t = hairToggles[i];
        if (!t) continue;
        if (Text* label = t->Label()) label->text = fmt::format("Hair {0}", i);
        // The index is captured by value. Empty entries are skipped but still use up a number, so
        // toggle i keeps belonging to hair i.
        t->onValueChanged.AddListener([this, i = static_cast<int>(i)](bool on) { OnHairToggle(i, on); });
    }
}

// isUpdatingToggle separates clicks from changes made by the code. Clicking hair 2 while hair 0 is
// chosen selects 2 and then switches toggle 0 off; that second callback arrives with the flag set
// and does nothing. Switching off the chosen toggle itself is undone, again under the flag.
void CustomizationManager::OnHairToggle(int index, bool on) {
    if (on && !isUpdatingToggle) {
        OnHairToggleChanged(index);
    } else if (!on && index == selectedHairIndex && !isUpdatingToggle) {
        isUpdatingToggle = true;  // exactly one hair stays chosen
        hairToggles[static_cast<std::size_t>(index)]->SetIsOn(true);
        isUpdatingToggle = false;
    }
}

void CustomizationManager::OnHairToggleChanged(int index) {
    // Must be set before the colours and gradient are applied, since SelectedHairMaterial looks up
    // the material through this index.
    selectedHairIndex = index;
    for (std::size_t i = 0; i < hairs.size(); ++i) Show(hairs[i], static_cast<int>(i) == index);
    isUpdatingToggle = true;
    for (std::size_t i = 0; i < hairToggles.size(); ++i)
        if (hairToggles[i]) hairToggles[i]->SetIsOn(static_cast<int>(i) == index);
    isUpdatingToggle = false;
    // A style without a price entry leaves the previous text standing.
    if (priceText && index >= 0 && index < static_cast<int>(prices.size()))
        priceText->text = fmt::format("Price: {0} Coins", prices[static_cast<std::size_t>(index)]);
    // Colours and gradient are stored once for all styles, not per style, so the material of the
    // newly shown hair has to be given them at each change.
    ApplySavedHairColor();
    Store& store = Services::Of(world()).store();
    store.SetInt(keys::SelectedHairIndex, index);
    const float gradient =
        ReadStoredFloat(store, log(), keys::Gradient, 0.0f, kGradientMin, kGradientMax);
    if (gradientSlider) gradientSlider->SetValueWithoutNotify(gradient);
    ApplyGradient(gradient);
}

// An index past the last style is the nearest style; a value of the wrong type is the first.
void CustomizationManager::LoadHairSelection() {
    const Store& store = Services::Of(world()).store();
    const int count = static_cast<int>(std::max(hairToggles.size(), hairs.size()));
    // The wide bounds let negative and oversized indices through to the clamp below, instead of
    // having them replaced by the fallback. With 8 styles, 12 becomes 7 and -3 becomes 0.
    const int stored = ReadStoredInt(store, log(), keys::SelectedHairIndex, 0, std::numeric_limits<int>::min() + 1,
                                     kIntMax);
    // With no styles at all count - 1 would be -1, and std::clamp requires that its upper bound is
    // not below the lower one; the inner max keeps it at 0.
    const int clamped = std::clamp(stored, 0, std::max(count - 1, 0));
    if (clamped != stored)
        log().Warning(fmt::format("stored \"{}\" = {} names no hair style; using {}", keys::SelectedHairIndex, stored,
                                  clamped));
    selectedHairIndex = clamped;
    if (clamped < static_cast<int>(hairToggles.size()) && hairToggles[static_cast<std::size_t>(clamped)]) {
        Toggle& t = *hairToggles[static_cast<std::size_t>(clamped)];
        // Switching the toggle on runs its listener, which shows the model and applies colours and
        // gradient through OnHairToggleChanged.
        if (!t.isOn()) t.SetIsOn(true);
    } else {
        OnHairToggleChanged(clamped);  // no toggles (a bare profile): select it directly
    }
}

// Null when the index is outside the list, the entry is empty or the model has no mesh renderer.
// Callers must test for it, as a bare profile has no hair models.
render::Material* CustomizationManager::SelectedHairMaterial() const {
    if (selectedHairIndex < 0 || selectedHairIndex >= static_cast<int>(hairs.size())) return nullptr;
    GameObject* hair = hairs[static_cast<std::size_t>(selectedHairIndex)];
    auto* r = hair ? hair->GetComponent<render::MeshRenderer>() : nullptr;
    return r ? r->Slot(0) : nullptr;
}

void CustomizationManager::ApplySavedHairColor() {
    const Store& store = Services::Of(world()).store();
    const std::string c1 = "#" + ReadStoredString(store, log(), keys::HairColor, kDefaultHairColor);
    const std::string c2 = "#" + ReadStoredString(store, log(), keys::HairColor2, kDefaultHairColor);
    // The field shows the colour of the active slot only. It is set silently, and CheckHexColor
    // reads the same text at its next check.
    if (hexColorInput) hexColorInput->SetTextWithoutNotify(curHairSlot == 0 ? c1 : c2);
    render::Material* m = SelectedHairMaterial();
    // The two colours are handled separately, so one unreadable value does not stop the other. The
    // member is updated even when there is no material to colour.
    if (const auto top = ParseHtmlColor(c1)) {
        color1 = *top;
        if (m) m->SetColor("_TopColor", *top);
    } else {
        log().Warning(fmt::format("stored hair colour \"{}\" is not a colour; keeping the current one", c1));
    }
    if (const auto bottom = ParseHtmlColor(c2)) {
        color2 = *bottom;
        if (m) m->SetColor("_BottomColor", *bottom);
    } else {
        log().Warning(fmt::format("stored hair colour \"{}\" is not a colour; keeping the current one", c2));
    }
}

// Every 0.1 s: a colour typed into the hex field colours its slot and is stored.
void CustomizationManager::CheckHexColor() {
    if (!hexColorInput) return;
    const std::string& text = hexColorInput->text();
    const auto colour = ParseHtmlColor(text);
    render::Material* m = SelectedHairMaterial();
    // A half-typed colour does not parse and is passed over until it is complete. Without a hair
    // material nothing is stored either.
    if (!colour || !m) return;
    const bool top = curHairSlot == 0;
    // Ten checks a second: the store is read only when the text differs from what it last held.
    std::string stored = Upper(WithoutHashes(text));
    // Each slot remembers the text the store is known to hold, in its stored form: a typed
    // "#ff8800" is compared and kept as "FF8800".
    std::string& known = hexInStore_[top ? 0 : 1];
    if (known != stored) {
        Store& store = Services::Of(world()).store();
        // The write is skipped if the store already holds this text. The remembered text moves on
        // only after a match or a successful write, so a failed write is tried again at the next
        // check.
        if (store.GetString(top ? keys::HairColor : keys::HairColor2, "") == stored ||
            store.SetString(top ? keys::HairColor : keys::HairColor2, stored))
            known = std::move(stored);
    }
    m->SetColor(top ? "_TopColor" : "_BottomColor", *colour);
    (top ? color1 : color2) = *colour;
}

void CustomizationManager::ApplyGradient(float centerY) {
    if (render::Material* m = SelectedHairMaterial()) {
        m->SetFloat("_MinY", centerY - 0.1f);
        m->SetFloat("_MaxY", centerY);
    }
    Services::Of(world()).store().SetFloat(keys::Gradient, centerY);
}

void CustomizationManager::SetUpGradient() {
    const float g = ReadStoredFloat(Services::Of(world()).store(), log(), keys::Gradient, 0.0f, kGradientMin,
                                    kGradientMax);
    if (gradientSlider) {
        // Set silently because the call at the end applies the value anyway, with or without a
        // slider.
        gradientSlider->SetValueWithoutNotify(g);
        gradientSlider->onValueChanged.AddListener([this](float v) { ApplyGradient(v); });
    }
    ApplyGradient(g);
}

// Anything but 1 selects slot 0, the top colour. The reload puts the new slot's colour into the
// hex field; without it CheckHexColor would find the other slot's text there and store it for this
// slot within a tenth of a second.
void CustomizationManager::SelectCurHairColorSlot(int curSlot) {
    curHairSlot = curSlot == 1 ? 1 : 0;
    ApplySavedHairColor();
}

// ----------------------------------------------------------------------------------[glasses]
void CustomizationManager::SetUpGlassesToggles() {
    for (std::size_t i = 0; i < glassesToggles.size(); ++i) {
        if (!glassesToggles[i]) continue;
        // Choosing another pair goes through OnGlassesToggle, which switches the rest off
        // silently, so the old pair's listener does not run. Switching off the worn pair by hand
        // leads to NoGlassesCheck.
        glassesToggles[i]->onValueChanged.AddListener([this, i = static_cast<int>(i)](bool on) {
            if (on)
                OnGlassesToggle(i);
            else
                NoGlassesCheck();
        });
    }
    LoadGlassesSelection();
}

// A stored index that names no glasses shows none.
void CustomizationManager::LoadGlassesSelection() {
    const int count = static_cast<int>(std::max(glassesToggles.size(), glassesPreviews.size()));
    // -1 stands for no glasses and is a valid value. With 5 pairs the accepted range is -1 to 4;
    // with no lists to check against, the upper bound is opened to the largest int. The toggles
    // are then set silently, so loading writes nothing back.
    const int g = ReadStoredInt(Services::Of(world()).store(), log(), keys::Glasses, -1, -1,
                                count > 0 ? count - 1 : kIntMax);
    for (std::size_t i = 0; i < glassesToggles.size(); ++i)
        if (glassesToggles[i]) glassesToggles[i]->SetIsOnWithoutNotify(static_cast<int>(i) == g);
    for (std::size_t i = 0; i < glassesPreviews.size(); ++i) Show(glassesPreviews[i], static_cast<int>(i) == g);
}

void CustomizationManager::OnGlassesToggle(int selectedIndex) {
    for (std::size_t i = 0; i < glassesToggles.size(); ++i)
        if (glassesToggles[i] && static_cast<int>(i) != selectedIndex) glassesToggles[i]->SetIsOnWithoutNotify(false);
    for (std::size_t i = 0; i < glassesPreviews.size(); ++i)
        Show(glassesPreviews[i], static_cast<int>(i) == selectedIndex);
    Store& store = Services::Of(world()).store();
    store.SetInt(keys::Glasses, selectedIndex);
    store.Flush();
}

// Does nothing while some pair is still on; only when the last one has gone off are the previews
// hidden and -1 stored.
void CustomizationManager::NoGlassesCheck() {
    for (const Toggle* t : glassesToggles)
        if (t && t->isOn()) return;
    for (GameObject* g : glassesPreviews) Show(g, false);
    Store& store = Services::Of(world()).store();
    store.SetInt(keys::Glasses, -1);
    store.Flush();
}

// Changes the preview only: neither the store nor the toggles are touched. A toggle that is not in
// the list hides every preview.
void CustomizationManager::PreviewGlassesToggle(const Toggle& toggle) {
    const int index = IndexOf(glassesToggles, toggle);
    for (std::size_t i = 0; i < glassesPreviews.size(); ++i) Show(glassesPreviews[i], static_cast<int>(i) == index);
}

// -------------------------------------------------------------------------------------[skin]
int CustomizationManager::GetRandomSkinColor() {
    return curSkinColors.empty() ? 0 : random().Range(0, static_cast<int>(curSkinColors.size()));
}

// An index outside the palette changes nothing but the log. A valid one is kept and stored even
// when there is no preview body to colour.
void CustomizationManager::SetSkinColor(int index) {
    if (index < 0 || index >= static_cast<int>(curSkinColors.size())) {
        log().Warning(fmt::format("no skin colour {}", index));
        return;
    }
    curSkinIndex = index;
    Services::Of(world()).store().SetInt(keys::SkinColor, index);
    if (render::Material* body = playerGFXPreview ? playerGFXPreview->Slot(0) : nullptr)
        body->SetColor("_Color", curSkinColors[static_cast<std::size_t>(index)]);
}

void CustomizationManager::LoadSkinColor() {
    const int count = static_cast<int>(curSkinColors.size());
    // Without a palette any non-negative index is kept as it is, and the return below comes before
    // the palette would be indexed. Nothing is written back, unlike in SetSkinColor.
    const int stored = ReadStoredInt(Services::Of(world()).store(), log(), keys::SkinColor, 0, 0,
                                     count > 0 ? count - 1 : kIntMax);
    curSkinIndex = stored;
    if (count == 0) return;
    if (render::Material* body = playerGFXPreview ? playerGFXPreview->Slot(0) : nullptr)
        body->SetColor("_Color", curSkinColors[static_cast<std::size_t>(stored)]);
}

// -----------------------------------------------------------------------------------[jersey]
// Until the player enters one, the number is drawn afresh at each start and not stored.
void CustomizationManager::SetUpJerseyNumber() {
    const Store& store = Services::Of(world()).store();
    // The fallback -1 lies outside the valid 0 to 20, so a missing key and an unusable value both
    // end in the random draw below.
    curJerseyNumber = store.HasKey(keys::Jersey) ? ReadStoredInt(store, log(), keys::Jersey, -1, 0, kMaxJersey) : -1;
    if (curJerseyNumber < 0) curJerseyNumber = random().Range(0, kMaxJersey);
    if (JerseyNumberInptField) JerseyNumberInptField->SetTextWithoutNotify(std::to_string(curJerseyNumber));
    ChangeJerseyNumberPreview(jerseyNumberRenderer, curJerseyNumber);
}

// Text that is not a whole number is left in the field and changes nothing. Otherwise the clamped
// number is written back silently, so the rewrite does not call this again: 25 becomes 20, -3
// becomes 0 and "007" becomes 7. Storing it also creates the key that ends the random draw at
// start.
void CustomizationManager::OnJerseyNumberChanged() {
    if (!JerseyNumberInptField) return;
    const std::string text = JerseyNumberInptField->text();
    const std::optional<int> n = WholeNumber(text);
    if (text.empty() || !n) return;
    curJerseyNumber = std::clamp(*n, 0, kMaxJersey);
    JerseyNumberInptField->SetTextWithoutNotify(std::to_string(curJerseyNumber));
    Services::Of(world()).store().SetInt(keys::Jersey, curJerseyNumber);
    ChangeJerseyNumberPreview(jerseyNumberRenderer, curJerseyNumber);
}

// The number texture is a vertical strip of 0 to 20.
void CustomizationManager::ChangeJerseyNumberPreview(render::MeshRenderer* renderer, int number) const {
    if (!renderer) return;
    if (renderer->materials.empty()) renderer->materials.push_back(render::NamedMaterial("JerseyNumber"));
    render::Material& m = *renderer->materials[0];
    const glm::vec2 offset = m.GetTextureOffset("_MainTex");
    // Each number is one step of 0.047 along the strip, counted back from 20, plus a margin of
    // 0.01: 20 gives 0.01, 7 gives 13 * 0.047 + 0.01 = 0.621 and 0 gives 0.95. The horizontal
    // offset is kept.
    m.SetTextureOffset("_MainTex", {offset.x, static_cast<float>(kMaxJersey - number) * 0.047f + 0.01f});
    m.SetFloat("_Number", static_cast<float>(number));
}

// -----------------------------------------------------------------------------[celebrations]
void CustomizationManager::SetUpCelebrationToggles() {
    for (std::size_t i = 0; i < CelebrationsToggles.size() && i < celebrationNames.size(); ++i)
        if (Toggle* t = CelebrationsToggles[i]; t && t->Label()) t->Label()->text = celebrationNames[i];
    LoadCelebrations();
}

// Adds listeners without removing old ones. LoadCelebrations clears them first; otherwise a toggle
// would report each change twice.
void CustomizationManager::BindCelebrationToggles() {
    for (std::size_t i = 0; i < CelebrationsToggles.size(); ++i)
        if (Toggle* t = CelebrationsToggles[i])
            t->onValueChanged.AddListener(
                [this, i = static_cast<int>(i)](bool on) { OnCelebrationToggleChanged(i, on); });
}

void CustomizationManager::LoadCelebrations() {
    selectedCelebrationsIndex.clear();
    for (Toggle* t : CelebrationsToggles) {
        if (!t) continue;
        t->onValueChanged.RemoveAllListeners();
        t->SetIsOnWithoutNotify(false);
    }
    // The toggles decide how many celebrations can be chosen; without any, as in a bare profile,
    // the list of names does.
    const int count = static_cast<int>(CelebrationsToggles.empty() ? celebrationNames.size() : CelebrationsToggles.size());
    auto choose = [this](int i) {
        selectedCelebrationsIndex.push_back(i);
        if (i < static_cast<int>(CelebrationsToggles.size()) && CelebrationsToggles[static_cast<std::size_t>(i)])
            CelebrationsToggles[static_cast<std::size_t>(i)]->SetIsOnWithoutNotify(true);
    };
    const std::string stored =
        ReadStoredString(Services::Of(world()).store(), log(), keys::SelectedCelebrations, "");
    // With nothing stored, the first celebrations up to the limit are chosen and stored at once.
    if (stored.empty()) {
        for (int i = 0; i < count && i < maxCelebrations; ++i) choose(i);
        StoreCelebrations();
    } else {
        // Parts that name no celebration, repeats and a fourth choice are dropped.
        bool skipped = false;
        std::string_view rest = stored;
        // Takes one part between commas per round; after the last comma find gives npos and the
        // remainder is the final part. With 6 celebrations and a limit of 3, "2,9,2,0" keeps 2 and
        // 0 and logs a warning. The stored text itself stays as it is until the next change.
        for (bool more = true; more;) {
            const std::size_t comma = rest.find(',');
            more = comma != std::string_view::npos;
            const std::optional<int> b = WholeNumber(rest.substr(0, comma));
            const bool fresh = b && std::find(selectedCelebrationsIndex.begin(), selectedCelebrationsIndex.end(),
                                              *b) == selectedCelebrationsIndex.end();
            if (fresh && *b >= 0 && *b < count && static_cast<int>(selectedCelebrationsIndex.size()) < maxCelebrations)
                choose(*b);
            else
                skipped = true;
            if (more) rest = rest.substr(comma + 1);
        }
        if (skipped) log().Warning(fmt::format("stored celebrations \"{}\": kept {} of them", stored,
                                               selectedCelebrationsIndex.size()));
    }
    BindCelebrationToggles();
}

// Writes the indices in the order they were chosen, such as "2,0". With none left the text is
// empty, which LoadCelebrations takes as nothing stored.
void CustomizationManager::StoreCelebrations() {
    std::string joined;
    for (std::size_t i = 0; i < selectedCelebrationsIndex.size(); ++i)
        joined += (i ? "," : "") + std::to_string(selectedCelebrationsIndex[i]);
    Services::Of(world()).store().SetString(keys::SelectedCelebrations, joined);
}

void CustomizationManager::OnCelebrationToggleChanged(int index, bool isOn) {
    PreviewAnims(index);
    if (isOn) {
        // The new index is not in the list yet, so a full list already means one too many.
        // Switching the toggle back off re-enters with isOn false, where the erase finds nothing
        // and the unchanged set is stored again.
        if (static_cast<int>(selectedCelebrationsIndex.size()) >= maxCelebrations) {
            CelebrationsToggles[static_cast<std::size_t>(index)]->SetIsOn(false);  // back through here
            return;
        }
        selectedCelebrationsIndex.push_back(index);
    } else {
        std::erase(selectedCelebrationsIndex, index);
    }
    StoreCelebrations();
}

int CustomizationManager::GetRandomSelectedCelebration() {
    if (selectedCelebrationsIndex.empty()) {
        log().Warning("No celebrations selected!");
        return 0;
    }
    const int pick = random().Range(0, static_cast<int>(selectedCelebrationsIndex.size()));
    // Returns the celebration's own index, not its place among the chosen ones.
    return selectedCelebrationsIndex[static_cast<std::size_t>(pick)];
}

void CustomizationManager::PreviewAnims(int index) {
    if (index < 0 || index >= static_cast<int>(celebrationNames.size())) return;
    if (anim) anim->animator().CrossFadeInFixedTime(celebrationNames[static_cast<std::size_t>(index)], 0.1f);
    // A return to normal movement still pending from an earlier preview would cut this one short,
    // so it is cancelled and the full 3.8 seconds start anew.
    CancelInvoke(&CustomizationManager::FinishCelebrate);
    Invoke(&CustomizationManager::FinishCelebrate, kCelebrationPreviewSeconds);
}

void CustomizationManager::PreviewAnimsToggle(const Toggle& toggle) {
    // A toggle outside the list gives -1, which PreviewAnims ignores.
    PreviewAnims(IndexOf(CelebrationsToggles, toggle));
}

void CustomizationManager::FinishCelebrate() {
    if (anim) anim->animator().CrossFadeInFixedTime("NormalMovement", 0.2f);
}

// -------------------------------------------------------------------------[career and coins]
void CustomizationManager::AddGoal() { Positive(40, goals, keys::Goals); }
void CustomizationManager::AddAssist() { Positive(20, assists, keys::Assists); }
void CustomizationManager::AddPass() { Positive(10, passes, keys::Passes); }
void CustomizationManager::AddIntercerpts() { Positive(20, intercepts, keys::Intercepts); }
void CustomizationManager::AddGKSave() { Positive(120, gkSaves, keys::GKSaves); }
void CustomizationManager::AddMVP() { Positive(100, mvps, keys::MVP); }
void CustomizationManager::AddOwnGoal() { Penalty(-40); }
void CustomizationManager::AddIntercerptTeammate() { Penalty(-20); }

// Coins come in every session (a third against bots); the career counts real matches only.
void CustomizationManager::Positive(int coins, int& counter, const char* key) {
    AddMoneyChecker(coins);
    // The coins are already paid at this point, because sessions that do not count for the career
    // may still earn some.
    if (CheckSinglePlayer()) return;
    // The counter stops at the largest int instead of overflowing. The store then receives this
    // member's value as the new total, so CalculateOVR must have loaded it before; the labels and
    // the rating stay as they are until CalculateOVR runs again.
    if (counter < kIntMax) ++counter;
    Services::Of(world()).store().SetInt(key, counter);
}

void CustomizationManager::Penalty(int coins) {
    // Coins are taken only in a session with at least two players that is not single-player, so
    // AddMoneyChecker passes the full amount on and its division by three does not apply.
    if (!CheckSinglePlayer()) AddMoneyChecker(coins);
}

bool CustomizationManager::CheckSinglePlayer() const {
    const GameManager* gm = GameManager::Instance(world());
    const NetworkRunner* runner = gm ? gm->Runner() : nullptr;
    if (!runner) return true;  // no session: nothing to count
    // A shared session with nobody else in it counts as single-player too.
    return runner->IsSinglePlayer() || runner->ActivePlayers().size() < 2;
}

void CustomizationManager::AddMoneyChecker(int money) {
    const GameManager* gm = GameManager::Instance(world());
    const NetworkRunner* runner = gm ? gm->Runner() : nullptr;
    int amount = money;
    // Integer division drops the remainder: a goal's 40 coins become 13 against bots, an assist's
    // 20 become 6 and a pass's 10 become 3.
    if (runner && runner->IsSinglePlayer())
        amount = money / 3;
    else if (!runner || runner->ActivePlayers().size() < 2)
        amount = 0;  // alone in a shared session
    if (CurrencyManager* wallet = CurrencyManager::Instance(world()))
        wallet->AddMoney(amount);
    else
        log().Warning(fmt::format("no wallet for {} coins", amount));
}

// Weighted sum, then a square root that makes each further point count for less. 1 MVP, 10 goals,
// 5 assists, 10 passes and 5 intercepts give 10 + 50 + 20 + 10 + 10 = 100, so 10 * 2.5 = 25. A
// single pass gives 2.5, which rounds to 2. Goalkeeper saves have no part in it.
int CustomizationManager::OvrOf(int mvps, int goals, int assists, int passes, int intercepts) {
    float s = 10.0f * static_cast<float>(mvps);
    s += 5.0f * static_cast<float>(goals);
    s += 4.0f * static_cast<float>(assists);
    s += static_cast<float>(passes);
    s += 2.0f * static_cast<float>(intercepts);
    const float r = std::sqrt(s) * 2.5f;
    return static_cast<int>(std::nearbyint(r));  // the default rounding: halves to even
}

void CustomizationManager::CalculateOVR() {
    const Store& store = Services::Of(world()).store();
    // The lower bound is 0, which also keeps the sum under the square root in OvrOf from going
    // negative.
    auto load = [&](const char* key) { return ReadStoredInt(store, log(), key, 0, 0, kIntMax); };
    goals = load(keys::Goals);
    assists = load(keys::Assists);
    passes = load(keys::Passes);
    intercepts = load(keys::Intercepts);
    gkSaves = load(keys::GKSaves);
    mvps = load(keys::MVP);
    auto label = [](Text* t, const char* caption, int v) {
        if (t) t->text = caption + std::to_string(v);
    };
    label(goalsText, "SCORED: ", goals);
    label(assistsText, "ASSISTS: ", assists);
    label(passesText, "PASSES: ", passes);
    label(interceptsText, "INTERCEPTS: ", intercepts);
    label(gkSavesText, "GK SAVES: ", gkSaves);
    label(MVPText, "MVPs: ", mvps);
    curOVR = OvrOf(mvps, goals, assists, passes, intercepts);
    label(ovrText, "OVR:\n", curOVR);
}

// --------------------------------------------------------------------------------[abilities]
void CustomizationManager::BindAbilityToggles() {
    for (std::size_t i = 0; i < abilityToggles.size(); ++i)
        if (Toggle* t = abilityToggles[i].toggle)
            t->onValueChanged.AddListener([this, i](bool on) { OnAbilityToggle(i, on); });
}

// A locked toggle takes no clicks; one turned on some other way past the limit goes back off.
// Loading a stored set is the exception: it shows everything stored, however many.
void CustomizationManager::OnAbilityToggle(std::size_t index, bool on) {
    // The toggle is already on and counts itself, hence the strict comparison: with a limit of 2,
    // the third one makes 3 > 2 and is refused.
    if (on && !loadingAbilities_ && AbilitiesOn() > maxAbilitySelections) {
        abilityToggles[index].toggle->SetIsOn(false);  // back through here, which stores the set
        return;
    }
    OnAbilityToggleChanged();
}

int CustomizationManager::AbilitiesOn() const {
    int n = 0;
    for (const ToggleAbilityPair& pair : abilityToggles)
        if (pair.toggle && pair.toggle->isOn()) ++n;
    return n;
}

std::vector<AbilityFlags> CustomizationManager::GetSelectedAbilities() const {
    std::vector<AbilityFlags> chosen;
    for (const ToggleAbilityPair& pair : abilityToggles)
        if (pair.toggle && pair.toggle->isOn()) chosen.push_back(pair.ability);
    return chosen;
}

AbilityFlags CustomizationManager::GetCombinedAbilities() const {
    AbilityFlags set = AbilityFlags::None;
    for (AbilityFlags a : GetSelectedAbilities()) set = set | a;
    return set;
}

void CustomizationManager::OnAbilityToggleChanged() {
    // A toggle turned on while locked (a stored set past the limit) is unlocked too.
    const bool room = AbilitiesOn() < maxAbilitySelections;
    // At the limit, toggles that are off are locked, while those that are on stay clickable so
    // that one can be given up. That frees a place and unlocks the rest.
    for (const ToggleAbilityPair& pair : abilityToggles)
        if (pair.toggle) pair.toggle->interactable = room || pair.toggle->isOn();
    SaveAbilities();
}

void CustomizationManager::SaveAbilities() {
    Services::Of(world()).store().SetInt(keys::SelectedAbilities, static_cast<int>(GetCombinedAbilities()));
}

// The stored int is the set's bit pattern; bits of no toggle are shown nowhere and dropped by the
// next save. A value of another type is a hand edit: no ability, with a warning.
void CustomizationManager::LoadAbilities() {
    const Store& store = Services::Of(world()).store();
    // Without a stored set the toggles keep the state they already have.
    if (!store.HasKey(keys::SelectedAbilities)) return;
    const int stored = ReadStoredInt(store, log(), keys::SelectedAbilities, 0, kIntMin, kIntMax);
    // The cast through an unsigned type keeps the bit pattern, so a set that uses the sign bit,
    // stored as a negative int, comes back unchanged.
    const auto set = static_cast<AbilityFlags>(static_cast<std::uint32_t>(stored));
    // Toggles that change here still run their listeners, and each of those stores a set that is
    // only partly loaded. That does no harm to the loop, which works from the value read
    // beforehand, and the call after it stores the finished set and updates the locks.
    loadingAbilities_ = true;
    for (const ToggleAbilityPair& pair : abilityToggles)
        if (pair.toggle) pair.toggle->SetIsOn(HasAllOf(set, pair.ability));
    loadingAbilities_ = false;
    OnAbilityToggleChanged();
}

void CustomizationManager::DeselectAllSkillsAndAbilities() {
    for (const ToggleAbilityPair& pair : abilityToggles)
        if (pair.toggle) pair.toggle->SetIsOn(false);
    OnAbilityToggleChanged();  // with every toggle already off nothing fired: store the empty set
    Store& store = Services::Of(world()).store();
    store.SetInt(keys::Skills, 0);
    store.SetInt(keys::Abilities, 0);
}

void CustomizationManager::FirstRunAbilities() {
    Store& store = Services::Of(world()).store();
    // Any value other than 0 counts as done. Running after LoadAbilities, the reset also clears
    // the toggles that were just loaded.
    if (ReadStoredInt(store, log(), keys::Reset, 0, kIntMin, kIntMax) != 0) return;
    store.SetInt(keys::Reset, 1);
    DeselectAllSkillsAndAbilities();
}

}  // namespace hw
