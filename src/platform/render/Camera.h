#pragma once
// A perspective camera in the game's left-handed world (x right, y up, z forward). The
// conversion to OpenGL's right-handed eye space happens only in `GlViewMatrix`.
#include <array>

#include <glm/geometric.hpp>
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

// The six planes of a view-projection's view, facing in.
struct Frustum {
    std::array<glm::vec4, 6> planes;

    explicit Frustum(const glm::mat4& viewProj) {
        const glm::mat4 t = glm::transpose(viewProj);  // t[i] is row i
        planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
        for (auto& p : planes) p /= glm::length(glm::vec3(p));
    }
    bool SphereVisible(const glm::vec3& c, float r) const {
        for (const auto& p : planes)
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
        return true;
    }
    // False only when the box lies wholly behind one plane.
    bool BoxVisible(const glm::vec3& lo, const glm::vec3& hi) const {
        for (const auto& p : planes) {
            // The corner deepest on the inner side; behind the plane too, the whole box is.
            const glm::vec3 deepest(p.x >= 0.0f ? hi.x : lo.x, p.y >= 0.0f ? hi.y : lo.y, p.z >= 0.0f ? hi.z : lo.z);
            if (glm::dot(glm::vec3(p), deepest) + p.w < 0.0f) return false;
        }
        return true;
    }
};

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
