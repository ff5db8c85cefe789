#pragma once
// The game's look, built in code: court, arena, hoops, ball, lobby and the arena's lighting.
// Characters, the crowd and the ball's trail have their own headers (CharacterModel.h,
// CrowdModel.h, BallTrail.h). Every model is a list of parts (mesh + material + placement)
// that the scene builder can turn into objects, or that can be emitted straight into a
// RenderList.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>


#include "platform/render/Geometry.h"
#include "common/Team.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderList.h"
#include "platform/render/Texture.h"

namespace hw::render {



struct ModelPart {
    std::string name;
    std::string solid;  // the court layout's part this draws; empty for decoration
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    glm::mat4 local{1.0f};
    bool castShadow = true;
    float blobShadow = 0.0f;
};

struct Model {
    std::vector<ModelPart> parts;

    void Add(std::string name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
             bool castShadow = true, const glm::mat4& local = glm::mat4(1.0f));
    // Null when there is no part of that name.
    ModelPart* Find(std::string_view name);
    void Emit(RenderList& list, const glm::mat4& world = glm::mat4(1.0f)) const;
};

// Floor with its wood, the painted keys, centre circle and lines, and the apron to the walls.
Model BuildCourt();
// Walls with their LED boards, stand rows and seats, the shell up to the roof, light rig and the
// centre-hung scoreboard.
Model BuildArena();
// One hoop in its place: Red's at x = -27 facing +x, Blue's at +27 facing -x.
Model BuildHoop(bool redHoop);
// The drawn parts of the court layout that hang under `parent` ("Court", "RedHoop", "BlueHoop",
// "Lobby"), each named and marked (ModelPart::solid) by its layout part.
void AddSolids(Model& m, std::string_view parent);
// The ball, centred on its origin.
Model BuildBall();
// The railed lobby balcony above the north stands.
Model BuildLobby();
// A soft dark disc, 1 m across, lying just above the floor at its origin, for a shadow object
// that follows a player or the ball: its material's "_Color" alpha is the shadow's opacity
// (0.6 to start). The renderer's own DrawItem::blobShadow does the same without an object.
Model BuildBlobShadow();
// The arena's lights: the overhead rig as the sun (it casts the real shadows) and point lights.
Lighting ArenaLighting();

// One seat of the stands: where a spectator sits (on the seat, facing the court).
struct SeatPlace {
    glm::vec3 position{0.0f};
    float yawDeg = 0.0f;  // 0 faces +z
    int row = 0;
    bool redSide = false;  // the half or end of the arena nearer Red's hoop
};
// Every seat, row by row; none under the lobby balcony where it would poke through.
std::vector<SeatPlace> StandSeats();
// Which faces of a seat are built: all that can be seen; lean, without the thin sides; far, only
// the seat's top and the back's front and back.
enum class SeatFaces : std::uint8_t { All, Lean, Far };
// Seats in their side's team colour. The arena's "Seats" part holds every seat; with a crowd
// shown, CrowdModel::EmitFreeSeats draws it, so no seat is drawn under a spectator.
std::shared_ptr<Mesh> SeatsMesh(const std::vector<SeatPlace>& seats, SeatFaces faces = SeatFaces::All);

// The centre-hung scoreboard's screen for a score.
std::shared_ptr<Texture> ScoreboardTexture(int scoreRed, int scoreBlue);

// Procedural textures the models use; exposed for previews and tests.
Image WoodFloorImage(int size = 512);
// The floor's grain in grey around 0.93, for painted areas: paint colour times grain.
Image WoodGrainImage(int size = 512);
Image BallImage(int width = 512, int height = 256);
Image NetImage(int size = 64);

}  // namespace hw::render
