#pragma once
// A perspective camera in the game's left-handed world (x right, y up, z forward). The
// conversion to OpenGL's right-handed eye space happens only in `GlViewMatrix`.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace hw::render {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// World to OpenGL eye space for an eye at `position` turned by `rotation`: the inverse pose,
// then z flipped so the eye looks down -z as OpenGL expects. The one place handedness changes.
glm::mat4 GlViewMatrix(const glm::vec3& position, const glm::quat& rotation);

class Camera {
public:
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.1f;      // metres
    float farClip = 500.0f;     // metres
    float aspect = 16.0f / 9.0f;

    glm::vec3 Forward() const { return rotation * glm::vec3(0, 0, 1); }
    glm::vec3 Right() const { return rotation * glm::vec3(1, 0, 0); }
    glm::vec3 Up() const { return rotation * glm::vec3(0, 1, 0); }
    // Turns the camera to look at `target` with `up` kept vertical on screen.
    void LookAt(const glm::vec3& target, const glm::vec3& up = {0, 1, 0});

    glm::mat4 ViewMatrix() const { return GlViewMatrix(position, rotation); }
    glm::mat4 ProjectionMatrix() const;
    glm::mat4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }

    // Screen pixels from the bottom-left corner; z is the depth along Forward() in metres
    // (negative for points behind the camera, whose x and y are then meaningless).
    glm::vec3 WorldToScreen(const glm::vec3& world, const glm::vec2& screenSize) const;
    // The ray from the near plane through a screen pixel (bottom-left origin).
    Ray ScreenPointToRay(const glm::vec2& screen, const glm::vec2& screenSize) const;
};

}  // namespace hw::render
