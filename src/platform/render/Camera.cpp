/*
 * Aims the camera and converts between world points and screen pixels. WorldToScreen goes through
 * the view and projection matrices, while ScreenPointToRay works back from the field of view and
 * aspect without inverting a matrix, so a change to the projection has to be made in both.
 */
#include "platform/render/Camera.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace hw::render {

glm::mat4 GlViewMatrix(const glm::vec3& position, const glm::quat& rotation) {
    // The conjugate equals the inverse only for a unit quaternion, so `rotation` has to be
    // normalised.
    const glm::mat4 inversePose =
        glm::mat4_cast(glm::conjugate(rotation)) * glm::translate(glm::mat4(1.0f), -position);
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * inversePose;
}

void Camera::LookAt(const glm::vec3& target, const glm::vec3& up) {
    const glm::vec3 d = target - position;
    // A target at the camera's own position gives no direction to normalise, so the rotation stays
    // as it was.
    if (glm::dot(d, d) < 1e-12f) return;
    const glm::vec3 f = glm::normalize(d);
    // Looking straight along `up` leaves the roll free: take any other axis as up.
    const glm::vec3 u = std::abs(glm::dot(f, glm::normalize(up))) > 0.9999f ? glm::vec3(0, 0, 1) : up;
    rotation = glm::quatLookAtLH(f, u);
}

glm::mat4 Camera::ProjectionMatrix() const {
    return glm::perspective(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

glm::vec3 Camera::WorldToScreen(const glm::vec3& world, const glm::vec2& screenSize) const {
    const glm::vec4 clip = ViewProjection() * glm::vec4(world, 1.0f);
    const float depth = glm::dot(world - position, Forward());
    // w is zero in the plane through the eye, where the division below is undefined; the screen
    // centre is returned instead.
    if (clip.w == 0.0f) return glm::vec3(screenSize * 0.5f, depth);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return glm::vec3((ndc * 0.5f + 0.5f) * screenSize, depth);
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen, const glm::vec2& screenSize) const {
    // The middle of the screen maps to 0, 0 and so looks along Forward(); the edges map to -1 and
    // 1.
    const glm::vec2 ndc = screen / screenSize * 2.0f - 1.0f;
    // Direction in the camera's own left-handed frame, at unit depth.
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    const glm::vec3 local(ndc.x * tanHalf * aspect, ndc.y * tanHalf, 1.0f);
    Ray ray;
    ray.origin = position + rotation * (local * nearClip);
    ray.direction = glm::normalize(rotation * local);
    return ray;
}

}  // namespace hw::render
