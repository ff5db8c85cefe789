/*
 * Builds a render::Camera afresh from the transform and lens fields for each ray or projection, so
 * a moved object needs no refresh.
 */
#include "platform/render/SceneCamera.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"

namespace hw {

Vec2 SceneCamera::ScreenSize() const {
    const Screen& s = world().screen();
    // At least 1 each way, so Snapshot() never divides by zero: a 0x0 screen gives aspect 1.
    return Vec2(static_cast<float>(std::max(1, s.width)), static_cast<float>(std::max(1, s.height)));
}

render::Camera SceneCamera::Snapshot() const {
    render::Camera c;
    c.position = transform().position();
    c.rotation = transform().rotation();
    c.fieldOfView = fieldOfView;
    c.nearClip = nearClip;
    c.farClip = farClip;
    const Vec2 size = ScreenSize();
    c.aspect = size.x / size.y;
    return c;
}

render::Ray SceneCamera::ScreenPointToRay(Vec2 screen) const {
    return Snapshot().ScreenPointToRay(screen, ScreenSize());
}

Vec3 SceneCamera::WorldToScreen(Vec3 point) const {
    // Passes the same size the snapshot's aspect came from.
    return Snapshot().WorldToScreen(point, ScreenSize());
}

}  // namespace hw
