#pragma once
// Small scenery that stands still, drawn as one mesh per material and patch of the arena: a
// software rasteriser pays about as much for a draw call as for a few hundred triangles, and the
// arena is hundreds of small pieces (seat rows, rails, banners, lamps) that never move.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/render/Mesh.h"

namespace hw::render {

class StaticBatches {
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

    // This frame's pieces, in the order the scene lists them; the batches to draw in their place.
    // A patch of one group is merged once the same pieces stood in the same places with the same
    // meshes two frames running, and merged again whenever one of them moves or changes, so a
    // moving piece is drawn on its own meanwhile. A patch with a single piece is left alone.
    const std::vector<Batch>& Update(std::span<const Piece> pieces);

    // Merges pieces into one world-space mesh; an optional array is kept when any piece has it,
    // with the renderer's own fallback for the pieces that do not.
    static std::shared_ptr<Mesh> Merge(std::span<const Piece> pieces, std::span<const std::size_t> which);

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
        std::shared_ptr<const Mesh> merged;  // for `signature`, once it held for two frames
        int unseen = 0;                      // frames since the patch last had pieces
    };
    std::unordered_map<Key, Patch, KeyHash> patches_;
    std::unordered_map<Key, std::vector<std::size_t>, KeyHash> frame_;
    std::vector<Batch> batches_;
};

}  // namespace hw::render
