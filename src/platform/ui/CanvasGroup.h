#pragma once
// Fades a whole subtree, switches its controls off, or lets clicks pass through it, without
// touching the widgets inside (a menu panel hidden or dimmed during a match).
#include "platform/ui/Widget.h"

namespace hw {

class CanvasGroup final : public Widget {
public:
    static constexpr WidgetKind kKind = WidgetKind::CanvasGroup;
    explicit CanvasGroup(std::string name) : Widget(kKind, std::move(name)) {}

    float alpha = 1.0f;          // multiplies into every widget below; clamped to 0..1 when used
    bool interactable = true;    // false: controls below ignore clicks and typing
    bool blocksRaycasts = true;  // false: rays pass through everything below
};

}  // namespace hw
