/*
 * Turns primitives into vertices and triangles appended to one growing mesh. Most round shapes
 * only describe a profile, which Lathe revolves; boxes go through Quad, and planes lay out their
 * own grid. All of them place vertices with AddVertex first and then join them with AddTriangle,
 * which needs the stored normals to choose the winding. Build hands the finished mesh over and
 * leaves the builder empty for the next one.
 */
#include "platform/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

namespace hw::render {

namespace {

// Per thread, so a DetailScope on one thread does not thin shapes being built on another.
thread_local float g_detail = 1.0f;

// Scales a count without going below `floor`, or below the count itself when that is smaller. At
// detail 0.5 with floor 6, 24 becomes 12, 8 becomes 6 and 5 stays 5.
int Detailed(int count, int floor) {
    if (g_detail >= 1.0f) return count;
    return std::max(std::min(count, floor), int(std::lround(float(count) * g_detail)));
}

// The inverse transpose keeps normals perpendicular to surfaces under uneven scale, where the
// plain matrix would tilt them. It needs an invertible transform, so no axis may be scaled to
// zero.
glm::mat3 NormalMatrix(const glm::mat4& xf) {
    return glm::transpose(glm::inverse(glm::mat3(xf)));
}

// Point on a lathe at `angle` radians (0 is +z, pi/2 is +x).
glm::vec3 Revolve(glm::vec2 rp, float angle) {
    return glm::vec3(rp.x * std::sin(angle), rp.y, rp.x * std::cos(angle));
}

// Smooth 2D normal of a profile point from its neighbours; a repeated neighbour makes a hard edge.
glm::vec2 ProfileNormal(const std::vector<glm::vec2>& p, std::size_t i) {
    // A missing or repeated neighbour is replaced by the point itself, so only the segment on the
    // other side shapes the normal.
    const glm::vec2 prev = (i > 0 && p[i - 1] != p[i]) ? p[i - 1] : p[i];
    const glm::vec2 next = (i + 1 < p.size() && p[i + 1] != p[i]) ? p[i + 1] : p[i];
    const glm::vec2 t = next - prev;
    // The tangent is turned a quarter clockwise: a profile going up, (0, 1), gets (1, 0), away
    // from the axis. This is why profiles run bottom to top.
    const glm::vec2 n(t.y, -t.x);
    const float len = glm::length(n);
    return len > 0.0f ? n / len : glm::vec2(1.0f, 0.0f);
}

}  // namespace

MeshBuilder& MeshBuilder::Color(const glm::vec4& c) {
    color_ = c;
    return *this;
}

MeshBuilder& MeshBuilder::Custom(const glm::vec4& c) {
    custom_ = c;
    return *this;
}

// Appends to all five vertex arrays together, which keeps their lengths equal as Mesh::Validate
// requires. The normal is scaled back to unit length after the transform, and one of zero length
// becomes straight up.
std::uint32_t MeshBuilder::AddVertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv,
                                     const glm::mat4& xf, const glm::mat3& nxf) {
    mesh_.positions.push_back(glm::vec3(xf * glm::vec4(p, 1.0f)));
    const glm::vec3 wn = nxf * n;
    const float len = glm::length(wn);
    mesh_.normals.push_back(len > 0.0f ? wn / len : glm::vec3(0.0f, 1.0f, 0.0f));
    mesh_.colors.push_back(color_);
    mesh_.uvs.push_back(uv);
    mesh_.custom.push_back(custom_);
    return static_cast<std::uint32_t>(mesh_.positions.size() - 1);
}

void MeshBuilder::AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const auto& p = mesh_.positions;
    const glm::vec3 face = glm::cross(p[b] - p[a], p[c] - p[a]);
    // The cross product's length is twice the area, so this drops triangles under about 5e-11 in
    // area. Lathe relies on it at poles and repeated profile points, where quads collapse.
    if (glm::dot(face, face) < 1e-20f) return;
    const glm::vec3 n = mesh_.normals[a] + mesh_.normals[b] + mesh_.normals[c];
    // Swapping two corners reverses the winding when it disagrees with the summed normals, as it
    // does under a mirrored transform.
    if (glm::dot(face, n) < 0.0f) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
}

// Splits along the a-c diagonal, so the corners must go around the quad in order. If one edge has
// shrunk to a point, one half is dropped and the other remains.
void MeshBuilder::AddQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

// Faces share no vertices, so each keeps its own flat normal and the edges stay hard: a full box
// has 24 vertices.
MeshBuilder& MeshBuilder::Box(const glm::vec3& size, const glm::mat4& xf, unsigned faces) {
    const glm::vec3 h = size * 0.5f;
    // Each face: normal, and two axes spanning it.
    // In the order of BoxFaces.
    const glm::vec3 kFaces[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (unsigned i = 0; i < 6; ++i) {
        // Bit `i` matches row `i` of the table: 3 tests 8, kBoxBottom, whose normal is -y.
        if (!(faces & (1u << i))) continue;
        const auto& f = kFaces[i];
        // For size (2, 4, 6) the +x face has its centre at (1, 0, 0) and half axes (0, 0, -3) and
        // (0, 2, 0).
        const glm::vec3 c = f[0] * h, u = f[1] * h, v = f[2] * h;
        Quad(c - u - v, c + u - v, c + u + v, c - u + v, f[0], xf);
    }
    return *this;
}

MeshBuilder& MeshBuilder::Quad(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                               const glm::vec3& p3, const glm::vec3& normal, const glm::mat4& xf) {
    const glm::mat3 nxf = NormalMatrix(xf);
    const std::uint32_t a = AddVertex(p0, normal, {0, 0}, xf, nxf);
    const std::uint32_t b = AddVertex(p1, normal, {1, 0}, xf, nxf);
    const std::uint32_t c = AddVertex(p2, normal, {1, 1}, xf, nxf);
    const std::uint32_t d = AddVertex(p3, normal, {0, 1}, xf, nxf);
    AddQuad(a, b, c, d);
    return *this;
}

MeshBuilder& MeshBuilder::Plane(const glm::vec2& size, glm::ivec2 cells, glm::vec2 uvScale,
                                const glm::mat4& xf) {
    // At least one cell each way, as the counts are divisors below.
    cells = glm::max(cells, glm::ivec2(1));
    const glm::mat3 nxf = NormalMatrix(xf);
    const std::uint32_t base = static_cast<std::uint32_t>(mesh_.positions.size());
    for (int j = 0; j <= cells.y; ++j) {
        for (int i = 0; i <= cells.x; ++i) {
            const glm::vec2 t(float(i) / cells.x, float(j) / cells.y);
            const glm::vec3 p((t.x - 0.5f) * size.x, 0.0f, (t.y - 0.5f) * size.y);
            AddVertex(p, {0, 1, 0}, t * uvScale, xf, nxf);
        }
    }
    const int row = cells.x + 1;
    for (int j = 0; j < cells.y; ++j)
        for (int i = 0; i < cells.x; ++i) {
            // With 2 by 1 cells a row holds 3 vertices, so the second cell joins base + 1, 2, 5
            // and 4.
            const std::uint32_t a = base + j * row + i;
            AddQuad(a, a + 1, a + 1 + row, a + row);
        }
    return *this;
}

MeshBuilder& MeshBuilder::Disc(float radius, int segments, const glm::mat4& xf) {
    // Running from the rim to the centre makes the profile normal point up; the reverse order
    // would face the disc down.
    return Lathe({{radius, 0.0f}, {0.0f, 0.0f}}, segments, 0.0f, 360.0f, xf);
}

MeshBuilder& MeshBuilder::Ring(float inner, float outer, int segments, float startDeg, float sweepDeg,
                               const glm::mat4& xf) {
    return Lathe({{outer, 0.0f}, {inner, 0.0f}}, segments, startDeg, sweepDeg, xf);
}

MeshBuilder& MeshBuilder::Cylinder(float radius, float height, int segments, bool caps, const glm::mat4& xf) {
    const float h = height * 0.5f;
    if (!caps) return Lathe({{radius, -h}, {radius, h}}, segments, 0.0f, 360.0f, xf);
    // Each rim point is listed twice, once with the cap's normal and once with the side's, so the
    // rims are shaded as hard edges.
    return Lathe({{0, -h}, {radius, -h}, {radius, -h}, {radius, h}, {radius, h}, {0, h}}, segments, 0.0f,
                 360.0f, xf);
}

MeshBuilder& MeshBuilder::Cone(float radius, float height, int segments, const glm::mat4& xf) {
    return Lathe({{0, 0}, {radius, 0}, {radius, 0}, {0, height}}, segments, 0.0f, 360.0f, xf);
}

// A nested scope replaces the outer detail rather than multiplying it, and its destructor puts the
// outer one back. Values are held to 0.1..1, and one that is not finite counts as 1.
MeshBuilder::DetailScope::DetailScope(float detail) : previous_(g_detail) {
    g_detail = std::clamp(std::isfinite(detail) ? detail : 1.0f, 0.1f, 1.0f);
}

MeshBuilder::DetailScope::~DetailScope() {
    g_detail = previous_;
}

MeshBuilder& MeshBuilder::Sphere(float radius, int segments, int rings, const glm::mat4& xf) {
    rings = std::max(Detailed(rings, 4), 2);
    std::vector<glm::vec2> profile;
    for (int i = 0; i <= rings; ++i) {
        const float a = -glm::half_pi<float>() + glm::pi<float>() * float(i) / rings;
        profile.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    // The cosine at the poles may come out slightly off zero; setting the radius exactly puts
    // every pole vertex on the axis.
    profile.front().x = 0.0f;
    profile.back().x = 0.0f;
    return Lathe(profile, segments, 0.0f, 360.0f, xf);
}

MeshBuilder& MeshBuilder::Capsule(float radius, float height, int segments, int rings, const glm::mat4& xf) {
    // `rings` covers both caps, so each gets half: 8 gives 4 per cap.
    rings = std::max(Detailed(rings, 4) / 2, 1);
    // A height below twice the radius leaves no straight part, and the result is a sphere of that
    // radius.
    const float half = std::max(height * 0.5f - radius, 0.0f);
    std::vector<glm::vec2> profile;
    for (int i = 0; i <= rings; ++i) {  // bottom cap, pole to equator
        const float a = -glm::half_pi<float>() + glm::half_pi<float>() * float(i) / rings;
        profile.push_back({radius * std::cos(a), -half + radius * std::sin(a)});
    }
    for (int i = 0; i <= rings; ++i) {  // top cap, equator to pole
        const float a = glm::half_pi<float>() * float(i) / rings;
        profile.push_back({radius * std::cos(a), half + radius * std::sin(a)});
    }
    profile.front().x = 0.0f;
    profile.back().x = 0.0f;
    return Lathe(profile, segments, 0.0f, 360.0f, xf);
}

MeshBuilder& MeshBuilder::Torus(float majorRadius, float minorRadius, int majorSegments, int minorSegments,
                                const glm::mat4& xf) {
    minorSegments = std::max(Detailed(minorSegments, 4), 3);
    std::vector<glm::vec2> profile;
    for (int i = 0; i <= minorSegments; ++i) {  // counter-clockwise in (r, y): normals point out of the tube
        // Starts at the bottom of the tube and moves outward first, which gives the downward
        // normal wanted there.
        const float a = glm::two_pi<float>() * float(i) / minorSegments - glm::half_pi<float>();
        profile.push_back({majorRadius + minorRadius * std::cos(a), minorRadius * std::sin(a)});
    }
    profile.back() = profile.front();  // exactly closed, so the seam gets one smooth normal
    return Lathe(profile, majorSegments, 0.0f, 360.0f, xf);
}

MeshBuilder& MeshBuilder::Lathe(const std::vector<glm::vec2>& profile, int segments, float startDeg,
                                float sweepDeg, const glm::mat4& xf) {
    if (profile.size() < 2) return *this;
    segments = std::max(Detailed(segments, 6), 3);
    const glm::mat3 nxf = NormalMatrix(xf);
    // Closed means the first and last points are exactly equal; a nearly closed profile is treated
    // as open and keeps separate end normals.
    const bool closed = profile.front() == profile.back() && profile.size() > 2;
    std::vector<glm::vec2> normals2(profile.size());
    std::vector<float> v(profile.size(), 0.0f);
    for (std::size_t i = 0; i < profile.size(); ++i) {
        normals2[i] = ProfileNormal(profile, i);
        // v follows the distance along the profile, so a texture is not squeezed where points lie
        // close together.
        if (i > 0) v[i] = v[i - 1] + glm::length(profile[i] - profile[i - 1]);
    }
    if (closed) {  // a closed profile (the torus) gets one smooth normal at its seam
        glm::vec2 t = profile[1] - profile[profile.size() - 2];
        normals2.front() = normals2.back() = glm::normalize(glm::vec2(t.y, -t.x));
    }
    // A profile whose points all coincide has no length; 1 avoids dividing by zero.
    const float total = v.back() > 0.0f ? v.back() : 1.0f;
    const std::uint32_t base = static_cast<std::uint32_t>(mesh_.positions.size());
    const float start = glm::radians(startDeg), sweep = glm::radians(sweepDeg);
    // One column more than there are segments: on a full turn the last lies over the first but has
    // u = 1, so the texture does not run backwards across the seam.
    for (int s = 0; s <= segments; ++s) {
        const float u = float(s) / segments;
        const float angle = start + sweep * u;
        for (std::size_t i = 0; i < profile.size(); ++i) {
            const glm::vec3 n = Revolve({normals2[i].x, 0.0f}, angle) + glm::vec3(0, normals2[i].y, 0);
            AddVertex(Revolve(profile[i], angle), n, {u, v[i] / total}, xf, nxf);
        }
    }
    const std::uint32_t row = static_cast<std::uint32_t>(profile.size());
    for (int s = 0; s < segments; ++s)
        for (std::uint32_t i = 0; i + 1 < row; ++i) {
            // Vertices are stored column by column, so adding `row` moves to the same profile
            // point one segment further round.
            const std::uint32_t a = base + s * row + i;
            AddQuad(a, a + 1, a + 1 + row, a + row);
        }
    return *this;
}

// AddVertex takes colour and custom data from the builder, so both are borrowed for the copy and
// restored afterwards. `other` must not be this builder's own Peek(), which would grow while being
// read.
MeshBuilder& MeshBuilder::Merge(const Mesh& other, const glm::mat4& xf) {
    const glm::mat3 nxf = NormalMatrix(xf);
    const std::uint32_t base = static_cast<std::uint32_t>(mesh_.positions.size());
    const glm::vec4 keepColor = color_, keepCustom = custom_;
    for (std::size_t i = 0; i < other.positions.size(); ++i) {
        color_ = i < other.colors.size() ? other.colors[i] : glm::vec4(1.0f);
        custom_ = i < other.custom.size() ? other.custom[i] : glm::vec4(0.0f);
        const glm::vec3 n = i < other.normals.size() ? other.normals[i] : glm::vec3(0, 1, 0);
        const glm::vec2 uv = i < other.uvs.size() ? other.uvs[i] : glm::vec2(0.0f);
        AddVertex(other.positions[i], n, uv, xf, nxf);
    }
    color_ = keepColor;
    custom_ = keepCustom;
    // Leftover indices short of a triangle are ignored, and triangles with an index out of range
    // are skipped. AddTriangle may turn the rest around to suit their normals.
    for (std::size_t t = 0; t + 2 < other.indices.size(); t += 3) {
        const std::uint32_t a = other.indices[t], b = other.indices[t + 1], c = other.indices[t + 2];
        if (a >= other.positions.size() || b >= other.positions.size() || c >= other.positions.size())
            continue;
        AddTriangle(base + a, base + b, base + c);
    }
    return *this;
}

// The current colour and custom data carry over to the next mesh. Touch moves the revision from 0
// to 1.
Mesh MeshBuilder::Build() {
    Mesh out = std::move(mesh_);
    mesh_ = Mesh{};
    out.Touch();
    return out;
}

std::shared_ptr<Mesh> MeshBuilder::BuildShared() {
    return std::make_shared<Mesh>(Build());
}

glm::mat4 Place(const glm::vec3& position, const glm::vec3& eulerDeg, const glm::vec3& scale) {
    const glm::quat q = glm::angleAxis(glm::radians(eulerDeg.y), glm::vec3(0, 1, 0)) *
                        glm::angleAxis(glm::radians(eulerDeg.x), glm::vec3(1, 0, 0)) *
                        glm::angleAxis(glm::radians(eulerDeg.z), glm::vec3(0, 0, 1));
    // Scale applies first, then rotation, then translation. With position (5, 0, 0), 90 degrees
    // about y and scale 2, the point (0, 0, 1) goes to (0, 0, 2), (2, 0, 0) and finally (7, 0, 0).
    return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(q) * glm::scale(glm::mat4(1.0f), scale);
}

}  // namespace hw::render
