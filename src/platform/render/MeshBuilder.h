#pragma once
// Builds meshes from primitives, each placed by an optional transform. Every primitive is
// centred on its local origin unless noted; y is up. Triangles are oriented from the vertex
// normals, so mirrored transforms still give outward-facing triangles.
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/render/Mesh.h"

namespace hw::render {

// Faces of a box, for leaving out the ones nobody sees (the bottom of a seat).
enum BoxFaces : unsigned {
    kBoxRight = 1u,   // +x
    kBoxLeft = 2u,    // -x
    kBoxTop = 4u,     // +y
    kBoxBottom = 8u,  // -y
    kBoxFront = 16u,  // +z
    kBoxBack = 32u,   // -z
    kBoxAll = 63u,
};

class MeshBuilder {
public:
    // While one lives, round shapes built on this thread get `detail` times their segments and
    // rings (never fewer than 6 around and 4 along, unless asked for fewer): the lean stand-ins
    // of models built by the same code as their full meshes.
    class DetailScope {
    public:
        explicit DetailScope(float detail);
        ~DetailScope();
        DetailScope(const DetailScope&) = delete;
        DetailScope& operator=(const DetailScope&) = delete;

    private:
        float previous_;
    };

    // Vertex colour and custom data given to the vertices that follow.
    MeshBuilder& Color(const glm::vec4& c);
    MeshBuilder& Color(const glm::vec3& c) { return Color(glm::vec4(c, 1.0f)); }
    MeshBuilder& Custom(const glm::vec4& c);

    MeshBuilder& Box(const glm::vec3& size, const glm::mat4& xf = glm::mat4(1.0f), unsigned faces = kBoxAll);
    // In the xz plane facing +y; uv runs 0..uvScale across it.
    MeshBuilder& Plane(const glm::vec2& size, glm::ivec2 cells = {1, 1}, glm::vec2 uvScale = {1, 1},
                       const glm::mat4& xf = glm::mat4(1.0f));
    // Any flat quad, corners in order around it; it faces `normal`.
    MeshBuilder& Quad(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3,
                      const glm::vec3& normal, const glm::mat4& xf = glm::mat4(1.0f));
    // Flat disc in the xz plane facing +y.
    MeshBuilder& Disc(float radius, int segments, const glm::mat4& xf = glm::mat4(1.0f));
    // Flat annulus facing +y, from `startDeg` sweeping `sweepDeg` (0 degrees is +z, 90 is +x).
    MeshBuilder& Ring(float inner, float outer, int segments, float startDeg = 0.0f, float sweepDeg = 360.0f,
                      const glm::mat4& xf = glm::mat4(1.0f));
    // Along y, from -height/2 to +height/2.
    MeshBuilder& Cylinder(float radius, float height, int segments, bool caps = true,
                          const glm::mat4& xf = glm::mat4(1.0f));
    // Base disc at y = 0, apex at y = height.
    MeshBuilder& Cone(float radius, float height, int segments, const glm::mat4& xf = glm::mat4(1.0f));
    MeshBuilder& Sphere(float radius, int segments, int rings, const glm::mat4& xf = glm::mat4(1.0f));
    // Total height along y including both caps (at least 2 * radius).
    MeshBuilder& Capsule(float radius, float height, int segments, int rings,
                         const glm::mat4& xf = glm::mat4(1.0f));
    // Ring in the xz plane around the y axis (the hoop's rim).
    MeshBuilder& Torus(float majorRadius, float minorRadius, int majorSegments, int minorSegments,
                       const glm::mat4& xf = glm::mat4(1.0f));
    // Revolves `profile` (radius, y) about the y axis. Run the profile from bottom to top so the
    // surface faces away from the axis; repeat a point to make a hard edge there.
    MeshBuilder& Lathe(const std::vector<glm::vec2>& profile, int segments, float startDeg = 0.0f,
                       float sweepDeg = 360.0f, const glm::mat4& xf = glm::mat4(1.0f));
    // Appends another mesh moved by `xf`; its vertex colours are kept (white where it has none).
    MeshBuilder& Merge(const Mesh& other, const glm::mat4& xf = glm::mat4(1.0f));

    const Mesh& Peek() const { return mesh_; }
    Mesh Build();
    std::shared_ptr<Mesh> BuildShared();

private:
    std::uint32_t AddVertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv, const glm::mat4& xf,
                            const glm::mat3& nxf);
    // Adds the triangle facing the way its vertex normals point; skips slivers of no area.
    void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    void AddQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);

    Mesh mesh_;
    glm::vec4 color_{1.0f};
    glm::vec4 custom_{0.0f};
};

// Position/rotation (degrees, applied z then x then y)/scale as one matrix, for placing parts.
glm::mat4 Place(const glm::vec3& position, const glm::vec3& eulerDeg = glm::vec3(0.0f),
                const glm::vec3& scale = glm::vec3(1.0f));

}  // namespace hw::render
