#pragma once
// Internal to the renderer: GPU copies of meshes and textures, uploaded on first use and again
// when their revision changes, freed once their CPU object is gone.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include <epoxy/gl.h>
#include <glm/vec3.hpp>

#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace hw::render::gl {

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei indexCount = 0;
    bool valid = false;  // false: the mesh failed validation and is not drawn
    glm::vec3 center{0.0f};
    float radius = 0.0f;  // bounding sphere in object space
    float longestEdge = 0.0f;  // of its triangles, in object space
};

struct GpuTexture {
    GLuint id = 0;
};

class GlResources {
public:
    GlResources() = default;
    ~GlResources();
    GlResources(const GlResources&) = delete;
    GlResources& operator=(const GlResources&) = delete;

    // Null for an invalid mesh; `error` gets the reason the first time.
    const GpuMesh* Mesh(const std::shared_ptr<const render::Mesh>& mesh, std::string* error);
    GLuint Texture(const std::shared_ptr<const render::Texture>& texture);
    // A software rasteriser pays as much for anisotropic filtering as for the rest of the frame:
    // there, mipmapped textures pick a sharper level instead. Set before the first upload.
    void SetSoftwareFiltering(bool on) { softwareFiltering_ = on; }
    // Frees GPU copies whose CPU object no longer exists.
    void Collect();
    std::size_t MeshCount() const { return meshes_.size(); }

private:
    template <typename Cpu, typename Gpu>
    struct Entry {
        std::weak_ptr<const Cpu> owner;
        std::uint64_t revision = 0;
        Gpu gpu;
    };
    void Upload(const render::Mesh& mesh, GpuMesh& gpu);
    void Upload(const render::Texture& texture, GpuTexture& gpu);
    static void Free(GpuMesh& gpu);
    static void Free(GpuTexture& gpu);

    std::unordered_map<const render::Mesh*, Entry<render::Mesh, GpuMesh>> meshes_;
    std::unordered_map<const render::Texture*, Entry<render::Texture, GpuTexture>> textures_;
    float maxAnisotropy_ = -1.0f;  // < 0: not queried yet
    bool softwareFiltering_ = false;
};

}  // namespace hw::render::gl
