#include "profile/CustomizationManager.h"

#include <charconv>
#include <string_view>

#include "common/PrefKeys.h"
#include "platform/Services.h"
#include "platform/engine/Random.h"
#include "platform/engine/World.h"
#include "platform/store/Store.h"

namespace hw {

CustomizationManager* CustomizationManager::Instance(World& world) {
    return world.Instance<CustomizationManager>();
}

void CustomizationManager::Awake() {
    world().SetInstance<CustomizationManager>(this);
    const int skin = Services::Of(world()).store().GetInt(keys::SkinColor, curSkinIndex);
    if (skin >= 0 && skin < static_cast<int>(curSkinColors.size())) curSkinIndex = skin;
}

int CustomizationManager::GetRandomHairIndex(Random& rng) const {
    return rng.Range(0, hairStyleCount);
}

int CustomizationManager::GetRandomSkinColor(Random& rng) const {
    return rng.Range(0, static_cast<int>(curSkinColors.size()));
}

namespace {
constexpr std::size_t kMaxCelebrations = 3;
}

void CustomizationManager::LoadCelebrations() {
    selectedCelebrationsIndex.clear();
    Store& store = Services::Of(world()).store();
    const std::string stored = store.GetString(keys::SelectedCelebrations, "");
    const int count = static_cast<int>(celebrationNames.size());
    if (stored.empty()) {
        std::string joined;
        for (int i = 0; i < count && selectedCelebrationsIndex.size() < kMaxCelebrations; ++i) {
            selectedCelebrationsIndex.push_back(i);
            joined += (i ? "," : "") + std::to_string(i);
        }
        store.SetString(keys::SelectedCelebrations, joined);
        return;
    }
    std::string_view rest = stored;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view part = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        int b = -1;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), b);
        if (ec == std::errc() && end == part.data() + part.size() && b >= 0 && b < count)
            selectedCelebrationsIndex.push_back(b);
    }
}

int CustomizationManager::GetRandomSelectedCelebration() {
    if (selectedCelebrationsIndex.empty()) {
        log().Warning("No celebrations selected!");
        return 0;
    }
    const int pick = random().Range(0, static_cast<int>(selectedCelebrationsIndex.size()));
    return selectedCelebrationsIndex[static_cast<std::size_t>(pick)];
}

void CustomizationManager::ChangeJerseyNumberPreview(render::MeshRenderer* renderer, int number) const {
    if (!renderer) return;
    if (renderer->materials.empty()) renderer->materials.push_back(render::NamedMaterial("JerseyNumber"));
    renderer->materials[0]->SetFloat("_Number", static_cast<float>(number));
}

}  // namespace hw
