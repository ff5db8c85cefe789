#include "platform/kits/OffScreenIndicator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hw {

OffScreenIndicator::OffScreenIndicator(const Screen& screen, float edgeMargin)
    : screen_(screen), margin_(std::isfinite(edgeMargin) ? std::max(0.f, edgeMargin) : 0.f) {
    RecomputeScreenCenter();
}

void OffScreenIndicator::RecomputeScreenCenter() {
    size_ = Vec2(std::max(0, screen_.width), std::max(0, screen_.height));
    center_ = size_ * 0.5f;
    // A margin wider than half the screen pins the arrow to the centre on that axis.
    halfInset_ = glm::max(center_ - Vec2(margin_), Vec2(0.f));
}

IndicatorPlacement OffScreenIndicator::Place(const WorldToScreen& worldToScreen, Vec3 target) const {
    IndicatorPlacement out;
    const Vec3 p = worldToScreen ? worldToScreen(target) : Vec3(std::numeric_limits<float>::quiet_NaN());
    out.behind = !(p.z > 0.f);
    const Vec2 screen(p.x, p.y);
    if (!out.behind && math::IsFinite(p) && screen.x >= 0.f && screen.y >= 0.f && screen.x <= size_.x &&
        screen.y <= size_.y) {
        out.onScreen = true;
        out.position = screen;
        return out;
    }
    // A point behind the camera projects mirrored through the centre: turn it back round.
    Vec2 dir = screen - center_;
    if (out.behind) dir = -dir;
    // Straight behind, or a projection that broke down: point down, towards the player's back.
    if (!math::IsFinite(Vec3(dir, 0.f)) || glm::length(dir) < 1e-4f) dir = Vec2(0.f, 1.f);

    // Scale the direction until it meets the inset rectangle.
    float scale = std::numeric_limits<float>::max();
    if (std::abs(dir.x) > 0.f) scale = std::min(scale, halfInset_.x / std::abs(dir.x));
    if (std::abs(dir.y) > 0.f) scale = std::min(scale, halfInset_.y / std::abs(dir.y));
    out.position = center_ + dir * scale;
    out.angle = std::atan2(-dir.y, dir.x) * math::kRad2Deg;  // screen y grows downwards
    if (out.angle == -180.f) out.angle = 180.f;
    return out;
}

}  // namespace hw
