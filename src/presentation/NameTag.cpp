#include "presentation/NameTag.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"

namespace hw {

void NameTag::Start() {
    Invoke(&NameTag::FindPlayer, 1.0f);
}

void NameTag::FindPlayer() {
    player = world().Find("MainCamera");
}

float NameTag::ScaleAt(float distance) const {
    if (!std::isfinite(distance)) return maxScale;
    return std::clamp(distance * scaleMultiplier, minScale, std::max(minScale, maxScale));
}

void NameTag::LateUpdate() {
    GameObject* target = player.get();
    if (!target) return;
    const Vec3 at = target->transform().position();
    transform().LookAt(at);
    const float s = ScaleAt(glm::distance(transform().position(), at));
    // Mirrored in x: the label looks at the camera, and its text must still read left to right.
    transform().SetLocalScale(Vec3(-s, s, s));
}

}  // namespace hw
