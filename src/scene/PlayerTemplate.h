#pragma once
// The character template ("PlayerTemplate"): the networked character with its controller, input,
// animator and body, and the named child objects the game links to: hair and glasses models, the
// ball anchor and release points, hit volumes, camera rig, labels and markers.
#include <optional>

#include "skills/SkillStyle.h"

namespace hw {

class GameObject;
class World;

inline constexpr int kHairStyles = 7;  // Crop, Afro, Mohawk, Spikes, Bun, Flat top, Long
inline constexpr int kGlassesModels = 4;
// The relay's speed cap of a character, kCharacterMaxSpeed, is in netdecl/GameDecl.h.

// `style`: what every character built from it plays on this client in place of the stored style.
GameObject* BuildPlayerTemplate(World& world, std::optional<SkillStyle> style = std::nullopt);

}  // namespace hw
