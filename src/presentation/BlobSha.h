#pragma once
// A soft round shadow on the floor under an object: it follows the object across the court and
// grows wider and fainter as the object rises. The shadow is this object's own renderer.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace hw {

class GameObject;
namespace render {
class Material;
}

class BlobSha : public Behaviour {
public:
    Ref<GameObject> followObject;  // what casts the shadow
    float ysurface = 0.03f;        // just above the floor
    float minScale = 1.0f;         // on the floor
    float maxScale = 2.0f;         // at maxHeight and above
    float minStrength = 0.0f;      // opacity at maxHeight and above
    float maxStrength = 0.6f;      // opacity on the floor
    float maxHeight = 10.0f;

    render::Material* shadowMaterial() const { return _shadowMat; }

    BlobSha() { PictureOnly(); }
    void Start() override;
    void Update() override;

private:
    render::Material* _shadowMat = nullptr;
};

}  // namespace hw
