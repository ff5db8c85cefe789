/*
 * Composes world matrices; scaling before rotating makes a non-uniform scale stretch along the
 * object's own axes.
 */
#include "platform/render/RenderList.h"

#include <glm/gtc/matrix_transform.hpp>

namespace hw::render {

glm::mat4 TRS(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale) {
    return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) *
           glm::scale(glm::mat4(1.0f), scale);
}

}  // namespace hw::render
