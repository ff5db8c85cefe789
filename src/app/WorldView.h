#pragma once
// What the window shows of a client's world: the arena, hoops, lobby and crowd, and the ball and
// characters where the world has them, seen through the scene's "MainCamera" while this client
// has a character, else from an overview above the south stands.
#include <map>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/World.h"
#include "scene/models/CharacterPose.h"
#include "platform/render/Render.h"
#include "scene/models/ArenaSet.h"
#include "scene/models/BallTrail.h"
#include "scene/models/CharacterModel.h"

namespace hw {
class Player;
namespace anim {
class AnimatorBehaviour;
}
}

namespace hw::app {

class WorldView {
public:
    WorldView();
    // Advances the view's own animation (crowd, trail) by the frame time.
    void Update(World& world, float dt);
    void Fill(World& world, render::RenderList& list, float aspect) const;
    // The camera the next Fill uses: the game's camera behind the local character, or the overview.
    render::Camera ViewCamera(World& world, float aspect) const;
    static bool followsCharacter(World& world);

    const render::BallTrail& trail() const { return trail_; }
    const render::ArenaSet& arena() const { return arena_; }

private:
    render::ArenaSet arena_;
    render::Model ball_;
    render::BallTrail trail_;
    struct Character {
        Ref<GameObject> object;
        Ref<GameObject> body;  // the animated model object: the rig's model space is its local space
        std::unique_ptr<render::CharacterModel> model;
        std::unique_ptr<render::CharacterPose> pose;
        bool hidden = false;  // wearing the invisible material
        // The name above it, drawn for other players' characters only.
        bool showTag = false;
        render::Billboard tag;
        std::string tagText;
        glm::vec4 tagColor{0.0f};
    };
    static void PoseCharacter(Player& p, Character& c);
    static void PoseFrom(anim::AnimatorBehaviour* anim, Character& c);
    void UpdatePreview(World& world);
    void UpdateNameTag(World& world, Player& p, Character& c);
    void FollowBall(World& world);
    void FollowCrowd(World& world);

    std::map<const GameObject*, Character> characters_;
    Character preview_;  // the profile's preview character
    float time_ = 0.f;
    bool crowdCheering_ = false;
    std::uint32_t cheers_ = 0;
};

}  // namespace hw::app
