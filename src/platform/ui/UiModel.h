#pragma once
// The retained widget tree of one client: game code builds and writes it, the window build draws
// it, tests read it. The root is a canvas named "Canvas" covering the screen; layout is in
// reference units (1280 x 720 by default), screen points in pixels from the bottom-left.
// Drawing order is tree order: a widget over its parent, a later sibling over an earlier one.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Widget.h"

namespace hw {

class UiModel {
public:
    UiModel();
    UiModel(const UiModel&) = delete;
    UiModel& operator=(const UiModel&) = delete;

    Widget& root() { return *root_; }

    // Adds a widget as the last child of `parent` (the root when null).
    template <class T>
    T& Create(std::string name, Widget* parent = nullptr);
    // A button with a centred Text child named "Text".
    Button& CreateButton(std::string name, Widget* parent, std::string label);
    // A toggle with an Image "Background" holding an Image "Checkmark", and a Text "Label".
    Toggle& CreateToggle(std::string name, Widget* parent, std::string label);
    // Removes the widget and its subtree now; pointers into it are dead. The root stays.
    void Destroy(Widget& widget);

    // First widget of that name in tree order, hidden ones included; with T, the first that is
    // also a T.
    Widget* Find(std::string_view name);
    template <class T>
    T* Find(std::string_view name);
    std::vector<Widget*> FindAll(std::string_view name);

    glm::vec2 referenceResolution{1280.0f, 720.0f};
    float matchWidthOrHeight = 0.5f;

    LayoutFrame Frame(const Widget& widget, glm::vec2 screenSize) const;
    Rect ScreenRect(const Widget& widget, glm::vec2 screenSize) const;
    // Screen point of the widget's pivot.
    glm::vec2 ScreenPosition(const Widget& widget, glm::vec2 screenSize) const;
    // Moves the widget so its pivot sits on the screen point (a dragged HUD button).
    void SetScreenPosition(Widget& widget, glm::vec2 screenPoint, glm::vec2 screenSize);

    // Every widget under the point that takes rays, the one drawn on top first. Hidden widgets,
    // widgets without raycastTarget and subtrees of canvas groups that let rays through are
    // skipped.
    std::vector<Widget*> Raycast(glm::vec2 screenPoint, glm::vec2 screenSize);

    // A player's click: runs onClick (or flips the toggle) when the control takes input now.
    bool Click(Button& button);
    bool Click(Toggle& toggle);
    // A click at a screen point: the nearest control at or above the topmost hit takes it, if it
    // takes input now; a button or toggle acts, a slider, field or drop-down is just returned
    // for the caller to focus. Null when nothing took the click.
    Selectable* ClickAt(glm::vec2 screenPoint, glm::vec2 screenSize);

private:
    Widget& Adopt(Widget* parent, std::unique_ptr<Widget> widget);

    std::unique_ptr<Widget> root_;
};

template <class T>
T& UiModel::Create(std::string name, Widget* parent) {
    static_assert(std::is_base_of_v<Widget, T>, "UiModel::Create makes widgets");
    return static_cast<T&>(Adopt(parent, std::make_unique<T>(std::move(name))));
}

template <class T>
T* UiModel::Find(std::string_view name) {
    for (Widget* w : FindAll(name))
        if (T* t = w->As<T>()) return t;
    return nullptr;
}

}  // namespace hw
