#pragma once
// Hides a character from this client's own view (the exit panel hides the local character) by
// putting one invisible material in every slot of every renderer it has, and puts the recorded
// materials back when it shows again.
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace hw {

namespace render {
class Material;
class MeshRenderer;
}  // namespace render

class PlayerVisibility : public Behaviour {
public:
    struct RendererData {
        Ref<render::MeshRenderer> renderer;
        std::vector<std::shared_ptr<render::Material>> originalMaterials;
        // Our renderers hold one material list, so the recorded list is always the renderer's
        // own; kept for the record's shape.
        bool usedInstanced = false;
    };

    std::shared_ptr<render::Material> invisibleMaterial;
    std::vector<RendererData> renderers;

    // Records every renderer on the object and its children, hidden ones included. Runs when the
    // component wakes; call it again after adding renderers.
    void Record();
    void SetInvisible(bool invisible);
    bool isInvisible() const { return isInvisible_; }

    void Awake() override { Record(); }

private:
    bool isInvisible_ = false;
};

// The see-through material an invisible character wears: drawn as nothing.
std::shared_ptr<render::Material> InvisibleMaterial();
// Whether `m` draws nothing at all (alpha-blended at zero opacity).
bool DrawsNothing(const render::Material* m);

}  // namespace hw
