#include "profile/CustomizationManager.h"

#include "common/PrefKeys.h"
#include "platform/Services.h"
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

void CustomizationManager::ChangeJerseyNumberPreview(render::MeshRenderer* renderer, int number) const {
    if (!renderer) return;
    if (renderer->materials.empty()) renderer->materials.push_back(render::NamedMaterial("JerseyNumber"));
    renderer->materials[0]->SetFloat("_Number", static_cast<float>(number));
}

}  // namespace hw
