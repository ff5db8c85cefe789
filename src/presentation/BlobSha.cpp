#include "presentation/BlobSha.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/render/MeshRenderer.h"

namespace hw {

void BlobSha::Start() {
    if (auto* r = GetComponentInChildren<render::MeshRenderer>(true)) _shadowMat = r->Slot(0);
}

void BlobSha::Update() {
    GameObject* target = followObject.get();
    if (!target) return;
    const Vec3 p = target->transform().position();
    transform().SetPosition(Vec3(p.x, ysurface, p.z));
    // A height that is not a number reads as the floor rather than poisoning the shadow.
    const float u = maxHeight > 0.0f && p.y > 0.0f ? std::min(p.y / maxHeight, 1.0f) : 0.0f;
    const float s = minScale + (maxScale - minScale) * u;
    transform().SetLocalScale(Vec3(s, 1.0f, s));
    if (_shadowMat) {
        glm::vec4 c = _shadowMat->GetColor("_Color");
        c.w = maxStrength + (minStrength - maxStrength) * u;
        _shadowMat->SetColor("_Color", c);
    }
}

}  // namespace hw
