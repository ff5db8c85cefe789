#pragma once
// The keeper-box marker: fades out as the camera comes close, so it never hides the play from a
// player standing in it, and shows fully tinted from `fadeDistance` away.
#include "platform/engine/Component.h"

namespace hw {

class GameObject;
namespace render {
class Material;
class MeshRenderer;
}  // namespace render

class GK : public Behaviour {
public:
    float fadeDistance = 10.0f;
    GameObject* refPos = nullptr;   // the marker's reference point
    GameObject* mainCam = nullptr;  // found at creation
    render::MeshRenderer* rend = nullptr;  // the marker's renderer, taken at creation

    // The marker's material (its renderer's first slot), or nullptr.
    render::Material* mat() const;
    // The tint's alpha for a camera `distance` metres from the reference point: 0 at the marker,
    // 1 from `fadeDistance` on.
    float AlphaAt(float distance) const;

    GK() { PictureOnly(); }
    void Awake() override;
    void Update() override;
};

}  // namespace hw
