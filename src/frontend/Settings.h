#pragma once
// The touch HUD layout editor of phone builds. Every on-screen button and the movement joystick
// can be selected, dragged with a finger, made larger or smaller, reset and saved; the layout is
// one text under "HUDLayout2" (TouchLayout.h). At match start the stored layout is laid onto the
// match HUD's touch elements and the touch kit's markers are moved onto them, so the controls
// that feed the character sit where the player put them.
//
// Sections: [scene links] [editor controls] [match start] [engine hooks]
#include <functional>
#include <string>
#include <vector>

#include "frontend/TouchLayout.h"
#include "platform/engine/Component.h"

namespace hw {

class Store;
class TouchControls;
class UiModel;
class Widget;

class Settings : public Behaviour {
public:
    using Function = std::function<void()>;

    // Element names in stored order; the match HUD's copies end in "Game".
    static constexpr const char* kElementNames[] = {"JoystickMove", "Shoot",  "Shoot2", "Tackle",
                                                    "Dribble",      "Skill1", "Skill2", "Sprint"};
    static constexpr std::size_t kElementCount = std::size(kElementNames);

    // ---------------------------------------------------------------------------[scene links]
    Widget* SelectionUI = nullptr;
    std::vector<Widget*> UIGame;       // the match HUD's elements, same order as UI
    std::vector<Widget*> UI;           // the editor's elements; their order is the stored order
    std::vector<Widget*> UIReference;  // the default layout, same order, for reset
    Widget* JoystickMove = nullptr;
    Widget* Shoot = nullptr;
    Widget* Shoot2 = nullptr;
    Widget* Tackle = nullptr;
    Widget* Dribble = nullptr;
    Widget* Skill1 = nullptr;
    Widget* Skill2 = nullptr;
    Widget* Sprint = nullptr;
    Widget* JoystickMoveGame = nullptr;
    Widget* ShootGame = nullptr;
    Widget* TackleGame = nullptr;
    Widget* DribbleGame = nullptr;
    Widget* Skill1Game = nullptr;
    Widget* Skill2Game = nullptr;
    Widget* Shoot2Game = nullptr;
    Widget* SprintGame = nullptr;
    Widget* currentObject = nullptr;
    std::string HUDLayoutString;
    TouchControls* touchControlsRig = nullptr;  // found at Start when not set
    std::vector<std::string> r;                 // the markers the last marker pass moved
    Widget* changeHudScreen = nullptr;
    bool isDragging = false;
    bool pressedReset = false;
    // The left mouse button drags like a finger when no finger is down (trying the editor in a
    // desktop window).
    bool mouseDrags = false;

    // -----------------------------------------------------------------------[editor controls]
    void PressedJoystick() { currentObject = JoystickMove; }
    void PressedTackle() { currentObject = Tackle; }
    void PressedShoot() { currentObject = Shoot; }
    void PressedDribble() { currentObject = Dribble; }
    void PressedSkill1() { currentObject = Skill1; }
    void PressedSkill2() { currentObject = Skill2; }
    void PressedSprint() { currentObject = Sprint; }
    void PressButton(Widget* g);
    void ButtonUpScale();
    void ButtonDownScale();
    void ResetHud();
    void SaveHUD();
    void UpdateHUD();
    void LoadHUD(const std::vector<Widget*>& elements);

    // ---------------------------------------------------------------------------[match start]
    // A session has started: lay the stored layout onto the match HUD and the touch markers.
    void StartGame();
    void CallHUDINI();
    void InvokeNextFrame(Function function, std::string what = "function");
    // A member, not a free function: clang 14 cannot assemble a free coroutine under both sanitizers.
    Routine AfterOneFrame(Function function);

    // --------------------------------------------------------------------------[engine hooks]
    void Start() override;
    void Update() override;

private:
    std::vector<TouchPlacement> Placements(const std::vector<Widget*>& elements) const;
    void Drag();
    bool HitsSelection(Vec2 uiPoint);
    Vec2 ScreenSize() const;
    UiModel& ui() const;
    Store& store() const;

    bool editorOpened_ = false;
};

// Builds the editor screen (hidden, opened from the options screen on phone builds) and the match
// HUD's touch elements under `gameUI`, and links them to `settings`.
void BuildTouchLayoutEditor(World& world, Settings& settings, Widget* gameUI, bool phone);

}  // namespace hw
