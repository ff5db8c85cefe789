/*
 * Merges analogue moves into the frame per axis: each value is clamped to -1..1, and equal
 * strengths keep the earlier one.
 */
#include "platform/input/InputSource.h"

#include <cmath>

namespace hw {
namespace {

float Stronger(float a, float b) {
    return std::fabs(b) > std::fabs(a) ? b : a;
}

}  // namespace

void InputFrame::AddMove(Vec2 v) {
    move.x = Stronger(move.x, glm::clamp(v.x, -1.f, 1.f));
    move.y = Stronger(move.y, glm::clamp(v.y, -1.f, 1.f));
}

}  // namespace hw
