/*
 * Checks the shapes that MeshBuilder makes: vertex and triangle counts, bounds, winding, normals
 * and colours. Two helpers carry the geometry rules: one compares each triangle's winding with its
 * vertex normals, the other compares normals with the direction from a known centre. A table of
 * primitives runs through one parameterised test, and further tests cover mirrored transforms,
 * merging and the detail scope, which changes builders while it is alive. The last test breaks a
 * valid mesh in three ways and expects validation to refuse it.
 */
#include <gtest/gtest.h>

#include <functional>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/MeshBuilder.h"

namespace hw::render {
namespace {

// Every triangle faces the way its vertex normals point, and normals are unit length.
void ExpectWellFormed(const Mesh& m, const std::string& what) {
    std::string why;
    ASSERT_TRUE(m.Validate(&why)) << what << ": " << why;
    for (const glm::vec3& n : m.normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f) << what;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const std::uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
        // The cross product follows the order of the corners, so its sign against the summed
        // normals tells whether the winding is right. The comparison is strict: a triangle without
        // area gives 0 and fails as well.
        const glm::vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        ASSERT_GT(glm::dot(face, m.normals[a] + m.normals[b] + m.normals[c]), 0.0f)
            << what << " triangle " << t / 3;
    }
}

// Normals of a closed convex shape point away from `centre`.
void ExpectOutward(const Mesh& m, const glm::vec3& centre, const std::string& what) {
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        const glm::vec3 out = m.positions[i] - centre;
        // A vertex at the centre has no outward direction to compare with.
        if (glm::length(out) < 1e-4f) continue;
        // A normal at right angles to the direction gives 0 and is allowed, with a small tolerance
        // for rounding.
        ASSERT_GE(glm::dot(m.normals[i], out), -1e-4f) << what << " vertex " << i;
    }
}

struct PrimitiveCase {
    const char* name;
    std::function<void(MeshBuilder&)> build;
    std::size_t vertices, triangles;
    glm::vec3 min, max;
};

// The test framework finds this overload by its name and prints the case's name when a test fails,
// instead of the raw bytes of the struct.
void PrintTo(const PrimitiveCase& c, std::ostream* os) {
    *os << c.name;
}

class Primitives : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(Primitives, CountsBoundsAndOrientation) {
    const PrimitiveCase& c = GetParam();
    MeshBuilder b;
    c.build(b);
    const Mesh m = b.Build();
    EXPECT_EQ(m.VertexCount(), c.vertices) << c.name;
    EXPECT_EQ(m.TriangleCount(), c.triangles) << c.name;
    const Bounds bounds = m.ComputeBounds();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(bounds.min[i], c.min[i], 1e-4f) << c.name << " axis " << i;
        EXPECT_NEAR(bounds.max[i], c.max[i], 1e-4f) << c.name << " axis " << i;
    }
    ExpectWellFormed(m, c.name);
}

// The counts of round shapes include a repeated column that closes the seam: 16 segments need 17
// columns. The cylinder has two side rows and two per cap, so 17 * 6 vertices, with 32 side
// triangles and 16 per cap. At a sphere's poles a segment has one triangle instead of two, so 12
// rings give 2 * 24 * 11.
INSTANTIATE_TEST_SUITE_P(
    MeshBuilder, Primitives,
    ::testing::Values(
        PrimitiveCase{"box",
                      [](MeshBuilder& b) {
                          // Each face has its own 4 corners, since the normals differ between
                          // faces: 6 * 4 = 24 vertices and 6 * 2 = 12 triangles.
                          b.Box({2, 4, 6});
                      },
                      24,
                      12,
                      {-1, -2, -3},
                      {1, 2, 3}},
        PrimitiveCase{"box without bottom",
                      [](MeshBuilder& b) {
                          // Clearing one face bit leaves 5 faces, so 20 vertices and 10 triangles.
                          // The bounds stay the same because the side faces still reach down to
                          // the lower edge.
                          b.Box({1, 1, 1}, glm::mat4(1.0f), kBoxAll & ~kBoxBottom);
                      },
                      20,
                      10,
                      {-0.5f, -0.5f, -0.5f},
                      {0.5f, 0.5f, 0.5f}},
        PrimitiveCase{"plane",
                      [](MeshBuilder& b) {
                          // A grid of 4 by 2 cells has 5 * 3 = 15 vertices and 4 * 2 * 2 = 16
                          // triangles.
                          b.Plane({4, 2}, {4, 2});
                      },
                      15,
                      16,
                      {-2, 0, -1},
                      {2, 0, 1}},
        PrimitiveCase{
            "disc", [](MeshBuilder& b) { b.Disc(1.5f, 16); }, 34, 16, {-1.5f, 0, -1.5f}, {1.5f, 0, 1.5f}},
        PrimitiveCase{
            "half ring", [](MeshBuilder& b) { b.Ring(1, 2, 8, 0, 180); }, 18, 16, {0, 0, -2}, {2, 0, 2}},
        PrimitiveCase{"cylinder",
                      [](MeshBuilder& b) { b.Cylinder(1, 2, 16); },
                      17 * 6,
                      16 * 4,
                      {-1, -1, -1},
                      {1, 1, 1}},
        PrimitiveCase{"open cylinder",
                      [](MeshBuilder& b) { b.Cylinder(1, 2, 16, false); },
                      17 * 2,
                      32,
                      {-1, -1, -1},
                      {1, 1, 1}},
        PrimitiveCase{"cone",
                      [](MeshBuilder& b) { b.Cone(0.5f, 2, 12); },
                      13 * 4,
                      24,
                      {-0.5f, 0, -0.5f},
                      {0.5f, 2, 0.5f}},
        PrimitiveCase{"sphere",
                      [](MeshBuilder& b) { b.Sphere(0.15f, 24, 12); },
                      25 * 13,
                      2 * 24 * 11,
                      {-0.15f, -0.15f, -0.15f},
                      {0.15f, 0.15f, 0.15f}},
        PrimitiveCase{"capsule",
                      [](MeshBuilder& b) { b.Capsule(0.35f, 1.9f, 16, 8); },
                      17 * 10,
                      16 * 16,
                      {-0.35f, -0.95f, -0.35f},
                      {0.35f, 0.95f, 0.35f}},
        PrimitiveCase{"rim torus",
                      [](MeshBuilder& b) { b.Torus(0.46f, 0.02f, 32, 8); },
                      33 * 9,
                      2 * 32 * 8,
                      {-0.48f, -0.02f, -0.48f},
                      {0.48f, 0.02f, 0.48f}},
        PrimitiveCase{"net lathe",
                      [](MeshBuilder& b) {
                          // Each profile point is a radius and a height. Two points over 12 + 1
                          // columns give 26 vertices, and the larger radius sets the bounds.
                          b.Lathe({{0.25f, -0.45f}, {0.46f, 0.0f}}, 12);
                      },
                      26,
                      24,
                      {-0.46f, -0.45f, -0.46f},
                      {0.46f, 0.0f, 0.46f}}));

TEST(MeshBuilder, ClosedShapesFaceOutwardEvenWhenMirrored) {
    // The negative x scale turns the winding round, so the builder has to reverse the triangles to
    // keep them facing outward. The uneven z scale also bends normals that are treated like plain
    // directions. Scaling happens before the move, so the centre ends up at (3, 1, 2).
    const glm::mat4 mirror = glm::scale(glm::translate(glm::mat4(1.0f), {3, 1, 2}), {-1, 1, 2});
    struct Shape {
        const char* name;
        std::function<void(MeshBuilder&, const glm::mat4&)> build;
    };
    const Shape shapes[] = {
        {"box",
         [](MeshBuilder& b, const glm::mat4& xf) {
             b.Box({1, 2, 3}, xf);
         }},
        {"sphere", [](MeshBuilder& b, const glm::mat4& xf) { b.Sphere(1, 12, 8, xf); }},
        {"capsule", [](MeshBuilder& b, const glm::mat4& xf) { b.Capsule(0.5f, 2, 12, 8, xf); }},
        {"cylinder", [](MeshBuilder& b, const glm::mat4& xf) { b.Cylinder(0.5f, 1, 12, true, xf); }}};
    for (const Shape& s : shapes) {
        MeshBuilder direct;
        s.build(direct, mirror);
        const Mesh d = direct.Build();
        ExpectWellFormed(d, std::string(s.name) + " mirrored");
        ExpectOutward(d, {3, 1, 2}, std::string(s.name) + " mirrored");
        // Merging a built mesh through the same mirror gives the same orientation.
        MeshBuilder local;
        s.build(local, glm::mat4(1.0f));
        const Mesh merged = MeshBuilder().Merge(local.Build(), mirror).Build();
        ExpectWellFormed(merged, std::string(s.name) + " merged");
        ExpectOutward(merged, {3, 1, 2}, std::string(s.name) + " merged");
    }
}

TEST(MeshBuilder, MergeMovesBoundsAndKeepsColours) {
    MeshBuilder part;
    part.Color(glm::vec4(1, 0, 0, 1)).Box({1, 1, 1});
    const Mesh box = part.Build();
    MeshBuilder b;
    b.Color(glm::vec4(0, 1, 0, 1)).Sphere(0.5f, 8, 6);
    // The box reaches 0.5 from its centre, so moved by 10 it ends at 10.5, while the sphere still
    // sets the lower bound of -0.5.
    b.Merge(box, glm::translate(glm::mat4(1.0f), {10, 0, 0}));
    const Mesh m = b.Build();
    const Bounds bounds = m.ComputeBounds();
    EXPECT_NEAR(bounds.max.x, 10.5f, 1e-5f);
    EXPECT_NEAR(bounds.min.x, -0.5f, 1e-5f);
    // Merged vertices are appended, so the last colour is the box's red and the first is the
    // sphere's green.
    EXPECT_EQ(m.colors.back(), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(m.colors.front(), glm::vec4(0, 1, 0, 1));
}

TEST(MeshBuilder, DetailScopeThinsRoundShapesDownToAFloorAndEndsWithItsScope) {
    using Build = std::function<void(MeshBuilder&, int, int)>;
    // Half detail turns 20 by 14 into 10 by 7. At 8 by 6 the floor of 6 by 4 holds instead of 4 by
    // 3, and a shape already below the floor, 4 by 3, is left as asked and not raised to it.
    const struct {
        const char* name;
        Build build;
        int segments, rings;          // as asked
        int leanSegments, leanRings;  // what half detail gives
    } rows[] = {
        {"sphere", [](MeshBuilder& b, int s, int r) { b.Sphere(1.0f, s, r); }, 20, 14, 10, 7},
        {"sphere at the floor", [](MeshBuilder& b, int s, int r) { b.Sphere(1.0f, s, r); }, 8, 6, 6, 4},
        {"sphere below the floor", [](MeshBuilder& b, int s, int r) { b.Sphere(1.0f, s, r); }, 4, 3, 4, 3},
        {"capsule", [](MeshBuilder& b, int s, int r) { b.Capsule(0.1f, 0.5f, s, r); }, 12, 8, 6, 4},
        {"torus", [](MeshBuilder& b, int s, int r) { b.Torus(1.0f, 0.2f, s, r); }, 20, 8, 10, 4},
        {"cylinder", [](MeshBuilder& b, int s, int) { b.Cylinder(1.0f, 1.0f, s); }, 18, 0, 9, 0},
    };
    // Makes a fresh builder on each call, so the count reflects the scope alive at that moment
    // without the scope being passed in.
    auto tris = [](const Build& build, int s, int r) {
        MeshBuilder b;
        build(b, s, r);
        return b.Build().TriangleCount();
    };
    for (const auto& r : rows) {
        const std::size_t full = tris(r.build, r.segments, r.rings);
        // Counted before a scope opens, so the lean numbers are built exactly as written.
        const std::size_t want = tris(r.build, r.leanSegments, r.leanRings);
        {
            // The scope must be a named variable: a temporary would end with its own statement,
            // and the count below would be the full one.
            const MeshBuilder::DetailScope lean(0.5f);
            EXPECT_EQ(tris(r.build, r.segments, r.rings), want) << r.name;
            {
                const MeshBuilder::DetailScope whole(1.0f);
                // The inner factor replaces the outer one. If the two were multiplied, 0.5 * 1.0
                // would still give the half count here.
                EXPECT_EQ(tris(r.build, r.segments, r.rings), full) << r.name << ": a nested full scope";
            }
            EXPECT_EQ(tris(r.build, r.segments, r.rings), want) << r.name << ": the inner scope restored half";
        }
        EXPECT_EQ(tris(r.build, r.segments, r.rings), full) << r.name << ": full detail after the scope";
    }
    // Boxes and planes have no segments to thin.
    const MeshBuilder::DetailScope lean(0.5f);
    EXPECT_EQ(MeshBuilder().Box({1, 1, 1}).Build().TriangleCount(), 12u);
}

TEST(Mesh, ValidateNamesTheProblem) {
    Mesh m = MeshBuilder().Box({1, 1, 1}).Build();
    EXPECT_TRUE(m.Validate());
    Mesh badIndex = m;
    // A box has 24 vertices, so 999 points past the end.
    badIndex.indices[5] = 999;
    std::string why;
    EXPECT_FALSE(badIndex.Validate(&why));
    // Only a word of the message is looked for, so its wording may change as long as it names the
    // faulty part.
    EXPECT_NE(why.find("index"), std::string::npos);
    Mesh badNormals = m;
    badNormals.normals.pop_back();
    EXPECT_FALSE(badNormals.Validate(&why));
    EXPECT_NE(why.find("normal"), std::string::npos);
    Mesh partial = m;
    // Leaves 35 indices, which do not divide into triangles of three.
    partial.indices.pop_back();
    EXPECT_FALSE(partial.Validate(&why));
}

}  // namespace
}  // namespace hw::render
