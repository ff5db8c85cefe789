#pragma once
// Off-screen indicator: when a target (the ball, a team mate) is off screen, an arrow on the
// screen's edge points the way to it. Screen positions are pixels from the top-left, y down, as
// everywhere in the game; the camera's world-to-screen function also gives the depth in front of
// the camera (0 or less: beside or behind it).
//
// The screen's centre and edges are read once, at construction and at RecomputeScreenCenter(),
// so a resolution change needs that call (the options screen makes it).
#include <functional>

#include "platform/engine/Math.h"
#include "platform/engine/World.h"

namespace hw {

// x, y in screen pixels; z the depth in front of the camera in metres.
using WorldToScreen = std::function<Vec3(Vec3 world)>;

struct IndicatorPlacement {
    bool onScreen = false;
    bool behind = false;  // the target is behind the camera (never on screen then)
    // On screen: the target's screen point. Off screen: the arrow's point on the inset edge.
    Vec2 position{0.f};
    // Where the arrow points, degrees counter-clockwise from screen right (90 is up), in
    // (-180, 180]. 0 when on screen.
    float angle = 0.f;
};

class OffScreenIndicator {
public:
    // `edgeMargin`: pixels between the screen's border and the arrow's point.
    explicit OffScreenIndicator(const Screen& screen, float edgeMargin = 50.f);

    // Reads the screen size again (after a resolution change).
    void RecomputeScreenCenter();

    IndicatorPlacement Place(const WorldToScreen& worldToScreen, Vec3 target) const;

    Vec2 screenCenter() const { return center_; }
    float edgeMargin() const { return margin_; }

private:
    const Screen& screen_;
    float margin_;
    Vec2 size_{0.f};
    Vec2 center_{0.f};
    Vec2 halfInset_{0.f};  // half the extent of the rectangle the arrow moves on
};

}  // namespace hw
