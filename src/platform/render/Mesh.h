#pragma once
// Triangle mesh data on the CPU. The renderer uploads it on first use and again whenever its
// revision changes, so a mesh can be edited in place (the ball's trail is rebuilt every frame).
#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace hw::render {

// Axis-aligned box; `Empty()` until a point is added.
struct Bounds {
    glm::vec3 min{1e30f};
    glm::vec3 max{-1e30f};

    bool Empty() const { return min.x > max.x; }
    void Add(const glm::vec3& p);
    void Add(const Bounds& b);
    glm::vec3 Center() const { return (min + max) * 0.5f; }
    glm::vec3 Size() const { return Empty() ? glm::vec3(0.0f) : max - min; }
    // The box around the eight transformed corners.
    Bounds Transformed(const glm::mat4& m) const;
};

// Triangles are listed so that cross(b - a, c - a) points out of the surface, the side the
// normals face (clockwise on screen when seen from the front).
struct Mesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec4> colors;  // per-vertex tint, multiplied by the material colour
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> custom;  // free per-vertex data for special shaders (the crowd)
    std::vector<std::uint32_t> indices;
    std::uint64_t revision = 0;

    std::size_t VertexCount() const { return positions.size(); }
    std::size_t TriangleCount() const { return indices.size() / 3; }
    Bounds ComputeBounds() const;
    // Optional arrays are either empty or one entry per vertex; indices are in range and whole
    // triangles. On failure `why` names the first problem.
    bool Validate(std::string* why = nullptr) const;
    // Call after editing the arrays so the renderer uploads them again.
    void Touch() { ++revision; }
    void Clear();
};

}  // namespace hw::render
