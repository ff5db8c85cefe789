/*
 * Turns anchor-based layout into screen pixels, one parent-to-child step at a time. CanvasFrame
 * makes the first frame from the screen size, ChildFrame derives a further one from its parent's,
 * and ScreenRect reads pixels off the result. AnchoredPositionFor runs the same step backwards;
 * both measure the offset from AnchorReference, which keeps them exact inverses.
 */
#include "platform/ui/RectTransform.h"

#include <cmath>

#include <glm/common.hpp>

namespace hw {

namespace {

// The anchor box's point under the pivot, in the parent's coordinates.
glm::vec2 AnchorReference(const LayoutFrame& parent, const RectTransform& rect, glm::vec2& boxSize) {
    glm::vec2 size = parent.local.size();
    glm::vec2 boxMin = parent.local.min + size * rect.anchorMin;
    glm::vec2 boxMax = parent.local.min + size * rect.anchorMax;
    boxSize = boxMax - boxMin;
    return boxMin + boxSize * rect.pivot;
}

}  // namespace

RectTransform RectTransform::Stretch() {
    RectTransform r;
    r.anchorMin = {0.0f, 0.0f};
    r.anchorMax = {1.0f, 1.0f};
    r.sizeDelta = {0.0f, 0.0f};
    return r;
}

RectTransform RectTransform::At(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    RectTransform r;
    r.anchorMin = r.anchorMax = r.pivot = anchor;
    r.anchoredPosition = position;
    r.sizeDelta = size;
    return r;
}

Rect LayoutFrame::ScreenRect() const {
    glm::vec2 a = ToScreen(local.min);
    glm::vec2 b = ToScreen(local.max);
    // A negative scale swaps the two corners, so they are sorted again for Contains to work.
    return Rect{glm::min(a, b), glm::max(a, b)};
}

LayoutFrame CanvasFrame(glm::vec2 screenSize, glm::vec2 referenceSize, float matchWidthOrHeight) {
    LayoutFrame f;
    bool usable = screenSize.x > 0 && screenSize.y > 0 && referenceSize.x > 0 && referenceSize.y > 0;
    float scale = 1.0f;
    if (usable) {
        float m = glm::clamp(matchWidthOrHeight, 0.0f, 1.0f);
        float logW = std::log2(screenSize.x / referenceSize.x);
        float logH = std::log2(screenSize.y / referenceSize.y);
        // Blending in log2 lets opposite ratios cancel: width ratio 2 and height ratio 0.5 with m
        // = 0.5 give 1 + (-1 - 1) * 0.5 = 0, so scale 1, where a plain mean would give 1.25.
        scale = std::exp2(logW + (logH - logW) * m);
    }
    f.scale = {scale, scale};
    f.local = Rect{{0.0f, 0.0f}, glm::max(screenSize, glm::vec2(0.0f)) / scale};
    return f;
}

LayoutFrame ChildFrame(const LayoutFrame& parent, const RectTransform& rect) {
    glm::vec2 boxSize;
    glm::vec2 pivotInParent = AnchorReference(parent, rect, boxSize) + rect.anchoredPosition;
    glm::vec2 size = boxSize + rect.sizeDelta;
    LayoutFrame f;
    // Local coordinates put the pivot at 0: a width of 100 with pivot 0.25 spans -25 to 75.
    f.local = Rect{-size * rect.pivot, size * (glm::vec2(1.0f) - rect.pivot)};
    f.origin = parent.ToScreen(pivotInParent);
    f.scale = parent.scale * glm::vec2(rect.localScale);
    return f;
}

glm::vec2 AnchoredPositionFor(const LayoutFrame& parent, const RectTransform& rect, glm::vec2 screenPoint) {
    if (parent.scale.x == 0.0f || parent.scale.y == 0.0f) return rect.anchoredPosition;
    glm::vec2 boxSize;
    glm::vec2 reference = AnchorReference(parent, rect, boxSize);
    return (screenPoint - parent.origin) / parent.scale - reference;
}

}  // namespace hw
