/*
 * Builds the two networked effect objects and hands their builders to the world under template
 * names. Both go through Effect, which puts the network parts, the SkillEffect and a renderer on a
 * single root object. The meshes are made on first use and shared by later instances, while each
 * instance gets a material of its own. The name from `decl` serves as object name, effect kind and
 * template key, so the three agree.
 */
#include "scene/SkillTemplates.h"

#include <memory>

#include "netdecl/GameDecl.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/World.h"
#include "platform/net/Net.h"
#include "platform/render/Geometry.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "skills/SkillEffect.h"

namespace hw {

namespace {

// A loose cloud of grey puffs about the character's chest.
std::shared_ptr<const render::Mesh> SmokeMesh() {
    // The static is initialised by the first call only; it is held as const because every smoke
    // object shares it.
    static const std::shared_ptr<const render::Mesh> mesh = [] {
        render::MeshBuilder b;
        const Vec3 puffs[] = {{0.0f, 0.0f, 0.0f},   {0.35f, 0.25f, 0.1f},  {-0.3f, 0.2f, -0.15f},
                              {0.1f, -0.35f, 0.3f}, {-0.2f, -0.3f, -0.3f}, {0.25f, 0.5f, -0.25f}};
        const float sizes[] = {0.55f, 0.4f, 0.42f, 0.35f, 0.38f, 0.3f};
        // Offsets and sizes pair up by index, so a new puff needs an entry in both arrays.
        for (std::size_t i = 0; i < std::size(puffs); ++i) {
            // Red cycles through 0.55, 0.60 and 0.65, so neighbouring puffs differ slightly.
            b.Color(Vec4(0.55f + 0.05f * static_cast<float>(i % 3), 0.5f, 0.65f, 0.55f));
            b.Sphere(sizes[i], 12, 8, glm::translate(glm::mat4(1.0f), puffs[i]));
        }
        return b.BuildShared();
    }();
    return mesh;
}

// A gold ring on the floor at the zone's edge with a faint fill inside.
std::shared_ptr<const render::Mesh> ZoneMesh() {
    static const std::shared_ptr<const render::Mesh> mesh = [] {
        render::MeshBuilder b;
        // With a radius of 5 the fill ends at 4.75 and the ring covers 4.75 to 5, so they meet
        // without overlapping.
        b.Color(Vec4(1.0f, 0.85f, 0.3f, 0.15f)).Disc(kZoneMarkerRadius - 0.25f, 48);
        b.Color(Vec4(1.0f, 0.8f, 0.2f, 0.9f))
            .Ring(kZoneMarkerRadius - 0.25f, kZoneMarkerRadius, 64, 0.0f, 360.0f,
                  glm::translate(glm::mat4(1.0f), Vec3(0.0f, 0.005f, 0.0f)));
        return b.BuildShared();
    }();
    return mesh;
}

GameObject* Effect(World& world, std::string_view name, std::shared_ptr<const render::Mesh> mesh,
                   std::string_view material) {
    GameObject* root = world.CreateObject(std::string(name));
    root->AddComponent<NetworkObject>();
    root->AddComponent<NetworkTransform>()->rotation = RotationSync::Yaw;
    root->AddComponent<SkillEffect>()->kind = std::string(name);
    // Made anew per object, so a change to one effect's material leaves the others alone.
    auto look = render::Material::Transparent(Vec4(1.0f));
    look->name = std::string(material);
    auto* drawn = root->AddComponent<render::MeshRenderer>(std::move(mesh), std::vector{look});
    drawn->castShadow = false;
    return root;
}

}  // namespace

GameObject* BuildPhantomSmoke(World& world) {
    return Effect(world, decl::kPhantomSmoke.name, SmokeMesh(), "PhantomSmoke");
}

GameObject* BuildZoneMarker(World& world) {
    return Effect(world, decl::kZoneMarker.name, ZoneMesh(), "ZoneMarker");
}

void RegisterSkillTemplates(World& world) {
    world.RegisterTemplate(std::string(decl::kPhantomSmoke.name), BuildPhantomSmoke);
    world.RegisterTemplate(std::string(decl::kZoneMarker.name), BuildZoneMarker);
}

}  // namespace hw
