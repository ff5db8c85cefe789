#pragma once
// What the window shows of a client's world: the arena, hoops, lobby and crowd, and the ball and
// characters where the world has them, seen from the game's camera.
#include <map>
#include <memory>

#include "platform/engine/World.h"
#include "platform/render/Render.h"

namespace hw::app {

class WorldView {
public:
    WorldView();
    // Advances the view's own animation (crowd, trail) by the frame time.
    void Update(World& world, float dt);
    void Fill(World& world, render::RenderList& list, float aspect) const;

private:
    render::Model court_, arena_, lobby_, redHoop_, blueHoop_, ball_;
    render::CrowdModel crowd_;
    render::BallTrail trail_;
    struct Character {
        Ref<GameObject> object;
        std::unique_ptr<render::CharacterModel> model;
    };
    std::map<const GameObject*, Character> characters_;
    float time_ = 0.f;
};

}  // namespace hw::app
