/*
 * Turns CPU meshes and textures into OpenGL objects and remembers them in two maps keyed by the
 * CPU object's address. Mesh and Texture look an entry up, compare its weak owner and revision
 * with the object passed in, and call Upload when either differs. Upload reuses the GL names an
 * entry already holds. Collect drops entries whose owner has died, and the destructor frees the
 * rest. All of this, destruction included, needs the GL context to be current.
 */
#include "platform/render/gl/GlResources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <glm/geometric.hpp>

namespace hw::render::gl {

namespace {

// Copies an optional per-vertex array, or `fallback` for every vertex when it is empty.
template <typename T>
void AppendArray(std::vector<std::uint8_t>& out, const std::vector<T>& values, std::size_t count,
                 T fallback) {
    // Kept as an index rather than a pointer because the resize may move the buffer.
    const std::size_t at = out.size();
    out.resize(at + count * sizeof(T));
    // Any length other than count takes the fallback, so the copy cannot read past the end of
    // values.
    if (values.size() == count) {
        std::memcpy(out.data() + at, values.data(), count * sizeof(T));
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(out.data() + at + i * sizeof(T), &fallback, sizeof(T));
}

// The cast gives both returns the same pointer type, which the deduced return type requires.
// References into an unordered_map survive later insertions, so the result stays good until the
// entry is erased.
template <typename Map>
auto* Lookup(Map& map, const auto& shared) {
    auto it = map.find(shared.get());
    if (it == map.end()) return static_cast<typename Map::mapped_type*>(nullptr);
    return &it->second;
}

}  // namespace

GlResources::~GlResources() {
    for (auto& [k, e] : meshes_) Free(e.gpu);
    for (auto& [k, e] : textures_) Free(e.gpu);
}

const GpuMesh* GlResources::Mesh(const std::shared_ptr<const render::Mesh>& mesh, std::string* error) {
    if (!mesh) return nullptr;
    auto* entry = Lookup(meshes_, mesh);
    // A new object at a freed one's address has a different owner: upload it afresh.
    const bool stale = !entry || entry->owner.lock() != mesh || entry->revision != mesh->revision;
    if (stale) {
        // A stale entry that already exists is refilled in place, even when a new object has taken
        // over the address.
        if (!entry) entry = &meshes_[mesh.get()];
        // Recorded before validation, so a broken mesh is validated and reported once per
        // revision. Later calls return null and leave `error` untouched.
        entry->owner = mesh;
        entry->revision = mesh->revision;
        std::string why;
        if (mesh->Validate(&why)) {
            Upload(*mesh, entry->gpu);
        } else {
            // Drops the copy of an earlier, valid revision, so outdated geometry is not drawn in
            // its place.
            Free(entry->gpu);
            if (error) *error = "mesh not drawn: " + why;
        }
    }
    return entry->gpu.valid ? &entry->gpu : nullptr;
}

// Stores the attributes as five consecutive blocks in one buffer, not interleaved. Positions are
// read by index without a check, so call this only after Validate has passed.
void GlResources::Upload(const render::Mesh& mesh, GpuMesh& gpu) {
    const std::size_t n = mesh.positions.size();
    std::vector<std::uint8_t> data;
    // Each vertex takes 3 + 3 + 4 + 2 + 4 = 16 floats, which is 64 bytes.
    data.reserve(n * 64);
    AppendArray(data, mesh.positions, n, glm::vec3(0.0f));
    AppendArray(data, mesh.normals, n, glm::vec3(0, 1, 0));
    AppendArray(data, mesh.colors, n, glm::vec4(1.0f));
    AppendArray(data, mesh.uvs, n, glm::vec2(0.0f));
    AppendArray(data, mesh.custom, n, glm::vec4(0.0f));
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ebo);
    }
    // The vertex array must be bound first: it records the element buffer binding and the
    // attribute pointers set below.
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size()), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * 4), mesh.indices.data(),
                 GL_STATIC_DRAW);
    // Order and sizes must match the AppendArray calls above and the locations in the scene vertex
    // shader. For 100 vertices the blocks start at bytes 0, 1200, 2400, 4000 and 4800.
    const GLint sizes[5] = {3, 3, 4, 2, 4};
    std::size_t offset = 0;
    for (GLuint a = 0; a < 5; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(offset));
        offset += n * std::size_t(sizes[a]) * sizeof(float);
    }
    // Unbound so that a later element buffer binding does not alter this mesh's vertex array.
    glBindVertexArray(0);
    gpu.indexCount = GLsizei(mesh.indices.size());
    const Bounds b = mesh.ComputeBounds();
    gpu.center = b.Center();
    // Half the box's diagonal: a box of 2 by 2 by 1 has a diagonal of 3 and gives 1.5.
    gpu.radius = glm::length(b.Size()) * 0.5f;
    float longest = 0.0f;
    // Compares squared lengths and takes one root at the end. One or two leftover indices are
    // skipped, and no triangles give 0.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const glm::vec3& p0 = mesh.positions[mesh.indices[i]];
        const glm::vec3& p1 = mesh.positions[mesh.indices[i + 1]];
        const glm::vec3& p2 = mesh.positions[mesh.indices[i + 2]];
        longest = std::max(
            {longest, glm::dot(p1 - p0, p1 - p0), glm::dot(p2 - p1, p2 - p1), glm::dot(p0 - p2, p0 - p2)});
    }
    gpu.longestEdge = std::sqrt(longest);
    gpu.valid = true;
}

GLuint GlResources::Texture(const std::shared_ptr<const render::Texture>& texture) {
    if (!texture || texture->GetImage().Empty()) return 0;
    auto* entry = Lookup(textures_, texture);
    const bool stale = !entry || entry->owner.lock() != texture || entry->revision != texture->Revision();
    if (stale) {
        if (!entry) entry = &textures_[texture.get()];
        entry->owner = texture;
        entry->revision = texture->Revision();
        Upload(*texture, entry->gpu);
    }
    return entry->gpu.id;
}

void GlResources::Upload(const render::Texture& texture, GpuTexture& gpu) {
    // Asked once, at the first upload, when a context is current. Zero afterwards means the
    // extension is absent.
    if (maxAnisotropy_ < 0.0f) {
        maxAnisotropy_ = 0.0f;
        if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy_);
    }
    Image img = texture.GetImage();
    img.FlipVertically();  // OpenGL's first row is v = 0, the bottom
    if (!gpu.id) glGenTextures(1, &gpu.id);
    glBindTexture(GL_TEXTURE_2D, gpu.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.Width(), img.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 img.Bytes().data());
    const bool mips = texture.Filter() == TextureFilter::Mipmapped;
    // The smaller levels are built here rather than by glGenerateMipmap: a software rasteriser
    // compiles a blit program for that, a tenth of a second of the first frame with the arena.
    for (int level = 1; mips && (img.Width() > 1 || img.Height() > 1); ++level) {
        // Each level is made from the one before until both sides are 1. A chain that stopped
        // short would leave the texture incomplete for the mipmapped filter.
        img = NextMipLevel(img);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, img.Width(), img.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     img.Bytes().data());
    }
    const GLint mag = texture.Filter() == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
    // OpenGL's default minifying filter expects mip levels, so textures without them need a plain
    // filter set here.
    const GLint min = mips ? GL_LINEAR_MIPMAP_LINEAR : mag;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    const GLint wrap = texture.Wrap() == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (!mips) return;
    // One level sharper keeps the floor's planks readable down the court without the cost.
    if (softwareFiltering_)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, -1.0f);
    else if (maxAnisotropy_ > 1.0f)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(maxAnisotropy_, 8.0f));
}

void GlResources::Collect() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner.expired()) {
            Free(it->second.gpu);
            // erase returns the next entry, so the iterator advances by hand only when nothing was
            // removed. Pointers that Mesh returned for the erased entry are dead from here on.
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            Free(it->second.gpu);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlResources::Free(GpuMesh& gpu) {
    if (gpu.vao) glDeleteVertexArrays(1, &gpu.vao);
    if (gpu.vbo) glDeleteBuffers(1, &gpu.vbo);
    if (gpu.ebo) glDeleteBuffers(1, &gpu.ebo);
    // Zeroed names make a second Free do nothing and tell the next Upload to generate new ones.
    gpu = GpuMesh{};
}

void GlResources::Free(GpuTexture& gpu) {
    if (gpu.id) glDeleteTextures(1, &gpu.id);
    gpu = GpuTexture{};
}

}  // namespace hw::render::gl
