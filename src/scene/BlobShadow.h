#pragma once
// The soft shadow disc that sits on the floor under the ball and every character.
namespace hw {

class GameObject;
class World;

// A shadow object under `parent` (the scene root when null) following `follow`: a disc of
// `radius` metres at scale 1 that fades out towards its rim. Returns the shadow's object.
GameObject* AddBlobShadow(World& world, GameObject* parent, GameObject* follow, float radius);

}  // namespace hw
