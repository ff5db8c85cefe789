/*
 * Answers questions about a widget by following the parent links up to the root: whether it is
 * shown, how opaque it is, whether rays and input get through. Canvas groups met on the way are
 * recognised by their kind tag and cast without a runtime check, so a widget with that tag must
 * really be a CanvasGroup. Nothing is cached, so a change on an ancestor counts from the next
 * call.
 */
#include "platform/ui/Widget.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/CanvasGroup.h"

namespace hw {

namespace {

float ClampedAlpha(float a) {
    // NaN is tested first because std::clamp would return it unchanged, and one NaN factor would
    // spoil the whole product.
    return std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, 1.0f);
}

}  // namespace

const char* ToString(WidgetKind kind) {
    switch (kind) {
        case WidgetKind::Rect:
            return "Rect";
        case WidgetKind::Text:
            return "Text";
        case WidgetKind::Image:
            return "Image";
        case WidgetKind::Button:
            return "Button";
        case WidgetKind::Toggle:
            return "Toggle";
        case WidgetKind::Slider:
            return "Slider";
        case WidgetKind::InputField:
            return "InputField";
        case WidgetKind::Dropdown:
            return "Dropdown";
        case WidgetKind::CanvasGroup:
            return "CanvasGroup";
    }
    return "?";
}

Widget::Widget(WidgetKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
Widget::~Widget() = default;

bool Widget::activeInHierarchy() const {
    for (const Widget* w = this; w; w = w->parent_)
        if (!w->active_) return false;
    return true;
}

Widget* Widget::FindChild(std::string_view name) const {
    // Looks at direct children only; of two with the same name, the earlier wins.
    for (auto& child : children_)
        if (child->name_ == name) return child.get();
    return nullptr;
}

void Widget::SetAsLastSibling() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
    // Later siblings move down one place in order: [A, B, C] with A becomes [B, C, A].
    std::rotate(it, it + 1, siblings.end());
}

float Widget::EffectiveAlpha() const {
    float alpha = 1.0f;
    for (const Widget* w = this; w; w = w->parent_)
        if (w->kind_ == WidgetKind::CanvasGroup)
            alpha *= ClampedAlpha(static_cast<const CanvasGroup*>(w)->alpha);
    return alpha;
}

bool Widget::BlocksRaycastsInHierarchy() const {
    for (const Widget* w = this; w; w = w->parent_)
        if (w->kind_ == WidgetKind::CanvasGroup && !static_cast<const CanvasGroup*>(w)->blocksRaycasts)
            return false;
    return true;
}

bool Widget::GroupsAllowInteraction() const {
    for (const Widget* w = this; w; w = w->parent_)
        if (w->kind_ == WidgetKind::CanvasGroup && !static_cast<const CanvasGroup*>(w)->interactable)
            return false;
    return true;
}

}  // namespace hw
