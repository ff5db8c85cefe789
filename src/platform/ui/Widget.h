#pragma once
// A node of the UI model: a name, a shown flag, a layout rectangle and children it owns. Game
// code keeps plain pointers to widgets; they stay valid until the widget is destroyed through
// its UiModel.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/RectTransform.h"

namespace hw {

enum class WidgetKind { Rect, Text, Image, Button, Toggle, Slider, InputField, Dropdown, CanvasGroup };

const char* ToString(WidgetKind kind);

class Widget {
public:
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    WidgetKind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    void SetActive(bool active) { active_ = active; }
    bool activeSelf() const { return active_; }
    // Shown: this widget and every ancestor are active.
    bool activeInHierarchy() const;

    Widget* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Widget>>& children() const { return children_; }
    Widget* FindChild(std::string_view name) const;
    // This widget or its first descendant of type T, in tree order, hidden ones included.
    template <class T>
    T* FindInChildren();
    template <class T>
    T* As() {
        return dynamic_cast<T*>(this);
    }
    // Moves this widget in front of its siblings (drawn last, hit first).
    void SetAsLastSibling();

    // Product of the alphas of the canvas groups on this widget and above it.
    float EffectiveAlpha() const;
    // No canvas group on this widget or above it stops rays.
    bool BlocksRaycastsInHierarchy() const;
    // No canvas group on this widget or above it makes its controls inert.
    bool GroupsAllowInteraction() const;

    RectTransform rect;
    // Takes clicks and touches (a ray stops at it).
    bool raycastTarget = false;

protected:
    Widget(WidgetKind kind, std::string name);

private:
    friend class UiModel;

    WidgetKind kind_;
    std::string name_;
    bool active_ = true;
    Widget* parent_ = nullptr;
    std::vector<std::unique_ptr<Widget>> children_;
};

// A plain rectangle: groups and positions children; draws its colour when not transparent.
class Panel final : public Widget {
public:
    static constexpr WidgetKind kKind = WidgetKind::Rect;
    explicit Panel(std::string name) : Widget(kKind, std::move(name)) {}

    Color color{0.0f, 0.0f, 0.0f, 0.0f};
};

template <class T>
T* Widget::FindInChildren() {
    if (T* self = As<T>()) return self;
    for (auto& child : children_)
        if (T* found = child->FindInChildren<T>()) return found;
    return nullptr;
}

}  // namespace hw
