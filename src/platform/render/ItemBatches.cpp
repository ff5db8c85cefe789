/*
 * Merges pieces that share a group and a square patch of ground into one world-space mesh per
 * patch. Update sorts the pieces into patches, hashes each patch's contents into a signature, and
 * calls Merge only when the signature has changed or no merged mesh exists. Patches with a single
 * piece, or with many vertices and a changed signature, are left out of the returned batches. The
 * returned list is a member that the next Update rebuilds.
 */
#include "platform/render/ItemBatches.h"

#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace hw::render {

namespace {

constexpr std::uint64_t kFnvBasis = 1469598103934665603ull;

// FNV-1a over raw bytes, continuing from `h`, so several calls chain into one hash and their order
// matters.
void Mix(std::uint64_t& h, const void* data, std::size_t size) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
}

// What a piece contributes to its patch's signature: which mesh, as edited, where.
void MixPiece(std::uint64_t& h, const ItemBatches::Piece& p) {
    // The mesh is identified by address and not by content, so an edit that changes neither
    // `revision` nor the two sizes goes unnoticed and the old merge stays in use.
    const std::uint64_t shape[] = {reinterpret_cast<std::uintptr_t>(p.mesh), p.mesh->revision,
                                   p.mesh->positions.size(), p.mesh->indices.size()};
    Mix(h, shape, sizeof shape);
    Mix(h, &p.world, sizeof p.world);
}

// Keeps an attribute array in step with the positions: a mesh whose array is missing or of the
// wrong length contributes `count` copies of the fallback.
template <typename T>
void AppendOr(std::vector<T>& out, const std::vector<T>& values, std::size_t count, T fallback) {
    if (values.size() == count)
        out.insert(out.end(), values.begin(), values.end());
    else
        out.insert(out.end(), count, fallback);
}

}  // namespace

std::size_t ItemBatches::KeyHash::operator()(const Key& k) const {
    std::uint64_t h = kFnvBasis;
    // Reads from the start of the key, so `group` has to remain its first member. Hashing the
    // fields one by one keeps padding bytes out.
    Mix(h, &k, sizeof k.group);
    Mix(h, &k.x, sizeof k.x);
    Mix(h, &k.z, sizeof k.z);
    return std::size_t(h);
}

void ItemBatches::Merge(std::span<const Piece> pieces, std::span<const std::size_t> which, Mesh& out) {
    out.positions.clear();
    out.normals.clear();
    out.colors.clear();
    out.uvs.clear();
    out.custom.clear();
    out.indices.clear();
    // The first pass finds which optional attributes occur at all. One that no piece has stays
    // empty in the result, while one that some piece has is filled in for the others.
    bool colors = false, uvs = false, custom = false;
    std::size_t vertices = 0, indices = 0;
    for (std::size_t i : which) {
        const Mesh& m = *pieces[i].mesh;
        colors |= !m.colors.empty();
        uvs |= !m.uvs.empty();
        custom |= !m.custom.empty();
        vertices += m.positions.size();
        indices += m.indices.size();
    }
    out.positions.reserve(vertices);
    out.normals.reserve(vertices);
    out.indices.reserve(indices);
    for (std::size_t i : which) {
        const Mesh& m = *pieces[i].mesh;
        const glm::mat4& world = pieces[i].world;
        // The inverse transpose keeps normals perpendicular under uneven scaling: stretching x by
        // 2 scales a normal's x by 0.5.
        const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(world)));
        // Indices are relative to their own mesh. After a first piece of 24 vertices, index 3 of
        // the second becomes 27.
        const auto base = std::uint32_t(out.positions.size());
        const std::size_t n = m.positions.size();
        for (std::size_t v = 0; v < n; ++v) {
            out.positions.push_back(glm::vec3(world * glm::vec4(m.positions[v], 1.0f)));
            const glm::vec3 nv = normal * (m.normals.size() == n ? m.normals[v] : glm::vec3(0, 1, 0));
            const float len = glm::length(nv);
            // A zero normal cannot be normalised and falls back to straight up.
            out.normals.push_back(len > 0.0f ? nv / len : glm::vec3(0, 1, 0));
        }
        if (colors) AppendOr(out.colors, m.colors, n, glm::vec4(1.0f));
        if (uvs) AppendOr(out.uvs, m.uvs, n, glm::vec2(0.0f));
        if (custom) AppendOr(out.custom, m.custom, n, glm::vec4(0.0f));
        for (std::uint32_t index : m.indices) out.indices.push_back(base + index);
    }
    out.Touch();
}

const std::vector<ItemBatches::Batch>& ItemBatches::Update(std::span<const Piece> pieces) {
    // The lists are emptied but kept in the map, so their storage is reused; an empty list below
    // marks a patch not yet seen in this call.
    for (auto& [key, list] : frame_) list.clear();
    std::vector<Key> order;  // first-seen order, so the batches come out alike every frame
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        // floor, unlike a plain cast, rounds down below zero too, so the patches on either side of
        // the origin stay separate. The piece's origin decides its patch, not its extent.
        const Key key{p.group, int(std::floor(p.world[3].x / kPatch)), int(std::floor(p.world[3].z / kPatch))};
        auto& list = frame_[key];
        if (list.empty()) order.push_back(key);
        list.push_back(i);
    }
    batches_.clear();
    for (const Key& key : order) {
        const std::vector<std::size_t>& list = frame_[key];
        Patch& patch = patches_[key];
        patch.unseen = 0;
        // The signature depends on the order of the pieces, so the same set listed differently is
        // merged again.
        std::uint64_t signature = kFnvBasis;
        std::size_t vertices = 0;
        for (std::size_t i : list) {
            MixPiece(signature, pieces[i]);
            vertices += pieces[i].mesh->positions.size();
        }
        // The two differ when a patch has no mesh but its signature held. A large patch is dropped
        // while its pieces move, then merged on the first call that finds it unchanged.
        const bool changed = signature != patch.signature || !patch.merged;
        const bool moved = signature != patch.signature;
        patch.signature = signature;
        if (list.size() < 2 || (moved && vertices > kMaxMovingVertices)) {
            patch.merged.reset();
            continue;
        }
        if (changed) {
            if (!patch.merged) patch.merged = std::make_shared<Mesh>();
            Merge(pieces, list, *patch.merged);
        }
        batches_.push_back({patch.merged, key.group, list});
    }
    // Patches gone from the scene (a closed screen's set) let go of their meshes.
    for (auto it = patches_.begin(); it != patches_.end();) {
        // Patches seen in this call were reset to 0 above and now reach 1, so one is dropped on
        // the 120th call in a row without it.
        if (++it->second.unseen > 120) {
            // This has to come first, as the key it reads belongs to the entry erased next.
            frame_.erase(it->first);
            it = patches_.erase(it);
        } else {
            ++it;
        }
    }
    return batches_;
}

}  // namespace hw::render
