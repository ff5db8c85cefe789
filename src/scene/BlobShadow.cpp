/*
 * Builds a flat, see-through disc and puts it on a new scene object that serves as a shadow. Each
 * call makes its own mesh and material, then hands the target to a BlobSha component and sets the
 * starting position.
 */
#include "scene/BlobShadow.h"

#include <cmath>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/render/MeshRenderer.h"
#include "presentation/BlobSha.h"

namespace hw {

namespace {

// Dark in the middle, clear at the rim: a few rings of falling vertex alpha.
std::shared_ptr<const render::Mesh> ShadowDisc(float radius) {
    auto m = std::make_shared<render::Mesh>();
    constexpr int kSegments = 24;
    // Fractions of the radius, paired by index with kAlpha; the ring loops stop at a literal 3, so
    // another ring means changing those too.
    constexpr float kRings[] = {0.35f, 0.7f, 1.0f};
    constexpr float kAlpha[] = {0.85f, 0.45f, 0.0f};
    m->positions.push_back(Vec3(0.0f));
    m->colors.push_back(glm::vec4(1.0f));
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < kSegments; ++i) {
            const float a = 6.2831853f * float(i) / float(kSegments);
            m->positions.push_back(Vec3(std::cos(a), 0.0f, std::sin(a)) * (radius * kRings[r]));
            m->colors.push_back(glm::vec4(1.0f, 1.0f, 1.0f, kAlpha[r]));
        }
    m->normals.assign(m->positions.size(), Vec3(0.0f, 1.0f, 0.0f));
    m->uvs.assign(m->positions.size(), glm::vec2(0.5f));
    // Vertex 0 is the centre, hence the 1. The modulo closes the circle: ring(1, 24) gives 25, the
    // same as ring(1, 0).
    auto ring = [](int r, int i) { return std::uint32_t(1 + r * kSegments + (i % kSegments)); };
    for (int i = 0; i < kSegments; ++i) {
        // This order winds the triangles to face +Y, matching the normals.
        m->indices.insert(m->indices.end(), {0u, ring(0, i + 1), ring(0, i)});
        for (int r = 1; r < 3; ++r)
            m->indices.insert(m->indices.end(), {ring(r - 1, i), ring(r - 1, i + 1), ring(r, i + 1), ring(r - 1, i),
                                                 ring(r, i + 1), ring(r, i)});
    }
    m->Touch();
    return m;
}

}  // namespace

GameObject* AddBlobShadow(World& world, GameObject* parent, GameObject* follow, float radius) {
    GameObject* o = world.CreateObject("BlobShadow", parent);
    auto material = render::Material::Transparent(glm::vec4(0.0f, 0.0f, 0.0f, 0.6f));
    material->name = "BlobShadow";
    auto* renderer = o->AddComponent<render::MeshRenderer>(ShadowDisc(radius), std::vector{material});
    renderer->castShadow = false;
    auto* blob = o->AddComponent<BlobSha>();
    blob->followObject = follow;
    if (follow) {
        // Height comes from ysurface, so a target in mid-air doesn't raise the disc.
        const Vec3 p = follow->transform().position();
        o->transform().SetPosition(Vec3(p.x, blob->ysurface, p.z));
    }
    return o;
}

}  // namespace hw
