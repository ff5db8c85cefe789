#pragma once
// The profile's preview character: a drawn-only body (no character, collider or network object)
// away from the court, turning slowly, with the hair and glasses models the profile switches and
// a camera of its own about 3 in front. Links everything into the profile.
namespace hw {

class CustomizationManager;
class World;

void BuildProfilePreview(World& world, CustomizationManager& profile);

}  // namespace hw
