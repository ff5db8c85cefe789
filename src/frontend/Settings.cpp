/*
 * Lets the player rearrange the touch controls and carries the result into a match. While the
 * editor screen is active, Update loads the stored layout once and then runs Drag each frame; the
 * buttons scale, reset or save the elements. SaveHUD writes the layout text and a changed flag,
 * which StartGame reads before it places the match elements and moves the touch kit's markers onto
 * them. The editor, match and default lists share one index order, which is also the order of the
 * stored text. BuildTouchLayoutEditor creates the widgets and fills those lists, so it has to run
 * before the editor can open.
 */
#include "frontend/Settings.h"

#include <fmt/format.h>

#include <algorithm>

#include "common/PrefKeys.h"
#include "common/Show.h"
#include "platform/Services.h"
#include "platform/engine/Routine.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/ui/Ui.h"

// Sections: [layout] [editor controls] [dragging] [match start] [engine hooks] [the screen]

namespace hw {

namespace {

// The element, or one of its parts, is the widget a ray hit.
bool Within(const Widget* hit, const Widget* element) {
    // Climbs from the hit widget through its parents, so a hit on a child counts for the element
    // that holds it. A null hit gives false.
    for (const Widget* w = hit; w; w = w->parent())
        if (w == element) return true;
    return false;
}

}  // namespace

Store& Settings::store() const {
    return Services::Of(world()).store();
}

UiModel& Settings::ui() const {
    return Services::Of(world()).ui();
}

Vec2 Settings::ScreenSize() const {
    const Screen& s = world().screen();
    return Vec2(static_cast<float>(s.width), static_cast<float>(s.height));
}

// -----------------------------------------------------------------------------------[layout]
std::vector<TouchPlacement> Settings::Placements(const std::vector<Widget*>& elements) const {
    // A null widget still takes a slot, filled with a default placement, so later entries keep
    // their index in the stored order. Only the x scale is read, as elements are scaled evenly.
    std::vector<TouchPlacement> out;
    for (const Widget* w : elements)
        out.push_back(w ? TouchPlacement{w->rect.anchoredPosition, w->rect.localScale.x} : TouchPlacement{});
    return out;
}

void Settings::UpdateHUD() {
    // With nothing stored yet, the editor elements' present places become the stored layout, so
    // the load below has a text to read.
    if (store().GetString(keys::HUDLayout2).empty()) store().SetString(keys::HUDLayout2, FormatTouchLayout(Placements(UI)));
    LoadHUD(UI);
}

// Lays the stored text onto `elements`, matched by index. It serves both the editor's list and the
// match HUD's, and a null entry is skipped without shifting the others.
void Settings::LoadHUD(const std::vector<Widget*>& elements) {
    HUDLayoutString = store().GetString(keys::HUDLayout2);
    // The defaults an incomplete or refused text leaves in place are the scene's own.
    const TouchLayoutRead read = ReadTouchLayout(HUDLayoutString, Placements(UIReference));
    if (read.error) log().Warning("stored touch layout refused (" + *read.error + "); using the default layout");
    for (std::size_t j = 0; j < elements.size() && j < read.layout.size(); ++j) {
        if (!elements[j]) continue;
        elements[j]->rect.anchoredPosition = read.layout[j].position;
        const float s = read.layout[j].scale;
        elements[j]->rect.localScale = Vec3(s, s, 0.0f);
    }
}

// --------------------------------------------------------------------------[editor controls]
void Settings::PressButton(Widget* g) {
    // Everything else becomes hittable again and the new selection stops taking rays, so at most
    // one element of the list is switched off. A null `g` just clears the selection.
    for (Widget* w : UI)
        if (w) w->raycastTarget = true;
    currentObject = g;
    if (g) g->raycastTarget = false;
}

void Settings::ButtonUpScale() {
    if (!currentObject) return;
    // Both axes move by the same step, for instance 1.0 to 1.1, because the saved layout keeps one
    // scale per element.
    currentObject->rect.localScale.x += 0.1f;
    currentObject->rect.localScale.y += 0.1f;
}

void Settings::ButtonDownScale() {
    if (!currentObject) return;
    currentObject->rect.localScale.x -= 0.1f;
    currentObject->rect.localScale.y -= 0.1f;
}

// Copies the default places onto the editor's elements without touching the store; the reset lasts
// only once SaveHUD runs.
void Settings::ResetHud() {
    for (std::size_t i = 0; i < UI.size() && i < UIReference.size(); ++i) {
        if (!UI[i] || !UIReference[i]) continue;
        UI[i]->rect.anchoredPosition = UIReference[i]->rect.anchoredPosition;
        UI[i]->rect.localScale = UIReference[i]->rect.localScale;
    }
    pressedReset = true;
}

void Settings::SaveHUD() {
    currentObject = nullptr;
    HUDLayoutString = FormatTouchLayout(Placements(UI));
    // A save after a reset stores 0, which makes StartGame leave the match HUD as it was built.
    // Any other save stores 1. The reset mark is used up here, so the next save counts as a change
    // again.
    if (pressedReset) {
        pressedReset = false;
        store().SetInt(keys::ChangedHUD, 0);
    } else {
        store().SetInt(keys::ChangedHUD, 1);
    }
    log().Info("CHANGEDLAYOUT");
    store().SetString(keys::HUDLayout2, HUDLayoutString);
}

// ---------------------------------------------------------------------------------[dragging]
bool Settings::HitsSelection(Vec2 uiPoint) {
    // The selection's own image stops taking clicks once selected; the drag still finds it.
    const bool took = currentObject->raycastTarget;
    currentObject->raycastTarget = true;
    const std::vector<Widget*> hits = ui().Raycast(uiPoint, ScreenSize());
    currentObject->raycastTarget = took;
    // Any hit counts, not only the topmost: a pop-up's full-screen layer above the editor (the
    // coins earned) must not stop the drag.
    return std::any_of(hits.begin(), hits.end(), [this](const Widget* w) { return Within(w, currentObject); });
}

void Settings::Drag() {
    // Runs before the touch check, so the frame sits on the selection even when no finger is down.
    // During a drag it follows one frame behind, since the element moves at the end.
    if (currentObject && SelectionUI)
        ui().SetScreenPosition(*SelectionUI, ui().ScreenPosition(*currentObject, ScreenSize()), ScreenSize());
    const Controls& controls = Controls::Install(world());
    std::optional<Touch> touch;
    if (controls.touchCount() > 0) {
        touch = controls.GetTouch(0);
    } else if (mouseDrags && (controls.GetKey(Key::Mouse0) || controls.GetKeyUp(Key::Mouse0))) {
        Touch t;
        t.position = controls.mousePosition();
        t.phase = controls.GetKeyDown(Key::Mouse0) ? TouchPhase::Began
                  : controls.GetKeyUp(Key::Mouse0) ? TouchPhase::Ended
                                                   : TouchPhase::Moved;
        touch = t;
    }
    if (!touch) return;
    // Touches count from the top-left, the UI from the bottom-left.
    const Vec2 pointer(touch->position.x, ScreenSize().y - touch->position.y);
    switch (touch->phase) {
        case TouchPhase::Began:
            if (!currentObject) {
                // A finger on an element selects it, as its button does.
                for (Widget* hit : ui().Raycast(pointer, ScreenSize()))
                    for (Widget* w : UI)
                        if (w && Within(hit, w) && !currentObject) PressButton(w);
            }
            // A drag starts only if the press lands on the selection. A press elsewhere leaves the
            // flag false, and the moves that follow return early.
            isDragging = currentObject && HitsSelection(pointer);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (!isDragging) return;
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            isDragging = false;
            return;
    }
    // A position at practically (0, 0) moves nothing. Otherwise the element is set to the pointer
    // itself, with no offset kept from where it was grabbed.
    if (isDragging && currentObject && glm::dot(touch->position, touch->position) >= 1e-10f)
        ui().SetScreenPosition(*currentObject, pointer, ScreenSize());
}

// ------------------------------------------------------------------------------[match start]
void Settings::StartGame() {
    // An absent flag reads as 0, so a player who never saved a layout keeps the built-in places.
    if (store().GetInt(keys::ChangedHUD, 0) == 0) return;
    log().Info("Notdefault");
    LoadHUD(UIGame);
    // Has to follow LoadHUD, which gives Shoot2 its own stored place; this overrides it with
    // Shoot's place and scale.
    if (Shoot2Game && ShootGame) {
        Shoot2Game->rect.anchoredPosition = ShootGame->rect.anchoredPosition;
        Shoot2Game->rect.localScale = ShootGame->rect.localScale;
    }
    // The marker pass runs on the next frame and again after 0.2 and 0.5 seconds. Each pass reads
    // the widgets afresh and looks for the touch rig if it is still missing, so repeating it does
    // no harm.
    InvokeNextFrame([this] { CallHUDINI(); }, "CallHUDINI");
    Invoke(&Settings::CallHUDINI, 0.2f);
    Invoke(&Settings::CallHUDINI, 0.5f);
}

// Moves each touch kit marker onto the match element whose part name occurs in the marker's name.
// Without a rig it leaves `r` empty and does nothing more.
void Settings::CallHUDINI() {
    if (!touchControlsRig) touchControlsRig = Controls::Install(world()).GetSource<TouchControls>();
    r.clear();
    if (!touchControlsRig) return;
    const Vec2 screen = ScreenSize();
    // Order matters, because the last matching entry wins. A name containing "Shoot2" also
    // contains "Shoot", so Shoot2 must come after Shoot or its marker would follow the wrong
    // element.
    const std::pair<const char*, Widget*> targets[] = {
        {"Shoot", ShootGame},   {"Tackle", TackleGame}, {"Skill1", Skill1Game},
        {"Skill2", Skill2Game}, {"Sprint", SprintGame}, {"Dribble", DribbleGame},
        {"JoystickMove", JoystickMoveGame}, {"Shoot2", Shoot2Game}};
    for (const TouchControl& c : touchControlsRig->controls()) {
        r.push_back(c.name);
        Widget* to = nullptr;
        for (const auto& [part, target] : targets)
            if (c.name.find(part) != std::string::npos && target) to = target;
        if (!to) continue;
        if (to == Skill1Game && Skill1)
            log().Info(fmt::format("Skill1 at {}, {}", Skill1->rect.anchoredPosition.x, Skill1->rect.anchoredPosition.y));
        const Vec2 at = ui().ScreenPosition(*to, screen);
        // Markers count y from the top and the UI from the bottom: on a screen 720 high, a widget
        // at y 100 puts its marker at 620.
        touchControlsRig->SetMarkerPosition(c.name, Vec2(at.x, screen.y - at.y));
        touchControlsRig->SetMarkerScale(c.name, to->rect.localScale.x);
    }
}

// The function is taken by value so that it lives in the coroutine's own frame; a reference could
// dangle by the time the next frame resumes it.
Routine Settings::AfterOneFrame(Function function) {
    co_await NextFrame{};
    function();
}

void Settings::InvokeNextFrame(Function function, std::string what) {
    // An empty function is caught before any coroutine starts, and a start that returns 0 ends in
    // the same log line.
    if (!function || StartCoroutine(AfterOneFrame(std::move(function))) == 0)
        log().Info("Trying to invoke " + what + " but it doesnt seem to exist");
}

// -----------------------------------------------------------------------------[engine hooks]
void Settings::Start() {
    if (!touchControlsRig) touchControlsRig = Controls::Install(world()).GetSource<TouchControls>();
}

void Settings::Update() {
    if (!changeHudScreen || !changeHudScreen->activeInHierarchy()) return;
    // The stored layout is loaded only the first time the screen is seen open. Later openings keep
    // what the elements hold, unsaved edits included.
    if (!editorOpened_) {
        editorOpened_ = true;
        UpdateHUD();
    }
    Drag();
}

// -------------------------------------------------------------------------------[the screen]
namespace {

// One control's default look. The table below must follow the order of kElementNames, since both
// are read with the same index.
struct ElementLook {
    Vec2 anchor;  // the touch kit's default place, a fraction of the screen from the top-left
    float radius;
    const char* label;
};

// Where the touch kit puts each control by default, so an unedited HUD matches the kit.
constexpr ElementLook kLooks[Settings::kElementCount] = {
    {{0.14f, 0.72f}, 110.0f, "MOVE"}, {{0.88f, 0.70f}, 70.0f, "SHOOT"},  {{0.88f, 0.70f}, 70.0f, "SHOOT"},
    {{0.94f, 0.48f}, 55.0f, "TACKLE"}, {{0.77f, 0.82f}, 55.0f, "DRIBBLE"}, {{0.80f, 0.55f}, 50.0f, "SKILL 1"},
    {{0.70f, 0.66f}, 50.0f, "SKILL 2"}, {{0.67f, 0.88f}, 50.0f, "SPRINT"}};

Image& Element(UiModel& ui, Widget* parent, const std::string& name, const ElementLook& look, float alpha) {
    Image& image = ui.Create<Image>(name, parent);
    // Turns a fraction from the top-left into an offset from the centre of a 1280 by 720 area, y
    // upwards. MOVE at (0.14, 0.72) lands at (-460.8, -158.4).
    const Vec2 centre((look.anchor.x - 0.5f) * 1280.0f, (0.5f - look.anchor.y) * 720.0f);
    image.rect = RectTransform::At({0.5f, 0.5f}, centre, {2.0f * look.radius, 2.0f * look.radius});
    image.sprite = "circle";
    image.color = Color(1.0f, 1.0f, 1.0f, alpha);
    Text& t = ui.Create<Text>("Label", &image);
    t.rect = RectTransform::Stretch();
    t.text = look.label;
    t.fontSize = 14;
    t.alignment = TextAnchor::MiddleCenter;
    t.color = Color(0.05f, 0.07f, 0.12f, 1.0f);
    // Rays pass through the label, so hits land on the image behind it.
    t.raycastTarget = false;
    return image;
}

Button& EditorButton(UiModel& ui, Widget* parent, std::string name, std::string label, Vec2 at,
                     std::function<void()> action) {
    Button& b = ui.CreateButton(std::move(name), parent, std::move(label));
    b.rect = RectTransform::At({0.5f, 0.5f}, at, {120, 40});
    b.color = Color(0.2f, 0.25f, 0.33f, 1.0f);
    if (Text* t = b.Label()) t->color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    b.onClick.AddListener(std::move(action));
    return b;
}

}  // namespace

// Can be called again: earlier screens are found by name and destroyed first. `settings` must
// outlive the new buttons, whose actions hold a pointer to it.
void BuildTouchLayoutEditor(World& world, Settings& settings, Widget* gameUI, bool phone) {
    UiModel& ui = Services::Of(world).ui();
    if (Widget* old = ui.Find("ChangeHudScreen")) ui.Destroy(*old);
    if (Widget* old = ui.Find("TouchGameHUD")) ui.Destroy(*old);
    // These lists may still point at the widgets just destroyed, and the loop below appends, so
    // they have to start empty.
    settings.UI.clear();
    settings.UIGame.clear();
    settings.UIReference.clear();

    // The match HUD's copies: seen on phone builds only, under the match HUD.
    Panel& game = ui.Create<Panel>("TouchGameHUD", gameUI);
    game.rect = RectTransform::Stretch();
    game.SetActive(phone);
    Panel& screen = ui.Create<Panel>("ChangeHudScreen");
    screen.rect = RectTransform::Stretch();
    screen.color = Color(0.05f, 0.07f, 0.12f, 0.85f);
    screen.SetActive(false);
    settings.changeHudScreen = &screen;
    Panel& reference = ui.Create<Panel>("TouchReference", &screen);
    reference.rect = RectTransform::Stretch();
    // Never shown by this code; its elements only hold the default places and scales that ResetHud
    // and LoadHUD read.
    reference.SetActive(false);
    Text& title = ui.Create<Text>("Title", &screen);
    title.rect = RectTransform::At({0.5f, 1.0f}, {0, -110}, {800, 40});  // under the row of buttons
    title.text = "TOUCH LAYOUT: drag a control, then make it larger or smaller";
    title.fontSize = 20;
    title.alignment = TextAnchor::MiddleCenter;
    title.raycastTarget = false;
    // Each round adds one element to all three lists, which is what keeps their indices in step.
    for (std::size_t i = 0; i < Settings::kElementCount; ++i) {
        const std::string name = Settings::kElementNames[i];
        Image& hud = Element(ui, &game, name + "Game", kLooks[i], 0.18f);
        hud.raycastTarget = false;  // the touch kit reads the fingers itself
        Image& ref = Element(ui, &reference, name + "Default", kLooks[i], 0.0f);
        ref.raycastTarget = false;
        settings.UIGame.push_back(&hud);
        settings.UIReference.push_back(&ref);
        // Shoot2 rides on Shoot in the match; the editor shows one shoot button.
        Image& edit = Element(ui, &screen, name, kLooks[i], name == "Shoot2" ? 0.0f : 0.6f);
        if (name == "Shoot2") {
            // Shoot2 keeps its slot so the stored order holds, but it is transparent and takes no
            // rays, leaving the visible Shoot to be picked at the same spot.
            edit.raycastTarget = false;
            if (Widget* label = edit.FindChild("Label")) label->SetActive(false);  // it would stay behind a moved SHOOT
        }
        settings.UI.push_back(&edit);
    }
    // Addresses of the named members, in kElementNames order, so the loop below can link each to
    // its element by index. A new element needs an entry in both arrays.
    Widget** editors[] = {&settings.JoystickMove, &settings.Shoot,  &settings.Shoot2, &settings.Tackle,
                          &settings.Dribble,      &settings.Skill1, &settings.Skill2, &settings.Sprint};
    Widget** games[] = {&settings.JoystickMoveGame, &settings.ShootGame,  &settings.Shoot2Game,
                        &settings.TackleGame,       &settings.DribbleGame, &settings.Skill1Game,
                        &settings.Skill2Game,       &settings.SprintGame};
    for (std::size_t i = 0; i < Settings::kElementCount; ++i) {
        *editors[i] = settings.UI[i];
        *games[i] = settings.UIGame[i];
    }
    Image& frame = ui.Create<Image>("SelectionUI", &screen);
    frame.rect = RectTransform::At({0.5f, 0.5f}, {0, 0}, {160, 160});
    frame.sprite = "ring";
    frame.color = Color(1.0f, 0.55f, 0.1f, 0.9f);
    // The frame lies over the selected element, so it must not take the rays meant for it.
    frame.raycastTarget = false;
    settings.SelectionUI = &frame;

    Settings* s = &settings;
    EditorButton(ui, &screen, "LargerButton", "LARGER", {-260, 300}, [s] { s->ButtonUpScale(); });
    EditorButton(ui, &screen, "SmallerButton", "SMALLER", {-130, 300}, [s] { s->ButtonDownScale(); });
    EditorButton(ui, &screen, "ResetButton", "RESET", {0, 300}, [s] { s->ResetHud(); });
    EditorButton(ui, &screen, "SaveButton", "SAVE", {130, 300}, [s] { s->SaveHUD(); });
    // Closing only hides the screen and saves nothing; Update then stops dragging because the
    // screen is inactive.
    EditorButton(ui, &screen, "CloseButton", "CLOSE", {260, 300}, [&screen] { screen.SetActive(false); });
}

}  // namespace hw
