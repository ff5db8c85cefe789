/*
 * Computes bounding boxes and checks or empties mesh arrays. Boxes start inverted, so adding
 * points is enough to grow them, and ComputeBounds of a mesh without vertices stays Empty().
 */
#include "platform/render/Mesh.h"

#include <glm/common.hpp>

namespace hw::render {

void Bounds::Add(const glm::vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
}

void Bounds::Add(const Bounds& b) {
    // An empty box's corners are 1e30 and -1e30; adding them would stretch this box over
    // everything.
    if (b.Empty()) return;
    Add(b.min);
    Add(b.max);
}

Bounds Bounds::Transformed(const glm::mat4& m) const {
    Bounds out;
    if (Empty()) return out;
    for (int i = 0; i < 8; ++i) {
        // The bits of `i` choose the corner: 5 is binary 101, giving max.x, min.y, max.z.
        const glm::vec3 corner((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
        out.Add(glm::vec3(m * glm::vec4(corner, 1.0f)));
    }
    return out;
}

Bounds Mesh::ComputeBounds() const {
    Bounds b;
    for (const auto& p : positions) b.Add(p);
    return b;
}

bool Mesh::Validate(std::string* why) const {
    auto fail = [&](const char* text) {
        if (why) *why = text;
        return false;
    };
    const std::size_t n = positions.size();
    if (!normals.empty() && normals.size() != n) return fail("normal count differs from vertex count");
    if (!colors.empty() && colors.size() != n) return fail("colour count differs from vertex count");
    if (!uvs.empty() && uvs.size() != n) return fail("uv count differs from vertex count");
    if (!custom.empty() && custom.size() != n) return fail("custom count differs from vertex count");
    if (indices.size() % 3 != 0) return fail("index count is not a multiple of 3");
    // With no vertices, any index at all fails here.
    for (std::uint32_t i : indices)
        if (i >= n) return fail("index out of range");
    return true;
}

void Mesh::Clear() {
    positions.clear();
    normals.clear();
    colors.clear();
    uvs.clear();
    custom.clear();
    indices.clear();
    // The emptied arrays are a change too, so the revision must move.
    Touch();
}

}  // namespace hw::render
