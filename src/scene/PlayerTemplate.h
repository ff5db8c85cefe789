#pragma once
// The character template ("PlayerTemplate"): the networked character with its controller, input,
// animator and body, and the named child objects the game links to: hair and glasses models, the
// ball anchor and release points, hit volumes, camera rig, labels and markers.
namespace hw {

class GameObject;
class World;

inline constexpr int kHairStyles = 6;
inline constexpr int kGlassesModels = 4;
// The relay's speed cap of a character, kCharacterMaxSpeed, is in netdecl/GameDecl.h.

GameObject* BuildPlayerTemplate(World& world);

}  // namespace hw
