#pragma once
// What a game object looks like: a mesh and its materials, drawn where the object is. Game code
// sets the materials' named properties ("_Color", "_TintColor", the hair's "_TopColor",
// "_BottomColor", "_MinY", "_MaxY"); every frame's render list takes the renderers of active
// objects as they are, so what the game sets is what is drawn. A renderer without a mesh holds
// materials that a model reads for its own parts (a character's skin).
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderList.h"

namespace hw {
class World;
}

namespace hw::render {

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<const Mesh> mesh, std::vector<std::shared_ptr<Material>> materials)
        : mesh(std::move(mesh)), materials(std::move(materials)) {}

    std::shared_ptr<const Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;  // the mesh draws with the first
    bool castShadow = true;

    // The material in slot `index`, or nullptr when there are fewer slots.
    Material* Slot(std::size_t index) const {
        return index < materials.size() ? materials[index].get() : nullptr;
    }
};

// A material with a name the scene data knows it by (lit unless told).
std::shared_ptr<Material> NamedMaterial(std::string_view name, ShaderKind shader = ShaderKind::Lit);

// Adds a draw item for every renderer with a mesh and a material on an active object, at the
// object's world matrix.
void EmitRenderers(const World& world, RenderList& list);

}  // namespace hw::render
