#pragma once
// The networked signs of skill moves, spawned by their owner's client and seen by all: the blink
// smoke ("PhantomSmoke"), which rides the character through the blink and lingers a moment, and
// the zone marker ("ZoneMarker"), a ring on the floor as wide as the zone.
namespace hw {

class GameObject;
class World;

inline constexpr float kZoneMarkerRadius = 5.0f;  // the zone's reach from its centre

GameObject* BuildPhantomSmoke(World& world);
GameObject* BuildZoneMarker(World& world);
// Registers both under their template names.
void RegisterSkillTemplates(World& world);

}  // namespace hw
