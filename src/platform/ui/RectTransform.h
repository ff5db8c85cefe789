#pragma once
// Layout of a widget inside its parent, in reference units (the canvas is 1280 x 720 units and is
// scaled to the screen). Screen points are pixels with the origin at the bottom-left, y up, as
// the game's touch and mouse positions are.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace hw {

struct Rect {
    glm::vec2 min{0.0f, 0.0f};
    glm::vec2 max{0.0f, 0.0f};

    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    // Half-open, so two widgets that touch never both take a point.
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
};

struct RectTransform {
    // Corners of the anchor box as fractions of the parent (equal: a fixed-size widget).
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    // The widget's own reference point, as a fraction of its size; it scales about it.
    glm::vec2 pivot{0.5f, 0.5f};
    // Pivot offset from the anchor box's point under the pivot.
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    // Size beyond the anchor box (the full size when the anchors meet).
    glm::vec2 sizeDelta{100.0f, 100.0f};
    glm::vec3 localScale{1.0f, 1.0f, 1.0f};

    // Covers the whole parent.
    static RectTransform Stretch();
    // A fixed-size widget anchored (and pivoted) at one point of its parent, e.g. {1, 1} top right.
    static RectTransform At(glm::vec2 anchor, glm::vec2 position, glm::vec2 size);
};

// Maps a widget's own coordinates (its pivot at 0, reference units) to screen pixels.
struct LayoutFrame {
    Rect local;
    glm::vec2 origin{0.0f, 0.0f};  // screen point of the pivot
    glm::vec2 scale{1.0f, 1.0f};   // pixels per local unit

    glm::vec2 ToScreen(glm::vec2 p) const { return origin + p * scale; }
    Rect ScreenRect() const;
};

// The canvas: the whole screen, scaled from the reference size by blending the width and height
// ratios geometrically (match 0: follow the width, 1: follow the height).
LayoutFrame CanvasFrame(glm::vec2 screenSize, glm::vec2 referenceSize, float matchWidthOrHeight);
LayoutFrame ChildFrame(const LayoutFrame& parent, const RectTransform& rect);
// The anchoredPosition that puts `rect`'s pivot on a screen point; unchanged if the parent is
// scaled to nothing.
glm::vec2 AnchoredPositionFor(const LayoutFrame& parent, const RectTransform& rect, glm::vec2 screenPoint);

}  // namespace hw
