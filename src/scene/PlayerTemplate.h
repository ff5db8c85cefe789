#pragma once
// The character template ("PlayerTemplate"): the networked character with its controller, input,
// animator and body, and the named child objects the game links to: hair and glasses models, the
// ball anchor and release points, hit volumes, camera rig, labels and markers.
namespace hw {

class GameObject;
class World;

inline constexpr int kHairStyles = 6;
inline constexpr int kGlassesModels = 4;
// Metres per second the relay lets a character move (dashes and skill moves included).
inline constexpr float kCharacterMaxSpeed = 30.0f;

GameObject* BuildPlayerTemplate(World& world);

}  // namespace hw
