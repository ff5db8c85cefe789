#pragma once
// Draws a client's UiModel over the rendered scene with Dear ImGui, and decides which of the
// pointer and keyboard belong to the menus and which to the game's controls.
//
// The window loop, per frame:
//
//     window.SetEventHook([&](const void* e) {               // once
//         const auto& event = *static_cast<const SDL_Event*>(e);
//         if (!ui.ProcessEvent(event)) sdlInput.HandleEvent(event);
//     });
//     window.PumpEvents();
//     world.Frame(dt);
//     renderer.Draw(list, window.DrawableSize());
//     ui.Draw(world.ui(), screenSize, dt);   // screenSize: the size the game lays its UI out in
//     window.Swap();
//
// What it draws, in tree order (children over parents, later siblings over earlier), skipping
// hidden subtrees and multiplying canvas-group alpha in:
// - Panel: its colour, if any. Image: its colour; sprite "circle", "ring" or "rounded" picks a
//   built-in shape (anything else is a plain rectangle); fillAmount fills from the left.
// - Text: rich-text runs in their colours and sizes (bold drawn heavier, italic slanted), word
//   wrapped to the rect's width and aligned in it, sized with the canvas scale.
// - Button: a rounded face in its colour that darkens when hovered and pressed; a click goes
//   through UiModel::Click, so listeners fire exactly as in tests.
// - Toggle: drawn by its parts as UiModel::CreateToggle builds them: the Image "Background" shows
//   hover and press, the Image "Checkmark" shows only while on (a tick when it has no sprite); a
//   toggle with no image draws its own box. A click goes through UiModel::Click.
// - Slider: a track, a fill and a handle; pressing and dragging sets the value through the model.
// - InputField: text editing within its characterLimit, each change through SetText; onEndEdit
//   when editing stops (Enter, a click elsewhere, the field hidden; Escape first puts back the
//   text it had when editing began). Dropdown: a combo box listing its options.
// Controls that do not take input now are drawn faded and ignore the pointer.
//
// Input routing: only controls take the pointer. Labels and pictures let clicks through to the
// game (the crosshair never swallows a shot); a press that lands on a control, a drag that began
// on one and every click while a drop-down list is open stay with the UI; key presses stay with
// it while a field is being edited. Releases always reach the game, so nothing it holds sticks.
// While the cursor is captured for looking (relative mouse mode) the UI takes no pointer at all.
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "platform/ui/RectTransform.h"

union SDL_Event;

namespace hw {
class UiModel;
}

namespace hw::render {

class Window;

// A rectangle in ImGui's display space: display units from the top-left corner, y down.
struct DisplayRect {
    glm::vec2 min{0.0f, 0.0f};
    glm::vec2 max{0.0f, 0.0f};

    bool operator==(const DisplayRect&) const = default;
};

// The one place the UI models' screen space (pixels of `screenSize` from the bottom-left, y up)
// meets ImGui's display (`displaySize` units from the top-left, y down). A size with a zero or
// negative side maps one to one.
DisplayRect ToImGuiRect(const Rect& screenRect, glm::vec2 screenSize, glm::vec2 displaySize);
glm::vec2 ToImGuiPoint(glm::vec2 screenPoint, glm::vec2 screenSize, glm::vec2 displaySize);
glm::vec2 ToScreenPoint(glm::vec2 displayPoint, glm::vec2 screenSize, glm::vec2 displaySize);

class UiRenderer {
public:
    // Needs the window's OpenGL context (made current here). Null with the reason on failure.
    static std::unique_ptr<UiRenderer> Create(Window& window, std::string* error);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // One raw event from the window's hook. True when the UI took it and the game's controls
    // must not see it.
    bool ProcessEvent(const SDL_Event& event);

    // Draws the model into the current back buffer (after Renderer::Draw, before the swap) and
    // runs what the player did since the last frame through the model. `screenSize` is the
    // size the model's layout uses; `deltaSeconds` drives double clicks, key repeat and the
    // caret (non-positive or non-finite counts as 1/60 s).
    void Draw(UiModel& model, glm::vec2 screenSize, float deltaSeconds = 1.0f / 60.0f);

    // The pointer, where it is now, belongs to the UI: over a control that takes input, dragging
    // one, or a drop-down list is open. Answers from the last drawn frame's layout.
    bool WantsPointer() const;
    // A text field is being edited: keys and typed text belong to the UI.
    bool WantsKeyboard() const;

    struct Impl;

private:
    explicit UiRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace hw::render
