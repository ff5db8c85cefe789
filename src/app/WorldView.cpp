#include "app/WorldView.h"

#include <cmath>

namespace hw::app {

using namespace render;

WorldView::WorldView()
    : court_(BuildCourt()),
      arena_(BuildArena()),
      lobby_(BuildLobby()),
      redHoop_(BuildHoop(true)),
      blueHoop_(BuildHoop(false)),
      ball_(BuildBall()) {}

void WorldView::Update(World& world, float dt) {
    time_ += dt;
    crowd_.Update(dt);
    if (GameObject* ball = world.Find("Ball")) trail_.AddPoint(ball->transform().position(), time_);
}

namespace {

// Until the game's own camera drives the view: the whole court from above the south stands,
// drifting slowly so the arena reads as a place.
Camera OverviewCamera(float aspect, float time) {
    Camera c;
    c.aspect = aspect;
    c.nearClip = 0.3f;
    c.farClip = 220.f;
    c.fieldOfView = 58.f;
    const float sway = std::sin(time * 0.1f) * 6.f;
    c.position = {sway, 17.f, -27.5f};
    c.LookAt({sway * 0.3f, 0.f, 1.5f});
    return c;
}

}  // namespace

void WorldView::Fill(World& world, RenderList& list, float aspect) const {
    list.Clear();
    list.camera = OverviewCamera(aspect, time_);
    list.lighting = ArenaLighting();
    list.time = time_;
    court_.Emit(list);
    arena_.Emit(list);
    lobby_.Emit(list);
    redHoop_.Emit(list);
    blueHoop_.Emit(list);
    crowd_.Emit(list);
    if (GameObject* ball = world.Find("Ball")) {
        ball_.Emit(list, ball->transform().localToWorldMatrix());
        trail_.Emit(list);
    }
}

}  // namespace hw::app
