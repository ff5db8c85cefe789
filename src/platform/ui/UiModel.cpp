// Sections: [tree] building and finding, [layout] screen rectangles, [input] rays and clicks.
#include "platform/ui/UiModel.h"

#include <algorithm>
#include <functional>

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"

namespace hw {

namespace {

// Pre-order walk (parents before children, siblings in order): the order widgets are drawn in.
void Walk(Widget& w, const std::function<bool(Widget&)>& visit) {
    // Returning false skips this widget's subtree only; the caller's loop still goes on to its
    // siblings.
    if (!visit(w)) return;
    for (auto& child : w.children()) Walk(*child, visit);
}

}  // namespace

// --- [tree] ------------------------------------------------------------------------------------

UiModel::UiModel() : root_(std::make_unique<Panel>("Canvas")) {
    root_->rect = RectTransform::Stretch();
}

// Sets the parent link and the ownership together, as Frame climbs by the one and Walk descends by
// the other. Children are held by pointer, so references handed out earlier survive when siblings
// are added.
Widget& UiModel::Adopt(Widget* parent, std::unique_ptr<Widget> widget) {
    Widget& host = parent ? *parent : *root_;
    widget->parent_ = &host;
    host.children_.push_back(std::move(widget));
    return *host.children_.back();
}

Button& UiModel::CreateButton(std::string name, Widget* parent, std::string label) {
    Button& button = Create<Button>(std::move(name), parent);
    button.rect.sizeDelta = {160.0f, 30.0f};
    Text& caption = Create<Text>("Text", &button);
    caption.rect = RectTransform::Stretch();
    caption.text = std::move(label);
    caption.alignment = TextAnchor::MiddleCenter;
    return button;
}

Toggle& UiModel::CreateToggle(std::string name, Widget* parent, std::string label) {
    Toggle& toggle = Create<Toggle>(std::move(name), parent);
    toggle.rect.sizeDelta = {160.0f, 20.0f};
    Image& background = Create<Image>("Background", &toggle);
    background.rect = RectTransform::At({0.0f, 0.5f}, {0.0f, 0.0f}, {20.0f, 20.0f});
    Image& check = Create<Image>("Checkmark", &background);
    check.rect = RectTransform::Stretch();
    Text& caption = Create<Text>("Label", &toggle);
    caption.rect = RectTransform::Stretch();
    // Keeps the caption clear of the 20 unit box. In a 160 wide toggle the width is 160 - 24 = 136
    // and the centre moves from 80 to 92, so the caption spans 24 to 160.
    caption.rect.anchoredPosition = {12.0f, 0.0f};
    caption.rect.sizeDelta = {-24.0f, 0.0f};
    caption.text = std::move(label);
    caption.alignment = TextAnchor::MiddleLeft;
    return toggle;
}

void UiModel::Destroy(Widget& widget) {
    Widget* parent = widget.parent_;
    // A widget without a parent, such as the root, has no owning list to be erased from.
    if (!parent) return;
    std::erase_if(parent->children_, [&widget](auto& c) { return c.get() == &widget; });
}

Widget* UiModel::Find(std::string_view name) {
    Widget* found = nullptr;
    Walk(*root_, [&](Widget& w) {
        // The !found test is needed because Walk still visits siblings after a match; without it a
        // later widget of the same name would replace the first.
        if (!found && w.name() == name) found = &w;
        return !found;
    });
    return found;
}

std::vector<Widget*> UiModel::FindAll(std::string_view name) {
    std::vector<Widget*> found;
    Walk(*root_, [&](Widget& w) {
        if (w.name() == name) found.push_back(&w);
        return true;
    });
    return found;
}

// --- [layout] ----------------------------------------------------------------------------------

LayoutFrame UiModel::Frame(const Widget& widget, glm::vec2 screenSize) const {
    std::vector<const Widget*> chain;
    // Stops short of the root, since CanvasFrame already stands for it; the root's own rect plays
    // no part in layout.
    for (const Widget* w = &widget; w && w != root_.get(); w = w->parent()) chain.push_back(w);
    LayoutFrame frame = CanvasFrame(screenSize, referenceResolution, matchWidthOrHeight);
    // The chain was gathered from the widget upwards, but a frame can only be built from its
    // parent's, so it is applied in reverse.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) frame = ChildFrame(frame, (*it)->rect);
    return frame;
}

Rect UiModel::ScreenRect(const Widget& widget, glm::vec2 screenSize) const {
    return Frame(widget, screenSize).ScreenRect();
}

glm::vec2 UiModel::ScreenPosition(const Widget& widget, glm::vec2 screenSize) const {
    return Frame(widget, screenSize).origin;
}

void UiModel::SetScreenPosition(Widget& widget, glm::vec2 screenPoint, glm::vec2 screenSize) {
    if (!widget.parent()) return;
    // Only the parent's frame is needed: the offset is solved afresh from the screen point,
    // whatever the widget's present position. The screen size must be the one the point was
    // measured on.
    LayoutFrame parent = Frame(*widget.parent(), screenSize);
    widget.rect.anchoredPosition = AnchoredPositionFor(parent, widget.rect, screenPoint);
}

// --- [input] -----------------------------------------------------------------------------------

std::vector<Widget*> UiModel::Raycast(glm::vec2 screenPoint, glm::vec2 screenSize) {
    std::vector<Widget*> hits;
    // Frames are handed down with the recursion, so each is computed once instead of climbing to
    // the root for every widget. The std::function type lets the lambda call itself.
    std::function<void(Widget&, const LayoutFrame&)> visit = [&](Widget& w, const LayoutFrame& frame) {
        // Returning before the children are visited hides the whole subtree, and the group test
        // below does the same.
        if (!w.activeSelf()) return;
        if (auto* group = w.As<CanvasGroup>(); group && !group->blocksRaycasts) return;
        // A miss doesn't end the descent, because a child may reach outside its parent's
        // rectangle.
        if (w.raycastTarget && frame.ScreenRect().Contains(screenPoint)) hits.push_back(&w);
        for (auto& child : w.children()) visit(*child, ChildFrame(frame, child->rect));
    };
    visit(*root_, CanvasFrame(screenSize, referenceResolution, matchWidthOrHeight));
    // Widgets were collected in drawing order, so reversing puts the topmost first.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

bool UiModel::Click(Button& button) {
    if (!button.IsInteractable()) return false;
    button.onClick.Invoke();
    return true;
}

bool UiModel::Click(Toggle& toggle) {
    if (!toggle.IsInteractable()) return false;
    // The requested state always differs from the current one, so SetIsOn never takes its early
    // return here.
    toggle.SetIsOn(!toggle.isOn());
    return true;
}

Selectable* UiModel::ClickAt(glm::vec2 screenPoint, glm::vec2 screenSize) {
    std::vector<Widget*> hits = Raycast(screenPoint, screenSize);
    if (hits.empty()) return nullptr;
    Selectable* control = nullptr;
    // The topmost hit is often a caption or picture inside a control, so the search climbs from it
    // to the nearest Selectable. Only this first hit counts: a plain image lying over a button
    // takes the click away from it.
    for (Widget* w = hits.front(); w && !control; w = w->parent()) control = w->As<Selectable>();
    // A control that is switched off still absorbs the click; nothing beneath it is tried.
    if (!control || !control->IsInteractable()) return nullptr;
    if (auto* button = control->As<Button>()) Click(*button);
    if (auto* toggle = control->As<Toggle>()) Click(*toggle);
    return control;
}

}  // namespace hw
