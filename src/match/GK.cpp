/*
 * Rewrites only the alpha of the marker's tint each frame, from the camera's distance to the
 * reference point, and skips the frame while a needed object is missing.
 */
#include "match/GK.h"

#include <cmath>

#include "platform/render/MeshRenderer.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"

namespace hw {

void GK::Awake() {
    mainCam = world().Find("MainCamera");
    if (!rend) rend = GetComponent<render::MeshRenderer>();
    if (!refPos) refPos = &gameObject();
}

render::Material* GK::mat() const {
    return rend ? rend->Slot(0) : nullptr;
}

float GK::AlphaAt(float distance) const {
    // Written as a negation so that a NaN range also ends here. Otherwise 2.5 m of a 10 m range
    // gives 0.25.
    if (!(fadeDistance > 0.0f)) return 1.0f;  // no fade range: always fully tinted
    const float a = distance / fadeDistance;
    return std::isfinite(a) ? math::Clamp01(a) : 1.0f;
}

void GK::Update() {
    render::Material* m = mat();
    if (!m || !mainCam || !refPos) return;
    const float d = glm::distance(refPos->transform().position(), mainCam->transform().position());
    Vec4 tint = m->GetColor("_TintColor");
    tint.w = AlphaAt(d);  // alpha
    m->SetColor("_TintColor", tint);
}

}  // namespace hw
