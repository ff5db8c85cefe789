#pragma once
// What one frame draws: the app fills it from the world every frame and hands it to the
// Renderer. Plain data; nothing here touches OpenGL.
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace hw::render {

// World matrix from position, rotation and scale (scale first, then rotation, then position).
glm::mat4 TRS(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale = glm::vec3(1.0f));

struct DrawItem {
    std::shared_ptr<const Mesh> mesh;
    std::shared_ptr<const Material> material;
    glm::mat4 world{1.0f};
    bool castShadow = true;
    // Radius in metres of a soft dark disc on the floor under the item's origin; 0 for none.
    // It widens and fades with the origin's height (scale 1 to 2, opacity 0.6 to 0 over 10 m).
    float blobShadow = 0.0f;
    // A cheaper stand-in for `mesh` (fewer triangles, same place and material), drawn instead
    // at the quality levels that ask for lean geometry; none: `mesh` everywhere.
    std::shared_ptr<const Mesh> lean;
    float leanBeyond = 0.0f;  // metres from the camera to the item's origin; 0: at any distance
};

// A quad that always faces the camera: name tags, the quick-chat bubble, sprites.
struct Billboard {
    glm::vec3 position{0.0f};
    glm::vec2 size{1.0f};                    // metres
    glm::vec2 pivot{0.5f, 0.0f};             // the point of the quad at `position` (0,0 bottom-left)
    std::shared_ptr<const Texture> texture;  // none: a plain quad of `color`
    glm::vec4 color{1.0f};
    bool depthTest = true;  // false: drawn over the scene
};

struct PointLight {
    glm::vec3 position{0.0f};
    glm::vec3 color{1.0f};
    float intensity = 1.0f;
    float range = 10.0f;  // metres; no light beyond
};

struct Lighting {
    glm::vec3 sunDirection{0.3f, -1.0f, 0.4f};  // the way sunlight travels
    glm::vec3 sunColor{1.0f, 0.97f, 0.9f};
    float sunIntensity = 1.0f;
    glm::vec3 skyAmbient{0.35f, 0.38f, 0.45f};
    glm::vec3 groundAmbient{0.18f, 0.15f, 0.12f};
    std::vector<PointLight> points;  // the first kMaxPointLights are used
    glm::vec3 clearColor{0.05f, 0.06f, 0.09f};
    glm::vec3 fogColor{0.05f, 0.06f, 0.09f};
    float fogDensity = 0.0f;  // per metre; 0 for none
    float exposure = 1.0f;
    // Where the sun's shadow map looks: everything in this sphere casts and receives shadows.
    glm::vec3 shadowCenter{0.0f};
    float shadowRadius = 40.0f;
};

inline constexpr int kMaxPointLights = 8;

struct RenderList {
    Camera camera;
    Lighting lighting;
    std::vector<DrawItem> items;
    std::vector<Billboard> billboards;
    float time = 0.0f;  // seconds; drives shader animation (the crowd)

    void Clear() {
        items.clear();
        billboards.clear();
        lighting.points.clear();
    }
    void Add(std::shared_ptr<const Mesh> mesh, std::shared_ptr<const Material> material,
             const glm::mat4& world, bool castShadow = true, float blobShadow = 0.0f) {
        items.push_back({std::move(mesh), std::move(material), world, castShadow, blobShadow});
    }
};

}  // namespace hw::render
