#pragma once
// The crowd in the stands: low-poly spectators merged into a few meshes per stand. The crowd
// shader animates them from the frame time: idle members sit and sway; cheering members each
// either jump with their arms up or bounce and clap, at their own speed. Below high quality a
// stretch of the stands far from the camera is drawn as cards, and one nobody in view sits on is
// not drawn at all.
#include <cstdint>
#include <memory>
#include <vector>


#include "platform/render/Geometry.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderList.h"
#include "scene/models/Models.h"

namespace hw::render {

class CrowdModel {
public:
    // `occupancy` is the share of seats taken, 0..1. The same seed gives the same crowd.
    explicit CrowdModel(std::uint32_t seed = 1, float occupancy = 0.82f);

    // Everyone sits and sways.
    void Idle();
    // Everyone cheers: each member independently jumps or claps with equal chance, at a speed
    // uniform in [0.7, 1], drawn from `seed`.
    void Cheer(std::uint32_t seed);
    // Eases towards the chosen mood over about a quarter of a second; `dt` in seconds.
    void Update(float dt);
    // Jumps straight to a mood amount (0 idle, 1 cheering), for still pictures.
    void SetCheerAmount(float amount);
    float CheerAmount() const { return cheer_; }
    bool Cheering() const { return target_ > 0.5f; }

    int MemberCount() const { return int(members_.size()); }
    // Share of members that jump rather than clap in the current cheer.
    float JumperShare() const;
    // Speed multiplier of one member, in [0.7, 1].
    float MemberSpeed(int member) const;

    // The seats nobody sits on, in the crowd's stretches of the stands: whole, lean (no sides)
    // and far (the seat's top, the back's front and back). The lean levels draw the lean or far
    // ones as they draw the crowd's boxes or cards.
    struct FreeSeatChunk;
    const std::vector<FreeSeatChunk>& FreeSeats() const { return freeSeats_; }
    // The free seats in view, for the arena's "Seats" part while the crowd is shown; reads
    // `list.camera` as Emit does.
    void EmitFreeSeats(RenderList& list, const std::shared_ptr<const Material>& material) const;
    const std::shared_ptr<Material>& GetMaterial() const { return material_; }
    // The stands' meshes for the current mood: each member carries only the arms it shows, so the
    // vertex stage (serial on a software rasteriser) never transforms arms it would hide. The lean
    // ones, same chunks and members with half the triangles, stand in below high quality.
    const std::vector<std::shared_ptr<Mesh>>& Chunks(bool lean = false) const;
    // The same chunks as camera-facing cards, a few triangles a member, for stretches so far
    // away that a spectator is a handful of pixels.
    const std::vector<std::shared_ptr<Mesh>>& Cards() const;
    // A stretch at least this far from the camera stands in as cards at the lean levels.
    static constexpr float kCardsBeyond = 28.0f;
    // Reads `list.camera`, so set it first: where the lean levels draw cards and where boxes.
    void Emit(RenderList& list) const;

    // Where a chunk's seats are, row by row.
    struct Stretch {
        Bounds seats;
        std::vector<Bounds> rows;
        void Add(const SeatPlace& seat);
        // Metres from `eye` to the nearest seat (0 inside their box).
        float Distance(const glm::vec3& eye) const;
        // Whether anyone on these seats can be in `view`.
        bool InView(const Frustum& view) const;
    };
    struct FreeSeatChunk {
        std::shared_ptr<Mesh> full, lean, far;
        Stretch where;
    };

private:
    struct Member {
        int chunk;
        glm::mat4 place;
        glm::vec4 shirt, skin, legs, hair;
        float phase;
        float speed = 1.0f;
        bool claps = false;
    };
    void Reroll(std::uint32_t seed);
    // Rebuilds the chunk meshes of both moods.
    void Rebuild();

    std::vector<std::shared_ptr<Mesh>> chunks_, cheerChunks_;  // idle and cheering, same chunking
    std::vector<std::shared_ptr<Mesh>> leanChunks_, leanCheerChunks_;
    std::vector<std::shared_ptr<Mesh>> cardChunks_, cardCheerChunks_;
    std::vector<Stretch> stretches_;  // per chunk
    std::vector<Member> members_;
    std::shared_ptr<Material> material_;
    std::vector<FreeSeatChunk> freeSeats_;
    float cheer_ = 0.0f;
    float target_ = 0.0f;
};

}  // namespace hw::render
