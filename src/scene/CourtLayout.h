#pragma once
// The court as data: its measures, and every solid part of it (walls, stands, the arena's shell,
// both hoops, the lobby balcony) with its place, size, layer and look. The colliders (Court.cpp)
// and the drawn arena (ArenaSet) are both built from this one table, so what the ball bounces off
// is what the player sees.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/physics/Layer.h"
#include "platform/physics/Shape.h"

namespace hw {

// Court values (metres). Floor at y = 0; the long axis is x.
namespace court {
inline constexpr float kCourtHalfLength = 30.f;  // painted court x in [-30, 30]
inline constexpr float kCourtHalfWidth = 16.f;   // painted court z in [-16, 16]
inline constexpr float kThreePointRadius = 16.f;
inline constexpr float kRimHeight = 3.05f;
inline constexpr float kRimRadius = 0.46f;
inline constexpr float kRimTube = 0.02f;  // half the thickness of the rim's ring
inline constexpr float kHoopX = 27.f;     // Blue's hoop at +x, Red's at -x
inline constexpr float kBoardWidth = 1.8f;
inline constexpr float kBoardHeight = 1.05f;
inline constexpr float kBoardBottom = 2.9f;
inline constexpr float kBoardFront = 0.62f;  // rim centre to the board's front face
inline constexpr float kBoardDepth = 0.05f;
inline constexpr float kBallRadius = 0.15f;
inline constexpr float kWallX = 34.f;
inline constexpr float kWallZ = 20.f;
inline constexpr float kWallThickness = 0.3f;
inline constexpr float kWallHeight = 1.1f;   // the boards around the court, as drawn
inline constexpr float kBarrierTop = 8.f;    // an unseen barrier above the boards keeps the ball in
// Stands rise in rows behind the walls.
inline constexpr int kStandRows = 10;
inline constexpr float kRowDepth = 0.85f;
inline constexpr float kRowRise = 0.45f;
inline constexpr float kFirstRowHeight = 1.25f;
inline constexpr float kStandGap = 0.3f;  // wall line to the first row: the wall's thickness
inline constexpr float kShellTop = 24.f;  // the roof's underside
inline constexpr Vec3 kLobby{0.f, 6.f, 24.f};  // the balcony floor's top, at the lobby spawn
inline constexpr float kLobbyHalfX = 6.f;      // balcony floor x in [-6, 6]
inline constexpr float kLobbyMinZ = 20.8f, kLobbyMaxZ = 27.6f;
inline constexpr float kRailTop = 1.085f;  // above the balcony floor
inline constexpr Vec3 kGoalVolumeHalf{0.3f, 0.15f, 0.3f};  // a 0.6 x 0.3 x 0.6 box
inline constexpr float kGoalVolumeDrop = 0.2f;             // below the rim centre
inline constexpr float kKeeperBoxInset = 2.5f;             // keeper box centre: this far in from the hoop
inline constexpr Vec3 kKeeperBoxSize{3.f, 0.02f, 4.f};     // a flat patch on the floor
// The end screen's row: the first spot in the middle, the next ones alternately either side, so
// the few characters of a match stand in the middle of the end camera's view with room for
// their score marks.
// The camera looks at the row above head height, so the row and its score marks sit
// between the winner's banner and the end screen's buttons.
inline constexpr Vec3 kEndCam{0.f, 2.5f, -3.f};
inline constexpr float kEndRowZ = -15.f;
inline constexpr float kEndLookHeight = 3.5f;
inline constexpr float kEndSpacing = 1.5f;
inline constexpr int kEndSpawnCount = 16;

inline float RowTop(int row) { return kFirstRowHeight + static_cast<float>(row) * kRowRise; }
inline float StandDepth() { return kStandGap + static_cast<float>(kStandRows) * kRowDepth; }

enum class PartShape : std::uint8_t {
    Box,    // size: full extents, turned by rotation
    Ring,   // the rim: a ring of radius size.x / 2 around y, its tube size.y / 2 thick
    Plane,  // the floor: solid below centre.y everywhere; drawn over size.x by size.z
};

// How a part is drawn; each look is one material of the arena (the part's colour tints it).
enum class Look : std::uint8_t {
    None,       // felt, never seen: the barrier above the boards, the hoops' query volumes
    Floor,      // the wooden court and its apron (the court model paints it)
    Wall,       // the boards around the court
    Stand,      // concrete stand rows
    Shell,      // the arena's back walls, roof, beams and suites
    Rim,        // the orange rim and its bracket
    Board,      // the backboard: a white frame around glass, with the shooter's square
    Stanchion,  // the hoop's post, arm and braces
    Pad,        // padding in the team's colour
    Deck,       // the balcony's deck, supports and back wall
    Rail,       // steel railing round the balcony (glazed: with a glass panel under the rail)
};

struct SolidPart {
    std::string name;  // the collider's object and the drawn part share it
    PartShape shape = PartShape::Box;
    Vec3 centre{0.f};
    Vec3 size{0.f};
    Quat rotation = math::Identity();
    Layer layer = Layer::Walls;
    Material surface{};    // friction and bounce
    bool trigger = false;  // found by queries only
    Look look = Look::None;
    Vec3 colour{1.f};
    bool glazed = false;
    std::string parent;  // the object it hangs under: "Court", "RedHoop", "BlueHoop" or "Lobby"

    Vec3 Half() const { return size * 0.5f; }
};

// Every part, arena first, then Red's hoop, Blue's hoop and the lobby.
const std::vector<SolidPart>& Layout();
// The part of that name; the program stops on a name the layout does not have.
const SolidPart& Part(std::string_view name);

}  // namespace court
}  // namespace hw
