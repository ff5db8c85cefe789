#pragma once
// Small pieces drawn as one mesh per material and patch of the arena: a software rasteriser pays
// about as much for a draw call as for a few hundred triangles, and the arena is hundreds of small
// pieces (seat rows, rails, banners, lamps) that never move, and each character a score of parts
// that move every frame.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/render/Mesh.h"

namespace hw::render {

class ItemBatches {
public:
    struct Piece {
        const Mesh* mesh = nullptr;
        glm::mat4 world{1.0f};
        const void* group = nullptr;  // pieces drawn alike (one material and program) share it
    };
    struct Batch {
        std::shared_ptr<const Mesh> mesh;  // the pieces in world space
        const void* group = nullptr;
        std::vector<std::size_t> pieces;   // indices into the frame's pieces it stands for
    };

    // Patches of the floor plan, in metres: pieces are merged only with their neighbours, so a
    // batch off screen is skipped whole and the camera's own patch is not drawn from across the arena.
    static constexpr float kPatch = 12.0f;

    // Vertices up to which a patch whose pieces moved or changed is merged again that frame; a
    // larger one is drawn piece by piece until it stands still for a frame.
    static constexpr std::size_t kMaxMovingVertices = 16384;

    // This frame's pieces, in the order the scene lists them; the batches to draw in their place.
    // A patch whose pieces, places and meshes are as they were keeps its merged mesh; a patch with
    // a single piece is left alone.
    const std::vector<Batch>& Update(std::span<const Piece> pieces);

    // Merges pieces into one world-space mesh, `out`'s arrays replaced; an optional array is kept
    // when any piece has it, with the renderer's own fallback for the pieces that do not.
    static void Merge(std::span<const Piece> pieces, std::span<const std::size_t> which, Mesh& out);

private:
    struct Key {
        const void* group;
        int x, z;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct Patch {
        std::uint64_t signature = 0;
        std::shared_ptr<Mesh> merged;  // for `signature`; edited in place as its pieces move
        int unseen = 0;                      // frames since the patch last had pieces
    };
    std::unordered_map<Key, Patch, KeyHash> patches_;
    std::unordered_map<Key, std::vector<std::size_t>, KeyHash> frame_;
    std::vector<Batch> batches_;
};

}  // namespace hw::render
