#pragma once
// The court's static world: floor, arena walls, stands, the two hoops (rim, backboard, post, net
// volume, aiming plane, goal volume), the lobby balcony with its rails, and the named points the
// match links to (spawns, ball spawns, the end-screen row and camera).
#include <array>
#include <vector>

#include "platform/engine/Engine.h"

namespace hw {

// Court values (metres). Floor at y = 0; the long axis is x.
namespace court {
inline constexpr float kRimHeight = 3.05f;
inline constexpr float kRimRadius = 0.46f;
inline constexpr float kRimTube = 0.03f;   // thickness of the rim ring
inline constexpr float kHoopX = 27.f;      // Blue's hoop at +x, Red's at -x
inline constexpr float kBoardGap = 0.15f;  // between the rim's back edge and the board
inline constexpr Vec3 kBoardSize{0.05f, 1.05f, 1.8f};
inline constexpr float kBoardBottom = 2.9f;
inline constexpr float kWallX = 34.f;
inline constexpr float kWallZ = 20.f;
inline constexpr float kWallHeight = 8.f;
inline constexpr Vec3 kLobby{0.f, 6.f, 24.f};
inline constexpr Vec3 kLobbyHalfSize{6.f, 0.25f, 3.5f};  // balcony floor around the lobby spawn
inline constexpr float kRailHeight = 1.2f;
inline constexpr Vec3 kGoalVolumeHalf{0.3f, 0.15f, 0.3f};  // a 0.6 x 0.3 x 0.6 box
inline constexpr float kGoalVolumeDrop = 0.2f;             // below the rim centre
inline constexpr float kKeeperBoxInset = 2.5f;             // keeper box centre: this far in from the hoop
inline constexpr Vec3 kKeeperBoxSize{3.f, 0.02f, 4.f};     // a flat patch on the floor
// The end screen's row: the first spot in the middle, the next ones alternately either side, so
// the few characters of a match stand in the middle of the end camera's view with room for
// their score marks.
inline constexpr Vec3 kEndCam{0.f, 2.5f, -4.5f};
inline constexpr float kEndRowZ = -15.f;
inline constexpr float kEndSpacing = 1.5f;
inline constexpr int kEndSpawnCount = 16;
}  // namespace court

// The court's named objects, as the match links them.
struct CourtLinks {
    GameObject* root = nullptr;
    GameObject* startingSpawn = nullptr;
    std::array<GameObject*, 3> team1Spawns{};  // Blue
    std::array<GameObject*, 3> team2Spawns{};  // Red
    GameObject* team1BlueBallSpawn = nullptr;
    GameObject* team2RedBallSpawn = nullptr;
    std::vector<GameObject*> GameEndSpawns;
    GameObject* GameEndCamPos = nullptr;
    GameObject* inGoalRed = nullptr;  // goal volume of Red's hoop (Blue scores here)
    GameObject* inGoalBlue = nullptr;
    GameObject* inGoalRedHelper = nullptr;  // aiming point at the rim centre
    GameObject* inGoalBlueHelper = nullptr;
    GameObject* redHoop = nullptr;
    GameObject* blueHoop = nullptr;
    GameObject* redPredictWall = nullptr;
    GameObject* bluePredictWall = nullptr;
};

// Builds the static court into the world (inside the world's current build).
CourtLinks BuildCourt(World& world);

// Rim centre of a hoop: Red's at -x, Blue's at +x.
inline Vec3 RimCentre(bool blueHoop) {
    return Vec3(blueHoop ? court::kHoopX : -court::kHoopX, court::kRimHeight, 0.f);
}

}  // namespace hw
