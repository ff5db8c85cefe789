#pragma once
// The camera as a scene object: its pose is the object's transform, its lens these fields. Game
// code aims with it (rays through the crosshair, a ball marker on screen) and the window draws
// the world through it. Screen coordinates are pixels from the bottom-left corner of the world's
// screen.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/Camera.h"

namespace hw {

class SceneCamera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.1f;
    float farClip = 500.0f;

    // The lens and pose now, for the world's screen size.
    render::Camera Snapshot() const;
    render::Ray ScreenPointToRay(Vec2 screen) const;
    // z is the depth along the view (negative behind the camera).
    Vec3 WorldToScreen(Vec3 point) const;
    Vec2 ScreenSize() const;
};

}  // namespace hw
