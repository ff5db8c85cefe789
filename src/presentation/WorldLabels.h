#pragma once
// The texts the world carries on its objects (the quick-chat bubble, the end screen's scores;
// name tags are billboards in the world), laid over the scene as HUD labels on dark plates standing on their objects' screen
// positions seen through a camera. A label whose object is hidden, whose text is empty, or whose point is
// behind the camera or off the screen is not shown. The labels live in their own panel
// ("WorldLabels"), rebuilt when a scene reload has cleared it.
#include <cstddef>
#include <vector>

#include "platform/engine/Math.h"

namespace hw {

class Panel;
class SceneCamera;
class Text;
class UiModel;
class World;

class WorldLabels {
public:
    // Without a camera, or with `shown` false (a menu over the match), every label is hidden.
    void Update(World& world, UiModel& ui, const SceneCamera* lens, bool shown, Vec2 screen);

private:
    struct Plate {
        Panel* panel = nullptr;
        Text* text = nullptr;
    };
    Plate& PlateAt(UiModel& ui, std::size_t index);

    Panel* root_ = nullptr;
    std::vector<Plate> plates_;
};

}  // namespace hw
