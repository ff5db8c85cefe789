/*
 * Creates named materials and turns the world's mesh renderers into draw items for the render
 * list.
 */
#include "platform/render/MeshRenderer.h"

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"

namespace hw::render {

std::shared_ptr<Material> NamedMaterial(std::string_view name, ShaderKind shader) {
    auto m = std::make_shared<Material>(shader);
    m->name = std::string(name);
    return m;
}

void EmitRenderers(const World& world, RenderList& list) {
    for (const MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>()) {
        const Material* material = r->Slot(0);
        // Slot(0) is null for an empty vector as well as a null entry, so this check must come
        // before materials.front().
        if (!r->mesh || !material) continue;
        list.Add(r->mesh, r->materials.front(), r->gameObject().transform().localToWorldMatrix(), r->castShadow);
    }
}

}  // namespace hw::render
