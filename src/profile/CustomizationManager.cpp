#include "profile/CustomizationManager.h"

#include "platform/engine/World.h"

namespace hw {

CustomizationManager* CustomizationManager::Instance(World& world) {
    return world.Instance<CustomizationManager>();
}

void CustomizationManager::Awake() {
    world().SetInstance<CustomizationManager>(this);
}

void CustomizationManager::ChangeJerseyNumberPreview(MaterialSlots* renderer, int number) const {
    if (!renderer) return;
    if (renderer->materials.empty()) renderer->materials.emplace_back();
    renderer->materials[0].SetFloat("_Number", static_cast<float>(number));
}

}  // namespace hw
