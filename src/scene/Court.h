#pragma once
// The court's static world: a collider for every solid part of the court's layout (CourtLayout.h),
// the keeper-box markers, and the named points the match links to (spawns, ball spawns, the
// end-screen row and camera).
#include <array>
#include <vector>

#include "platform/engine/Engine.h"
#include "scene/CourtLayout.h"

namespace hw {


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
