/*
 * Swaps a character's materials for an invisible one and back, working from a record that must
 * exist before SetInvisible can affect a renderer.
 */
#include "presentation/PlayerVisibility.h"

#include "platform/engine/GameObject.h"
#include "platform/render/MeshRenderer.h"

namespace hw {

std::shared_ptr<render::Material> InvisibleMaterial() {
    auto m = render::Material::Transparent(glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
    m->name = "Invisible";
    return m;
}

bool DrawsNothing(const render::Material* m) {
    return m && m->IsTransparent() && m->GetColor("_Color").w <= 0.0f;
}

// Takes whatever each renderer wears now as its original, so the character should be visible when
// this runs.
void PlayerVisibility::Record() {
    renderers.clear();
    std::vector<render::MeshRenderer*> found;
    gameObject().GetComponentsInChildren<render::MeshRenderer>(found, true);
    for (render::MeshRenderer* r : found) renderers.push_back({Ref<render::MeshRenderer>(r), r->materials, false});
}

void PlayerVisibility::SetInvisible(bool invisible) {
    if (invisible == isInvisible_) return;
    isInvisible_ = invisible;
    for (RendererData& d : renderers) {
        render::MeshRenderer* r = d.renderer.get();
        if (!r) continue;  // destroyed since it was recorded
        // One entry per recorded slot keeps the slot count unchanged while hidden.
        if (invisible)
            r->materials.assign(d.originalMaterials.size(), invisibleMaterial);
        else
            r->materials = d.originalMaterials;
    }
}

}  // namespace hw
