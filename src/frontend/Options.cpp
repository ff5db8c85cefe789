/*
 * Brings the stored player settings into effect when a scene starts and writes changes back as the
 * controls move. Awake copies the iOS and beta flags that later steps branch on; Start then
 * settles the sensitivity defaults, wires the controls with the resolution list, and loads the
 * stored values, nearly all through the setters the controls call. Those setters update the
 * members, write the store and, for volume and resolution, act on the mixer or screen directly.
 * Loading fills the widgets without notifying them, so a setter does not run a second time through
 * its own listener.
 */
#include "frontend/Options.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/PrefKeys.h"
#include "economy/CurrencyManager.h"
#include "common/Show.h"
#include "platform/Services.h"
#include "platform/ui/Ui.h"

namespace hw {

Store& Options::store() const {
    return Services::Of(world()).store();
}

// Three names cover the three entries of each built-in list; a fourth entry or later is labelled
// "Custom" instead of reading past the array.
std::vector<std::string> Options::ResolutionLabels(const std::vector<Resolution>& list) {
    static constexpr const char* kLevels[] = {"Low", "Mid", "High"};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out.push_back(
            fmt::format("{} ({}x{})", i < 3 ? kLevels[i] : "Custom", list[i].width, list[i].height));
    return out;
}

// |w/h - 16/9| < |w/h - 2| in whole numbers, so a screen exactly between the two is a tie.
bool Options::Prefers16by9(int width, int height) {
    // Both distances are multiplied by 9h, which removes the divisions. 1920x1080 gives 0 < 2160,
    // so 16:9; 2160x1080 gives 2160 < 0, so 18:9; 1700x900 gives 900 on both sides, the tie. The
    // 64-bit copies keep the products from overflowing int.
    const std::int64_t w = width, h = height;
    return std::llabs(9 * w - 16 * h) < 9 * std::llabs(w - 2 * h);
}

// The whole trimmed text must be a finite number: " 2.5 " gives 2.5, while "2.5x" stops before the
// end and gives 0, as do "inf" and a value too large for a float.
float Options::ParseSensitivity(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return 0.0f;
    const auto last = text.find_last_not_of(" \t");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    if (*begin == '+') ++begin;  // from_chars takes no plus sign
    float value = 0.0f;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return 0.0f;
    return value;
}

// The default format writes the shortest digits that read back as the same float, so showing a
// value and parsing it again does not shift it.
std::string Options::SensitivityText(float value) {
    return fmt::format("{}", value);
}

bool Options::Desktop(const World& world) {
    const Options* o = world.FindObjectOfType<Options>(true);
    return o && o->IsPC;
}

// ---------------------------------------------------------------------------------[hooks]
void Options::Awake() {
    offscreen.emplace(world().screen());
    const Config& config = Services::Of(world()).config();
    IsIOS = config.isIOS;
    IsBeta = config.isBeta;
}

// The order matters: the default sensitivities must be stored before UpdateSens reads them, and
// SetUpResolution must fill the resolution list before LoadSettings picks an index from it.
void Options::Start() {
    if (world().screen().targetFrameRate != 60) world().screen().targetFrameRate = 60;
    // Zero is both the answer for a missing key and what ParseSensitivity stores for unreadable
    // text, so either case on X puts both axes back to 3.
    if (store().GetFloat(keys::SensX, 0.0f) == 0.0f) {
        store().SetFloat(keys::SensX, 3.0f);
        store().SetFloat(keys::SensY, 3.0f);
    }
    UpdateSens();
    SetUpResolution();
    LoadSettings();
    // The phone layout is set first and reversed for a PC build. The mobile list is applied last
    // in both passes, so a widget in both lists is shown on phones and hidden on PC.
    for (Widget* w : PCObjects) Show(w, false);
    for (Widget* w : MobileObjects) Show(w, true);
    if (IsPC) {
        for (Widget* w : PCObjects) Show(w, true);
        for (Widget* w : MobileObjects) Show(w, false);
    }
    // The prompt appears when the stored count is exactly 5; moving it to -10000 keeps the next
    // scene start from showing it again.
    if (store().GetInt(keys::Review, 0) == 5 && !IsPC) {
        store().SetInt(keys::Review, -10000);
        Show(showReviewPrompt, true);
    }
    if (IsBeta) GrantCoins(20000);  // test builds start every scene rich
}

void Options::SetUpResolution() {
    if (CrowdToggle) CrowdToggle->onValueChanged.AddListener([this](bool on) { SetCrowd(on); });
    log().Info("A");
    if (shadowsToggle) shadowsToggle->onValueChanged.AddListener([this](bool on) { SetShadows(on); });
    if (qualityDropdown) qualityDropdown->onValueChanged.AddListener([this](int level) { SetQuality(level); });
    if (relayNetworkToggle)
        relayNetworkToggle->onValueChanged.AddListener([this](bool on) { SetRelayOnNetwork(on); });
    for (auto [slider, which] : {std::pair{masterSlider, Volume::Master}, {musicSlider, Volume::Music},
                                 {effectsSlider, Volume::Effects}})
        if (slider) slider->onValueChanged.AddListener([this, which = which](float v) { SetVolume(which, v); });
    // These builds keep the screen's own size, so the choice is hidden and resolutionOptions stays
    // empty. The other listeners are already attached above, so an early return does not lose
    // them.
    if (IsIOS || IsPC) {
        Show(resolutionDropdown, false);
        Show(resolutionRow, false);
        return;
    }
    const Screen& s = world().screen();
    const float aspect = static_cast<float>(s.width) / static_cast<float>(s.height);
    log().Info(fmt::format("Aspect Ratio: {}", aspect));
    // The list is chosen even without a dropdown, because LoadSettings applies the stored index to
    // it either way.
    resolutionOptions = Prefers16by9(s.width, s.height) ? resolutionOptions16by9 : resolutionOptions18by9;
    if (!resolutionDropdown) return;
    resolutionDropdown->ClearOptions();
    resolutionDropdown->AddOptions(ResolutionLabels(resolutionOptions));
    resolutionDropdown->onValueChanged.AddListener([this](int index) { SetResolution(index); });
}

// Each stored value goes to its widget silently and then to its setter, which also writes it back,
// so a corrected value replaces the bad one in the store.
void Options::LoadSettings() {
    const int index = store().GetInt(keys::ResolutionIndex, 2);
    if (resolutionDropdown) resolutionDropdown->SetValueWithoutNotify(index);
    SetResolution(index);
    // Crowd and shadows are stored inverted, 0 for on, so a missing key means on. The relay flag
    // below is stored directly, so a missing key there means off.
    const bool crowd = store().GetInt(keys::CrowdsEnabled, 0) == 0;
    if (CrowdToggle) CrowdToggle->SetIsOnWithoutNotify(crowd);
    SetCrowd(crowd);
    const bool shadows = store().GetInt(keys::ShadowsEnabled, 0) == 0;
    if (shadowsToggle) shadowsToggle->SetIsOnWithoutNotify(shadows);
    SetShadows(shadows);
    const int level = store().GetInt(keys::RenderQuality, 0);
    SetQuality(level >= 0 && level <= 3 ? level : 0);  // a stored value from nowhere: auto
    if (qualityDropdown) qualityDropdown->SetValueWithoutNotify(static_cast<int>(quality));
    const bool network = store().GetInt(keys::RelayOnNetwork, 0) == 1;
    if (relayNetworkToggle) relayNetworkToggle->SetIsOnWithoutNotify(network);
    relayOnNetwork = network;
    const char* volumeKeys[3] = {keys::MasterVolume, keys::MusicVolume, keys::EffectsVolume};
    Slider* sliders[3] = {masterSlider, musicSlider, effectsSlider};
    for (int i = 0; i < 3; ++i) {
        float v = store().GetFloat(volumeKeys[i], 1.0f);
        // The negated test also catches NaN, which fails every comparison. NaN becomes full
        // volume; other values move to the nearer end, so -0.5 gives 0 and 7 gives 1.
        if (!(v >= 0.0f && v <= 1.0f)) v = std::isnan(v) ? 1.0f : std::clamp(v, 0.0f, 1.0f);  // a bad stored value
        SetVolume(static_cast<Volume>(i), v);
        if (sliders[i]) sliders[i]->SetValueWithoutNotify(volumes[i]);
    }
}

void Options::SetVolume(Volume which, float value) {
    if (std::isnan(value)) return;
    // The enum value indexes the volumes, the store keys and the mixer groups alike, so all three
    // must keep the order of Volume. LoadSettings relies on the same order when it casts 0 to 2.
    const int i = static_cast<int>(which);
    volumes[i] = std::clamp(value, 0.0f, 1.0f);
    static constexpr const char* kKeys[3] = {keys::MasterVolume, keys::MusicVolume, keys::EffectsVolume};
    static constexpr const char* kGroups[3] = {"Master", "Music", "SFX"};
    store().SetFloat(kKeys[i], volumes[i]);
    if (MixerGroup* g = Services::Of(world()).audio().FindGroup(kGroups[i])) g->SetVolume(volumes[i]);
}

float Options::volume(Volume which) const {
    return volumes[static_cast<int>(which)];
}

// ----------------------------------------------------------------------------[operations]
void Options::UpdateSens() {
    sensX = store().GetFloat(keys::SensX, 0.0f);
    sensY = store().GetFloat(keys::SensY, 0.0f);
    if (inputfieldX) inputfieldX->SetTextWithoutNotify(SensitivityText(sensX));
    if (inputfieldY) inputfieldY->SetTextWithoutNotify(SensitivityText(sensY));
}

// Writes the store alone; sensX and sensY keep their old values until UpdateSens reads the store
// again.
void Options::UpdateNewSens() {
    store().SetFloat(keys::SensX, ParseSensitivity(inputfieldX ? inputfieldX->text() : ""));
    store().SetFloat(keys::SensY, ParseSensitivity(inputfieldY ? inputfieldY->text() : ""));
}

void Options::SetResolution(int index) {
    if (IsIOS || IsPC) return;
    // The range test comes before any change, so a refused index neither touches the screen nor
    // reaches the store.
    if (index < 0 || index >= static_cast<int>(resolutionOptions.size())) {
        log().Warning(fmt::format("resolution {} is not one of the choices; not applied", index));
        return;
    }
    const Resolution r = resolutionOptions[static_cast<std::size_t>(index)];
    Screen& s = world().screen();
    s.width = r.width;
    s.height = r.height;
    s.fullScreen = true;
    store().SetInt(keys::ResolutionIndex, index);
    log().Info(fmt::format("Resolution: {}x{}", r.width, r.height));
    // The indicator's centre has to follow the new width and height, so this comes after they are
    // set.
    if (offscreen) offscreen->RecomputeScreenCenter();
}

void Options::SetShadows(bool enabled) {
    shadowsOn = enabled;
    store().SetInt(keys::ShadowsEnabled, enabled ? 0 : 1);
}

std::vector<std::string> Options::QualityLabels() {
    std::vector<std::string> out;
    for (auto level : {render::QualityLevel::Auto, render::QualityLevel::Low, render::QualityLevel::Medium,
                       render::QualityLevel::High})
        out.emplace_back(render::QualityName(level));
    return out;
}

void Options::SetQuality(int level) {
    if (level < 0 || level > 3) {
        log().Warning(fmt::format("quality {} is not one of the choices; not applied", level));
        return;
    }
    quality = static_cast<render::QualityLevel>(level);
    store().SetInt(keys::RenderQuality, level);
}

void Options::SetCrowd(bool enabled) {
    crowdOn = enabled;
    store().SetInt(keys::CrowdsEnabled, enabled ? 0 : 1);
}

void Options::SetRelayOnNetwork(bool allowed) {
    relayOnNetwork = allowed;
    store().SetInt(keys::RelayOnNetwork, allowed ? 1 : 0);
}

// The coins are granted whether or not a store page could be opened.
void Options::ReviewGame() {
    Show(showReviewPrompt, false);
    const Config& config = Services::Of(world()).config();
    const std::string& page = IsIOS ? config.appStoreUrl : config.playStoreUrl;
    if (page.empty())
        log().Warning("no store page configured for the review");
    else
        world().application().OpenURL(page);
    GrantCoins(300);
}

// Through the wallet, so the gift pops up what it brought.
void Options::GrantCoins(int coins) {
    // With no wallet in the world the grant is logged and dropped, not kept for later.
    if (CurrencyManager* wallet = CurrencyManager::Instance(world()))
        wallet->AddMoneyCode(coins);
    else
        log().Warning(fmt::format("no wallet for the {} coins granted", coins));
}

}  // namespace hw
