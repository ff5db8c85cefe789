// UiRenderer: the widget models drawn with Dear ImGui 1.86 (old input API) over the scene.
//
// [SECTION] Coordinates     model screen space <-> ImGui display space
// [SECTION] Layout          the model flattened into draw order, with rects and group state
// [SECTION] Hit testing     which control the pointer is over, as UiModel::ClickAt decides
// [SECTION] Input           SDL events into latched state, fed to ImGui once per frame
// [SECTION] Look            palette, ImGui style, the built-in font at several sizes
// [SECTION] Shapes          colours, tints, sprite shapes, the tick
// [SECTION] Text            rich-text runs wrapped into lines and aligned in a rect
// [SECTION] Frame pass      one widget at a time: drawing and the controls' interaction
// [SECTION] Public API
//
// ImGui's own hover test would let the first item submitted win, but the models want the one
// drawn last; and its WantCaptureMouse is always true over a full-screen canvas. So the models'
// hit test picks the one control under the pointer, only that control (or the one being
// dragged or edited) becomes a live ImGui item, and everything else is drawn straight into the
// canvas's draw list. What the player did is queued during the pass and run through the model
// after it, so listeners may rebuild the tree freely.
#include "platform/render/UiRenderer.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <backends/imgui_impl_opengl3.h>
#include <glm/common.hpp>

#include "platform/render/Window.h"
#include "platform/ui/Ui.h"

namespace hw::render {

// [SECTION] Coordinates ------------------------------------------------------------------------

namespace {

bool Usable(glm::vec2 screenSize, glm::vec2 displaySize) {
    return screenSize.x > 0.0f && screenSize.y > 0.0f && displaySize.x > 0.0f && displaySize.y > 0.0f;
}

glm::vec2 DisplayPerScreen(glm::vec2 screenSize, glm::vec2 displaySize) {
    return Usable(screenSize, displaySize) ? displaySize / screenSize : glm::vec2(1.0f);
}

// Without a usable screen size the display's own height is the flip line.
float FlipHeight(glm::vec2 screenSize, glm::vec2 displaySize) {
    return Usable(screenSize, displaySize) ? screenSize.y : std::max(displaySize.y, 0.0f);
}

}  // namespace

glm::vec2 ToImGuiPoint(glm::vec2 screenPoint, glm::vec2 screenSize, glm::vec2 displaySize) {
    const glm::vec2 k = DisplayPerScreen(screenSize, displaySize);
    return {screenPoint.x * k.x, (FlipHeight(screenSize, displaySize) - screenPoint.y) * k.y};
}

glm::vec2 ToScreenPoint(glm::vec2 displayPoint, glm::vec2 screenSize, glm::vec2 displaySize) {
    const glm::vec2 k = DisplayPerScreen(screenSize, displaySize);
    return {displayPoint.x / k.x, FlipHeight(screenSize, displaySize) - displayPoint.y / k.y};
}

DisplayRect ToImGuiRect(const Rect& screenRect, glm::vec2 screenSize, glm::vec2 displaySize) {
    // The model's top edge (max.y) becomes ImGui's top (min.y).
    const glm::vec2 a = ToImGuiPoint({screenRect.min.x, screenRect.max.y}, screenSize, displaySize);
    const glm::vec2 b = ToImGuiPoint({screenRect.max.x, screenRect.min.y}, screenSize, displaySize);
    return {glm::min(a, b), glm::max(a, b)};
}

namespace {

// [SECTION] Layout -----------------------------------------------------------------------------

struct LaidOut {
    Widget* widget = nullptr;
    Rect screen;        // model screen space, for hit tests
    DisplayRect box;    // ImGui display space, for drawing
    float unit = 1.0f;  // display units per reference unit here: font sizes and strokes scale by it
    float alpha = 1.0f;
    bool blocksRays = true;
};

bool Finite(const DisplayRect& r) {
    return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) &&
           std::isfinite(r.max.y);
}

float Clamp01(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

struct Mapping {
    glm::vec2 screenSize;
    glm::vec2 displaySize;
};

void LayOut(Widget& w, const LayoutFrame& frame, float alpha, bool blocks, const Mapping& m,
            std::vector<LaidOut>& out) {
    if (!w.activeSelf()) return;
    if (auto* group = w.As<CanvasGroup>()) {
        alpha *= Clamp01(group->alpha);
        blocks = blocks && group->blocksRaycasts;
    }
    LaidOut item;
    item.widget = &w;
    item.screen = frame.ScreenRect();
    item.box = ToImGuiRect(item.screen, m.screenSize, m.displaySize);
    item.unit = std::abs(frame.scale.y) * DisplayPerScreen(m.screenSize, m.displaySize).y;
    if (!std::isfinite(item.unit)) item.unit = 0.0f;
    item.alpha = alpha;
    item.blocksRays = blocks;
    out.push_back(item);
    for (auto& child : w.children()) LayOut(*child, ChildFrame(frame, child->rect), alpha, blocks, m, out);
}

// Every shown widget in draw order.
std::vector<LaidOut> LayOut(UiModel& model, const Mapping& m) {
    std::vector<LaidOut> items;
    const LayoutFrame canvas = CanvasFrame(m.screenSize, model.referenceResolution, model.matchWidthOrHeight);
    LayOut(model.root(), canvas, 1.0f, true, m, items);
    return items;
}

// [SECTION] Hit testing ------------------------------------------------------------------------

// The nearest control at or above a widget, if it takes input now.
Selectable* ControlOf(Widget* w) {
    for (; w; w = w->parent())
        if (auto* control = w->As<Selectable>()) return control->IsInteractable() ? control : nullptr;
    return nullptr;
}

bool TakesRays(const LaidOut& item) {
    return item.blocksRays && item.widget->raycastTarget;
}

// The control a click at the screen point goes to: the topmost widget that takes rays decides.
Selectable* ControlAt(const std::vector<LaidOut>& items, glm::vec2 screenPoint) {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (TakesRays(*it) && it->screen.Contains(screenPoint)) return ControlOf(it->widget);
    return nullptr;
}

// What stays of a frame's layout for routing events until the next frame (no widget pointers).
struct HitBox {
    Rect screen;
    bool control = false;
};

std::vector<HitBox> HitBoxes(const std::vector<LaidOut>& items) {
    std::vector<HitBox> boxes;
    for (const LaidOut& item : items)
        if (TakesRays(item)) boxes.push_back({item.screen, ControlOf(item.widget) != nullptr});
    return boxes;
}

bool OverControl(const std::vector<HitBox>& boxes, glm::vec2 screenPoint) {
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        if (it->screen.Contains(screenPoint)) return it->control;
    return false;
}

// [SECTION] Input ------------------------------------------------------------------------------

constexpr int kMouseButtons = 3;
constexpr std::size_t kKeys = 512;  // ImGui's KeysDown, indexed by SDL scancode

// A press and release that both fall between two frames must still reach ImGui as a press:
// "pressed" keeps the button down for the next frame.
struct Latches {
    std::array<bool, kMouseButtons> mouseHeld{}, mousePressed{};
    std::bitset<kKeys> keyHeld, keyPressed;

    void ReleaseAll() {
        mouseHeld.fill(false);
        keyHeld.reset();
    }
};

int MouseIndex(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

void MapKeys(ImGuiIO& io) {
    io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
    io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
    io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
    io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
    io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
    io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
    io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
    io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
    io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
    io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
    io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
    io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
    io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
}

bool RelativeMouse() {
    return SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetRelativeMouseMode();
}

// [SECTION] Look -------------------------------------------------------------------------------

const ImVec4 kAccent{0.96f, 0.55f, 0.16f, 1.0f};  // basketball orange: slider fill, selection
const ImVec4 kFieldFace{0.95f, 0.95f, 0.97f, 0.96f};
const ImVec4 kFieldFaceHover{1.0f, 1.0f, 1.0f, 1.0f};
const ImVec4 kFieldText{0.11f, 0.11f, 0.13f, 1.0f};
const ImVec4 kPlaceholder{0.46f, 0.47f, 0.52f, 1.0f};
const ImVec4 kArrowFace{0.82f, 0.83f, 0.86f, 1.0f};
const ImVec4 kListFace{0.07f, 0.08f, 0.11f, 0.94f};
const ImVec4 kListText{0.95f, 0.95f, 0.97f, 1.0f};
const ImVec4 kTrack{0.0f, 0.0f, 0.0f, 0.45f};
constexpr float kDisabledAlpha = 0.5f;
constexpr float kListPadding = 6.0f;  // display units around and between a drop-down's options

void ApplyStyle(ImGuiStyle& s) {
    s.WindowPadding = {kListPadding, kListPadding};  // drop-down lists; the canvas has none
    s.WindowBorderSize = 0.0f;
    s.PopupRounding = 6.0f;
    s.PopupBorderSize = 0.0f;
    s.FrameBorderSize = 0.0f;
    s.ItemSpacing = {kListPadding, kListPadding};
    s.ScrollbarSize = 10.0f;
    s.ScrollbarRounding = 5.0f;
    ImVec4* c = s.Colors;
    c[ImGuiCol_PopupBg] = kListFace;
    c[ImGuiCol_FrameBg] = kFieldFace;
    c[ImGuiCol_FrameBgHovered] = kFieldFaceHover;
    c[ImGuiCol_FrameBgActive] = kFieldFaceHover;
    c[ImGuiCol_Button] = kArrowFace;
    c[ImGuiCol_ButtonHovered] = kArrowFace;
    c[ImGuiCol_ButtonActive] = kArrowFace;
    c[ImGuiCol_Header] = ImVec4(kAccent.x, kAccent.y, kAccent.z, 0.55f);
    c[ImGuiCol_HeaderHovered] = ImVec4(kAccent.x, kAccent.y, kAccent.z, 0.8f);
    c[ImGuiCol_HeaderActive] = kAccent;
    c[ImGuiCol_TextSelectedBg] = ImVec4(kAccent.x, kAccent.y, kAccent.z, 0.4f);
    c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
}

// The built-in font rasterised at several sizes; text picks the nearest one at or above its
// size and scales it down, so big titles stay sharp.
constexpr float kFontSizes[] = {13.0f, 16.0f, 20.0f, 26.0f, 32.0f, 39.0f, 52.0f, 78.0f};
constexpr float kMaxTextPixels = 400.0f;

struct Fonts {
    std::vector<ImFont*> faces;  // by size, ascending

    ImFont* For(float pixels) const {
        for (ImFont* f : faces)
            if (f->FontSize >= pixels * 0.95f) return f;
        return faces.back();
    }
};

Fonts BuildFonts(ImFontAtlas& atlas) {
    Fonts fonts;
    for (float size : kFontSizes) {
        ImFontConfig cfg;
        cfg.SizePixels = size;
        cfg.OversampleH = cfg.OversampleV = 1;
        cfg.PixelSnapH = true;
        fonts.faces.push_back(atlas.AddFontDefault(&cfg));
    }
    return fonts;
}

// [SECTION] Shapes -----------------------------------------------------------------------------

ImU32 ToU32(const Color& c, float alpha) {
    return ImGui::ColorConvertFloat4ToU32(
        ImVec4(Clamp01(c.x), Clamp01(c.y), Clamp01(c.z), Clamp01(c.w) * alpha));
}

ImU32 ToU32(const ImVec4& c, float alpha) {
    return ToU32(Color(c.x, c.y, c.z, c.w), alpha);
}

ImVec2 V(glm::vec2 p) {
    return {p.x, p.y};
}

float Luma(const Color& c) {
    return 0.299f * c.x + 0.587f * c.y + 0.114f * c.z;
}

enum class ControlState { Normal, Hovered, Pressed, Disabled };

// A control's face in its state: hover darkens a light face and lightens a dark one.
Color Tint(const Color& c, ControlState state) {
    const float luma = Luma(c);
    switch (state) {
        case ControlState::Hovered:
            return luma > 0.7f ? Color(glm::vec3(c) * 0.86f, c.w)
                               : Color(glm::mix(glm::vec3(c), glm::vec3(1.0f), 0.2f), c.w);
        case ControlState::Pressed:
            return Color(glm::vec3(c) * 0.72f, c.w);
        case ControlState::Disabled:
            return Color(glm::vec3(c) * 0.8f, c.w * kDisabledAlpha);
        case ControlState::Normal:
            break;
    }
    return c;
}

enum class Shape { Rect, Rounded, Circle, Ring, Lock };

Shape ShapeOf(std::string_view sprite, Shape fallback) {
    auto is = [&](std::string_view name) {
        return sprite.size() == name.size() &&
               std::equal(sprite.begin(), sprite.end(), name.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    if (is("circle")) return Shape::Circle;
    if (is("ring")) return Shape::Ring;
    if (is("rounded")) return Shape::Rounded;
    if (is("lock")) return Shape::Lock;
    return sprite.empty() ? fallback : Shape::Rect;
}

float Rounding(const DisplayRect& r, float unit) {
    const glm::vec2 size = r.max - r.min;
    return std::min(std::min(size.x, size.y) * 0.3f, 10.0f * unit);
}

// The padlock of a locked choice: a dark tile with a gold lock, both tinted by the colour.
void FillLock(ImDrawList& dl, const DisplayRect& r, ImU32 col, float unit) {
    const ImVec4 tint = ImGui::ColorConvertU32ToFloat4(col);
    auto tinted = [&tint](float red, float green, float blue) {
        return ImGui::ColorConvertFloat4ToU32(ImVec4(red * tint.x, green * tint.y, blue * tint.z, tint.w));
    };
    const glm::vec2 size = r.max - r.min;
    auto at = [&](float x, float y) { return V(r.min + size * glm::vec2(x, y)); };
    dl.AddRectFilled(V(r.min), V(r.max), tinted(0.1f, 0.12f, 0.18f), Rounding(r, unit));
    const ImU32 gold = tinted(1.0f, 0.8f, 0.25f);
    const float thickness = std::max(std::min(size.x, size.y) * 0.1f, 1.5f);
    dl.PathArcTo(at(0.5f, 0.45f), std::min(size.x, size.y) * 0.2f, IM_PI, 2.0f * IM_PI);
    dl.PathStroke(gold, ImDrawFlags_None, thickness);
    dl.AddRectFilled(at(0.22f, 0.43f), at(0.78f, 0.85f), gold, std::min(size.x, size.y) * 0.06f);
    dl.AddCircleFilled(at(0.5f, 0.6f), std::min(size.x, size.y) * 0.07f, tinted(0.1f, 0.12f, 0.18f));
}

void FillShape(ImDrawList& dl, const DisplayRect& r, Shape shape, ImU32 col, float unit) {
    const glm::vec2 size = r.max - r.min;
    const glm::vec2 centre = (r.min + r.max) * 0.5f;
    const float radius = std::min(size.x, size.y) * 0.5f;
    switch (shape) {
        case Shape::Rect:
            dl.AddRectFilled(V(r.min), V(r.max), col);
            break;
        case Shape::Rounded:
            dl.AddRectFilled(V(r.min), V(r.max), col, Rounding(r, unit));
            break;
        case Shape::Circle:
            dl.AddCircleFilled(V(centre), radius, col);
            break;
        case Shape::Lock:
            FillLock(dl, r, col, unit);
            break;
        case Shape::Ring: {
            const float thickness = std::max(radius * 0.3f, 1.5f);
            dl.AddCircle(V(centre), radius - thickness * 0.5f, col, 0, thickness);
            break;
        }
    }
}

// A fill amount below 1 shows the left part of the shape.
void FillShapePart(ImDrawList& dl, const DisplayRect& r, Shape shape, ImU32 col, float unit, float amount) {
    if (amount <= 0.0f) return;
    if (amount >= 1.0f) return FillShape(dl, r, shape, col, unit);
    dl.PushClipRect(V(r.min), ImVec2(r.min.x + (r.max.x - r.min.x) * amount, r.max.y), true);
    FillShape(dl, r, shape, col, unit);
    dl.PopClipRect();
}

// A check mark in the rect.
void DrawTick(ImDrawList& dl, const DisplayRect& r, ImU32 col) {
    const glm::vec2 size = r.max - r.min;
    const float thickness = std::max(std::min(size.x, size.y) * 0.16f, 1.5f);
    const ImVec2 points[] = {V(r.min + size * glm::vec2(0.2f, 0.52f)),
                             V(r.min + size * glm::vec2(0.42f, 0.74f)),
                             V(r.min + size * glm::vec2(0.8f, 0.28f))};
    dl.AddPolyline(points, 3, col, ImDrawFlags_None, thickness);
}

// A slider with an image of its own is a gauge: that image is its fill, shown up to the value.
const hw::Image* BarFill(const Slider& slider) {
    for (const auto& child : slider.children())
        if (const auto* image = child->As<hw::Image>()) return image;
    return nullptr;
}

// The tick's colour, or dark or white where it would vanish on the box behind it (a white tick
// on the default white box).
Color TickColour(const Color& tick, const Color& box) {
    if (std::abs(Luma(tick) - Luma(box)) >= 0.35f) return tick;
    return Luma(box) > 0.5f ? Color(0.13f, 0.13f, 0.15f, tick.w) : Color(1.0f, 1.0f, 1.0f, tick.w);
}

// [SECTION] Text -------------------------------------------------------------------------------

constexpr float kItalicSlant = 0.2f;  // x shift per unit of height above the baseline

struct Piece {
    std::string_view text;
    const TextRun* run = nullptr;
    float size = 0.0f;
    float width = 0.0f;
    bool space = false;
};

struct Line {
    std::vector<Piece> pieces;
    float width = 0.0f;  // without trailing spaces
    float height = 0.0f;
};

// Breaks runs into lines at spaces and newlines to fit a width; a word wider than the width
// keeps a line of its own.
class TextLayout {
public:
    TextLayout(const Fonts& fonts, float baseSize, float unit, float maxWidth)
        : fonts_(fonts), baseSize_(baseSize), unit_(unit), maxWidth_(maxWidth) {}

    std::vector<Line> Lines(const std::vector<TextRun>& runs) {
        for (const TextRun& run : runs) AddRun(run);
        Finish();
        return std::move(lines_);
    }

private:
    void AddRun(const TextRun& run) {
        // A size tag is in the label's font units, like fontSize.
        const float size = run.size ? std::clamp(*run.size * unit_, 0.0f, kMaxTextPixels) : baseSize_;
        std::string_view rest = run.text;
        while (!rest.empty()) {
            if (rest.front() == '\n') {
                Finish();
                rest.remove_prefix(1);
                continue;
            }
            const bool space = rest.front() == ' ';
            std::size_t n = 0;
            while (n < rest.size() && rest[n] != '\n' && (rest[n] == ' ') == space) ++n;
            Add(Piece{rest.substr(0, n), &run, size, Measure(rest.substr(0, n), size), space});
            rest.remove_prefix(n);
        }
    }

    float Measure(std::string_view s, float size) const {
        if (size < 1.0f) return 0.0f;
        return fonts_.For(size)->CalcTextSizeA(size, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
    }

    void Add(const Piece& p) {
        // The spaces before a word that wraps stay at the end of the line above, uncounted.
        if (!p.space && hasWord_ && extent_ + p.width > maxWidth_ + 0.5f) Finish();
        current_.pieces.push_back(p);
        extent_ += p.width;
        hasWord_ = hasWord_ || !p.space;
    }

    void Finish() {
        Line& line = current_;
        std::size_t end = line.pieces.size();
        while (end > 0 && line.pieces[end - 1].space) --end;
        for (std::size_t i = 0; i < end; ++i) line.width += line.pieces[i].width;
        line.height = line.pieces.empty() ? baseSize_ : 0.0f;
        for (const Piece& p : line.pieces) line.height = std::max(line.height, p.size);
        lines_.push_back(std::move(line));
        current_ = Line{};
        extent_ = 0.0f;
        hasWord_ = false;
    }

    const Fonts& fonts_;
    float baseSize_;
    float unit_;
    float maxWidth_;
    Line current_;
    float extent_ = 0.0f;
    bool hasWord_ = false;
    std::vector<Line> lines_;
};

float AlignX(TextAnchor a, const DisplayRect& r, float width) {
    switch (a) {
        case TextAnchor::UpperCenter:
        case TextAnchor::MiddleCenter:
        case TextAnchor::LowerCenter:
            return (r.min.x + r.max.x - width) * 0.5f;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight:
            return r.max.x - width;
        default:
            return r.min.x;
    }
}

float AlignY(TextAnchor a, const DisplayRect& r, float height) {
    switch (a) {
        case TextAnchor::MiddleLeft:
        case TextAnchor::MiddleCenter:
        case TextAnchor::MiddleRight:
            return (r.min.y + r.max.y - height) * 0.5f;
        case TextAnchor::LowerLeft:
        case TextAnchor::LowerCenter:
        case TextAnchor::LowerRight:
            return r.max.y - height;
        default:
            return r.min.y;
    }
}

// Shifts the glyphs just added to the draw list sideways in proportion to their height.
void Slant(ImDrawList& dl, int firstVertex, float baseline) {
    for (int i = firstVertex; i < dl.VtxBuffer.Size; ++i) {
        ImDrawVert& v = dl.VtxBuffer[i];
        v.pos.x += (baseline - v.pos.y) * kItalicSlant;
    }
}

void DrawPiece(ImDrawList& dl, const Fonts& fonts, const Piece& p, ImVec2 at, float baseline, ImU32 col) {
    if (p.space || p.size < 1.0f) return;
    ImFont* font = fonts.For(p.size);
    const int first = dl.VtxBuffer.Size;
    const char* b = p.text.data();
    const char* e = b + p.text.size();
    dl.AddText(font, p.size, at, col, b, e);
    // Bold: the same glyphs again, a little to the right.
    if (p.run->bold)
        dl.AddText(font, p.size, ImVec2(at.x + std::max(1.0f, std::round(p.size / 16.0f)), at.y), col, b, e);
    if (p.run->italic) Slant(dl, first, baseline);
}

// A caption of a button, toggle or field sits on a face of its own.
bool InsideControl(const Widget& w) {
    for (const Widget* p = w.parent(); p; p = p->parent())
        if (dynamic_cast<const Selectable*>(p)) return true;
    return false;
}

void DrawText(ImDrawList& dl, const Fonts& fonts, const Text& text, const DisplayRect& r, float unit,
              float alpha) {
    const float base = std::clamp(static_cast<float>(text.fontSize) * unit, 0.0f, kMaxTextPixels);
    if (base < 1.0f || alpha <= 0.0f) return;
    TextLayout layout(fonts, base, unit, std::max(r.max.x - r.min.x, 1.0f));
    const std::vector<TextRun> runs = text.Runs();
    const std::vector<Line> lines = layout.Lines(runs);
    float total = 0.0f;
    for (const Line& line : lines) total += line.height;
    float y = std::round(AlignY(text.alignment, r, total));
    // Light labels straight over the scene (the HUD over a bright floor) get a drop shadow.
    const float shadow =
        Luma(text.color) > 0.6f && !InsideControl(text) ? std::max(1.0f, std::round(base / 14.0f)) : 0.0f;
    for (const Line& line : lines) {
        float x = std::round(AlignX(text.alignment, r, line.width));
        const float baseline = y + line.height;
        for (const Piece& p : line.pieces) {
            const Color c = p.run->color.value_or(text.color);
            // Smaller runs sit on the line's bottom edge with the larger ones.
            const ImVec2 at(x, y + line.height - p.size);
            if (shadow > 0.0f)
                DrawPiece(dl, fonts, p, ImVec2(at.x + shadow, at.y + shadow), baseline + shadow,
                          ToU32(Color(0.0f, 0.0f, 0.0f, 0.6f * c.w), alpha));
            DrawPiece(dl, fonts, p, at, baseline, ToU32(c, alpha));
            x += p.width;
        }
        if (text.underline && line.width > 0.0f) {
            const float thick = std::max(1.0f, std::round(base / 14.0f));
            const float left = std::round(AlignX(text.alignment, r, line.width));
            dl.AddRectFilled(ImVec2(left, baseline + thick), ImVec2(left + line.width, baseline + 2.0f * thick),
                             ToU32(text.color, alpha));
        }
        y += line.height;
    }
}

// [SECTION] Frame pass -------------------------------------------------------------------------

// A change the player made, run through the model after the pass if its widget still exists.
struct Action {
    const Widget* target = nullptr;  // compared, never followed, until found in the tree
    WidgetKind kind = WidgetKind::Rect;
    std::function<void()> run;
};

// Widgets found by address must also be of the kind queued: a listener may have destroyed one
// and built another in its place.
const Widget* Find(const Widget& root, const Widget* w) {
    if (&root == w) return &root;
    for (auto& child : root.children())
        if (const Widget* found = Find(*child, w)) return found;
    return nullptr;
}

void RunActions(UiModel& model, std::vector<Action>& actions) {
    for (Action& action : actions) {
        const Widget* found = Find(model.root(), action.target);
        if (found && found->kind() == action.kind) action.run();
    }
}

// What the routing remembers of a frame.
struct Focus {
    const Widget* pressed = nullptr;  // a button, toggle or slider held down
    const InputField* editing = nullptr;
    const Dropdown* open = nullptr;
};

struct EditBuffer {
    std::string text;
    int limit = 0;
};

// Number of bytes of the first `limit` code points.
int Utf8PrefixBytes(const char* s, int length, int limit) {
    int count = 0;
    for (int i = 0; i < length; ++i) {
        const bool starts = (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
        if (starts && count++ == limit) return i;
    }
    return length;
}

int EditCallback(ImGuiInputTextCallbackData* data) {
    auto* buffer = static_cast<EditBuffer*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        buffer->text.resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = buffer->text.data();
    } else if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit && buffer->limit > 0) {
        const int keep = Utf8PrefixBytes(data->Buf, data->BufTextLen, buffer->limit);
        if (keep < data->BufTextLen) data->DeleteChars(keep, data->BufTextLen - keep);
    }
    return 0;
}

// Font, frame padding and rounding that make an ImGui frame fill a widget's rect exactly.
class FrameFit {
public:
    FrameFit(const Fonts& fonts, const DisplayRect& r, float unit) : rect_(r) {
        const float height = r.max.y - r.min.y;
        pixels_ = std::clamp(height * 0.6f, 6.0f, kMaxTextPixels);
        font_ = fonts.For(pixels_);
        padding_ = ImVec2(std::round(pixels_ * 0.4f), std::max((height - pixels_) * 0.5f, 0.0f));
        rounding_ = std::min(4.0f * std::max(unit, 0.5f), height * 0.5f);
    }
    ImFont* font() const { return font_; }
    float pixels() const { return pixels_; }
    float scale() const { return pixels_ / font_->FontSize; }
    float rounding() const { return rounding_; }
    ImVec2 textAt() const { return ImVec2(rect_.min.x + padding_.x, rect_.min.y + padding_.y); }

    // Pushes the font and style onto ImGui for the next item; Pop undoes it.
    void Push() const {
        ImGui::PushFont(font_);
        ImGui::SetWindowFontScale(scale());
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, padding_);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, rounding_);
        ImGui::SetCursorScreenPos(V(rect_.min));
        ImGui::SetNextItemWidth(std::max(rect_.max.x - rect_.min.x, 1.0f));
    }
    void Pop() const {
        ImGui::PopStyleVar(2);
        ImGui::SetWindowFontScale(1.0f);
        ImGui::PopFont();
    }

private:
    DisplayRect rect_;
    float pixels_ = 13.0f;
    ImFont* font_ = nullptr;
    ImVec2 padding_;
    float rounding_ = 0.0f;
};

class FramePass {
public:
    FramePass(UiModel& model, const Fonts& fonts, Selectable* hot, const Focus& before)
        : model_(model), fonts_(fonts), dl_(*ImGui::GetWindowDrawList()), hot_(hot), before_(before) {}

    void Draw(const LaidOut& item) {
        if (!Finite(item.box)) return;
        Widget& w = *item.widget;
        ImGui::PushID(&w);
        // By type, not kind: game code may derive widgets of its own.
        if (auto* panel = w.As<Panel>()) DrawPanel(*panel, item);
        if (auto* image = w.As<hw::Image>()) DrawImage(*image, item);
        if (auto* text = w.As<Text>()) DrawText(dl_, fonts_, *text, item.box, item.unit, item.alpha);
        if (auto* button = w.As<Button>()) DrawButton(*button, item);
        if (auto* toggle = w.As<Toggle>()) DrawToggle(*toggle, item);
        if (auto* slider = w.As<Slider>()) DrawSlider(*slider, item);
        if (auto* field = w.As<InputField>()) DrawField(*field, item);
        if (auto* dropdown = w.As<Dropdown>()) DrawDropdown(*dropdown, item);
        ImGui::PopID();
    }

    // A field that stopped being edited this frame (Enter, Escape, a click elsewhere, hidden).
    void EndEdits() {
        if (before_.editing && before_.editing != now_.editing) {
            auto* field = const_cast<InputField*>(before_.editing);
            Queue(field, WidgetKind::InputField, [field] { field->EndEdit(); });
        }
    }

    std::vector<Action>& actions() { return actions_; }
    const Focus& focus() const { return now_; }

private:
    void Queue(const Widget* target, WidgetKind kind, std::function<void()> run) {
        actions_.push_back({target, kind, std::move(run)});
    }

    static bool HasArea(const DisplayRect& r) {
        return r.max.x - r.min.x >= 1.0f && r.max.y - r.min.y >= 1.0f;
    }

    // The control is a live ImGui item this frame: under the pointer, or held from before.
    bool Live(const Selectable& control, const void* heldBefore) const {
        return control.IsInteractable() && (hot_ == &control || heldBefore == &control);
    }

    // An invisible ImGui button over the rect; reports the state and whether it was clicked.
    ControlState Press(const Selectable& control, const DisplayRect& r, bool* clicked) {
        *clicked = false;
        if (!control.IsInteractable()) return ControlState::Disabled;
        if (!HasArea(r) || !Live(control, before_.pressed)) return ControlState::Normal;
        ImGui::SetCursorScreenPos(V(r.min));
        *clicked = ImGui::InvisibleButton("##press", V(r.max - r.min));
        if (ImGui::IsItemActive()) {
            now_.pressed = &control;
            return ControlState::Pressed;
        }
        return ImGui::IsItemHovered() ? ControlState::Hovered : ControlState::Normal;
    }

    void DrawPanel(const Panel& panel, const LaidOut& item) {
        if (panel.color.w <= 0.0f || item.alpha <= 0.0f) return;
        dl_.AddRectFilled(V(item.box.min), V(item.box.max), ToU32(panel.color, item.alpha));
    }

    void DrawImage(hw::Image& image, const LaidOut& item) {
        if (item.alpha <= 0.0f) return;
        Widget* parent = image.parent();
        auto* toggle = parent ? parent->As<Toggle>() : nullptr;
        auto* box = parent && parent->parent() ? parent->parent()->As<Toggle>() : nullptr;
        if (image.name() == "Checkmark" && (toggle || box)) {
            const Toggle& owner = toggle ? *toggle : *box;
            if (!owner.isOn()) return;
            if (image.sprite.empty()) {
                auto* under = parent->As<hw::Image>();
                const Color c = under ? TickColour(image.color, under->color) : image.color;
                DrawTick(dl_, item.box,
                         ToU32(c, item.alpha * (owner.IsInteractable() ? 1.0f : kDisabledAlpha)));
                return;
            }
        }
        if (auto* slider = parent ? parent->As<Slider>() : nullptr; slider && BarFill(*slider) == &image) {
            FillShapePart(dl_, item.box, ShapeOf(image.sprite, Shape::Rounded),
                          ToU32(image.color, item.alpha), item.unit,
                          image.fillAmount() * slider->normalizedValue());
            return;
        }
        Color c = image.color;
        if (toggle && image.name() == "Background") c = Tint(c, toggleStates_[toggle]);
        FillShapePart(dl_, item.box, ShapeOf(image.sprite, Shape::Rect), ToU32(c, item.alpha), item.unit,
                      image.fillAmount());
    }

    void DrawButton(Button& button, const LaidOut& item) {
        bool clicked = false;
        const ControlState state = Press(button, item.box, &clicked);
        if (clicked) Queue(&button, button.kind(), [&model = model_, &button] { model.Click(button); });
        if (item.alpha <= 0.0f) return;
        const Shape shape = ShapeOf(button.sprite, Shape::Rounded);
        const DisplayRect& r = item.box;
        const float drop = std::max(2.0f * item.unit, 1.0f);
        const DisplayRect shadow{r.min + glm::vec2(0.0f, drop), r.max + glm::vec2(0.0f, drop)};
        const float shadowAlpha =
            item.alpha * button.color.w * (state == ControlState::Disabled ? 0.1f : 0.3f);
        FillShape(dl_, shadow, shape, ToU32(Color(0.0f, 0.0f, 0.0f, 1.0f), shadowAlpha), item.unit);
        FillShape(dl_, r, shape, ToU32(Tint(button.color, state), item.alpha), item.unit);
    }

    void DrawToggle(Toggle& toggle, const LaidOut& item) {
        bool clicked = false;
        const ControlState state = Press(toggle, item.box, &clicked);
        toggleStates_[&toggle] = state;
        if (clicked) Queue(&toggle, toggle.kind(), [&model = model_, &toggle] { model.Click(toggle); });
        if (item.alpha <= 0.0f || toggle.FindInChildren<hw::Image>()) return;
        // No parts to show the state: a box of the rect's height at its left.
        const float side = item.box.max.y - item.box.min.y;
        const DisplayRect box{item.box.min, item.box.min + glm::vec2(side)};
        FillShape(dl_, box, Shape::Rounded, ToU32(Tint(Color(1.0f), state), item.alpha), item.unit);
        if (toggle.isOn()) DrawTick(dl_, box, ToU32(kAccent, item.alpha));
    }

    void DrawSlider(Slider& slider, const LaidOut& item) {
        const DisplayRect& r = item.box;
        bool clicked = false;
        const ControlState state = Press(slider, r, &clicked);
        if (state == ControlState::Pressed) {
            const float t =
                Clamp01((ImGui::GetIO().MousePos.x - r.min.x) / std::max(r.max.x - r.min.x, 1.0f));
            Queue(&slider, slider.kind(), [&slider, t] { slider.SetNormalizedValue(t); });
        }
        if (item.alpha <= 0.0f) return;
        const float alpha = item.alpha * (state == ControlState::Disabled ? kDisabledAlpha : 1.0f);
        if (BarFill(slider)) return DrawBarTrack(r, item.unit, alpha);
        const float height = r.max.y - r.min.y;
        const float midY = (r.min.y + r.max.y) * 0.5f;
        const float half = std::max(height * 0.18f, 2.0f);
        const float handleR = std::max(height * 0.45f, 3.0f);
        const float x = r.min.x + (r.max.x - r.min.x) * slider.normalizedValue();
        dl_.AddRectFilled(ImVec2(r.min.x, midY - half), ImVec2(r.max.x, midY + half), ToU32(kTrack, alpha),
                          half);
        dl_.AddRectFilled(ImVec2(r.min.x, midY - half), ImVec2(x, midY + half), ToU32(kAccent, alpha), half);
        const Color knob = Tint(Color(1.0f), state == ControlState::Disabled ? ControlState::Normal : state);
        dl_.AddCircleFilled(ImVec2(x, midY + 1.0f), handleR, ToU32(Color(0.0f, 0.0f, 0.0f, 0.35f), alpha));
        dl_.AddCircleFilled(ImVec2(x, midY), handleR, ToU32(knob, alpha));
        if (state == ControlState::Pressed)
            dl_.AddCircle(ImVec2(x, midY), handleR, ToU32(kAccent, alpha), 0, 2.0f);
    }

    // A gauge (stamina, shot charge): the whole rect is the track, its image fills it.
    void DrawBarTrack(const DisplayRect& r, float unit, float alpha) {
        const float pad = std::max(1.5f * unit, 1.0f);
        const DisplayRect frame{r.min - glm::vec2(pad), r.max + glm::vec2(pad)};
        FillShape(dl_, frame, Shape::Rounded, ToU32(Color(0.0f, 0.0f, 0.0f, 0.55f), alpha), unit);
        FillShape(dl_, r, Shape::Rounded, ToU32(kTrack, alpha), unit);
    }

    void DrawFieldFace(const DisplayRect& r, const FrameFit& fit, float alpha) {
        dl_.AddRectFilled(V(r.min), V(r.max), ToU32(kFieldFace, alpha), fit.rounding());
    }

    void DrawField(InputField& field, const LaidOut& item) {
        const DisplayRect& r = item.box;
        if (!HasArea(r)) return;
        const FrameFit fit(fonts_, r, item.unit);
        if (Live(field, before_.editing)) return EditField(field, fit, item.alpha);
        if (item.alpha <= 0.0f) return;
        const float alpha = item.alpha * (field.IsInteractable() ? 1.0f : kDisabledAlpha);
        DrawFieldFace(r, fit, alpha);
        const bool empty = field.text().empty();
        const std::string& shown = empty ? field.placeholder : field.text();
        dl_.PushClipRect(V(r.min), V(r.max), true);
        dl_.AddText(fit.font(), fit.pixels(), fit.textAt(), ToU32(empty ? kPlaceholder : kFieldText, alpha),
                    shown.c_str());
        dl_.PopClipRect();
    }

    void EditField(InputField& field, const FrameFit& fit, float alpha) {
        EditBuffer buffer{field.text(), field.characterLimit()};
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, std::max(alpha, 0.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, kFieldText);
        ImGui::PushStyleColor(ImGuiCol_TextDisabled, kPlaceholder);
        fit.Push();
        const ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue |
                                          ImGuiInputTextFlags_CallbackResize |
                                          ImGuiInputTextFlags_CallbackEdit;
        ImGui::InputTextWithHint("##edit", field.placeholder.c_str(), buffer.text.data(),
                                 buffer.text.capacity() + 1, flags, EditCallback, &buffer);
        if (ImGui::IsItemActive()) now_.editing = &field;
        fit.Pop();
        ImGui::PopStyleColor(2);
        ImGui::PopStyleVar();
        buffer.text.resize(std::strlen(buffer.text.c_str()));
        if (buffer.text != field.text())
            Queue(&field, field.kind(), [&field, text = buffer.text] { field.SetText(text); });
    }

    void DrawDropdown(Dropdown& dropdown, const LaidOut& item) {
        const DisplayRect& r = item.box;
        if (!HasArea(r)) return;
        const FrameFit fit(fonts_, r, item.unit);
        if (Live(dropdown, before_.open)) return OpenDropdown(dropdown, fit, item.alpha);
        if (item.alpha <= 0.0f) return;
        const float alpha = item.alpha * (dropdown.IsInteractable() ? 1.0f : kDisabledAlpha);
        // Drawn as ImGui draws a combo box, so it looks the same when the pointer arrives.
        const float side = r.max.y - r.min.y;
        DrawFieldFace(r, fit, alpha);
        const ImVec2 arrowMin(std::max(r.max.x - side, r.min.x), r.min.y);
        dl_.AddRectFilled(arrowMin, V(r.max), ToU32(kArrowFace, alpha), fit.rounding(),
                          ImDrawFlags_RoundCornersRight);
        const ImVec2 c(arrowMin.x + side * 0.5f, r.min.y + side * 0.5f);
        const float a = fit.pixels() * 0.3f;
        dl_.AddTriangleFilled(ImVec2(c.x - a, c.y - a * 0.5f), ImVec2(c.x + a, c.y - a * 0.5f),
                              ImVec2(c.x, c.y + a * 0.6f), ToU32(kFieldText, alpha));
        const std::string caption = dropdown.captionText();
        dl_.PushClipRect(V(r.min), ImVec2(arrowMin.x, r.max.y), true);
        dl_.AddText(fit.font(), fit.pixels(), fit.textAt(), ToU32(kFieldText, alpha), caption.c_str());
        dl_.PopClipRect();
    }

    void OpenDropdown(Dropdown& dropdown, const FrameFit& fit, float alpha) {
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, std::max(alpha, 0.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, kFieldText);
        fit.Push();
        const std::string caption = dropdown.captionText();
        if (ImGui::BeginCombo("##list", caption.c_str())) {
            ListOptions(dropdown, fit);
            ImGui::EndCombo();
            // Choosing an option closes the list at once, not next frame.
            if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) now_.open = &dropdown;
        }
        fit.Pop();
        ImGui::PopStyleColor();
        ImGui::PopStyleVar();
    }

    void ListOptions(Dropdown& dropdown, const FrameFit& fit) {
        ImGui::SetWindowFontScale(fit.scale());
        ImGui::PushStyleColor(ImGuiCol_Text, kListText);
        const std::vector<std::string>& options = dropdown.options();
        for (int i = 0; i < static_cast<int>(options.size()); ++i) {
            const bool chosen = i == dropdown.value();
            ImGui::PushID(i);  // two options may read the same
            if (ImGui::Selectable(options[static_cast<std::size_t>(i)].c_str(), chosen))
                Queue(&dropdown, dropdown.kind(), [&dropdown, i] { dropdown.SetValue(i); });
            if (chosen) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::PopStyleColor();
    }

    UiModel& model_;
    const Fonts& fonts_;
    ImDrawList& dl_;
    Selectable* hot_;
    Focus before_;
    Focus now_;
    std::vector<Action> actions_;
    std::unordered_map<const Toggle*, ControlState> toggleStates_;
};

constexpr ImGuiWindowFlags kCanvasFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoBringToFrontOnFocus |
    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse;

}  // namespace

// [SECTION] Public API -------------------------------------------------------------------------

struct UiRenderer::Impl {
    explicit Impl(Window& w) : window(w) {}
    ~Impl() {
        if (!context) return;
        ImGui::SetCurrentContext(context);
        if (rendererReady) ImGui_ImplOpenGL3_Shutdown();
        ImGui::DestroyContext(context);
    }

    bool PointerAvailable() const { return pointerInside && !RelativeMouse(); }
    glm::vec2 PointerOnScreen() const { return ToScreenPoint(pointer, screenSize, displaySize); }
    bool PointerOverControl() const { return PointerAvailable() && OverControl(hitBoxes, PointerOnScreen()); }
    bool Dragging() const {
        return std::any_of(uiOwns.begin(), uiOwns.end(), [](bool b) { return b; }) ||
               focus.pressed != nullptr;
    }

    void FeedImGui(float dt);
    void AfterNewFrame();
    bool OnMouseButton(const SDL_MouseButtonEvent& e);
    bool OnKey(const SDL_KeyboardEvent& e);
    void OnWindow(const SDL_WindowEvent& e);

    Window& window;
    ImGuiContext* context = nullptr;
    bool rendererReady = false;
    Fonts fonts;
    std::string clipboard;

    Latches latches;
    glm::vec2 pointer{0.0f};  // ImGui display space
    bool pointerInside = false;
    glm::vec2 wheel{0.0f};
    int modifiers = KMOD_NONE;
    std::array<bool, kMouseButtons> uiOwns{};  // the UI took this button's press

    // From the last frame drawn.
    std::vector<HitBox> hitBoxes;
    glm::vec2 screenSize{1.0f};
    glm::vec2 displaySize{1.0f};
    Focus focus;
};

namespace {

const char* GetClipboard(void* user) {
    auto* impl = static_cast<UiRenderer::Impl*>(user);
    char* text = SDL_GetClipboardText();
    impl->clipboard = text ? text : "";
    SDL_free(text);
    return impl->clipboard.c_str();
}

void SetClipboard(void*, const char* text) {
    SDL_SetClipboardText(text);
}

float SafeDelta(float dt) {
    return std::isfinite(dt) && dt > 0.0f ? std::min(dt, 1.0f) : 1.0f / 60.0f;
}

}  // namespace

void UiRenderer::Impl::FeedImGui(float dt) {
    ImGuiIO& io = ImGui::GetIO();
    const glm::ivec2 size = window.Size();
    const glm::ivec2 pixels = window.DrawableSize();
    io.DisplaySize = ImVec2(static_cast<float>(std::max(size.x, 0)), static_cast<float>(std::max(size.y, 0)));
    if (size.x > 0 && size.y > 0)
        io.DisplayFramebufferScale = ImVec2(static_cast<float>(pixels.x) / static_cast<float>(size.x),
                                            static_cast<float>(pixels.y) / static_cast<float>(size.y));
    io.DeltaTime = SafeDelta(dt);
    io.MousePos = PointerAvailable() ? V(pointer) : ImVec2(-FLT_MAX, -FLT_MAX);
    for (int b = 0; b < kMouseButtons; ++b)
        io.MouseDown[b] = latches.mouseHeld[static_cast<std::size_t>(b)] ||
                          latches.mousePressed[static_cast<std::size_t>(b)];
    for (std::size_t k = 0; k < kKeys; ++k) io.KeysDown[k] = latches.keyHeld[k] || latches.keyPressed[k];
    io.KeyShift = (modifiers & KMOD_SHIFT) != 0;
    io.KeyCtrl = (modifiers & KMOD_CTRL) != 0;
    io.KeyAlt = (modifiers & KMOD_ALT) != 0;
    io.KeySuper = (modifiers & KMOD_GUI) != 0;
    io.MouseWheel = wheel.y;
    io.MouseWheelH = wheel.x;
}

void UiRenderer::Impl::AfterNewFrame() {
    latches.mousePressed.fill(false);
    latches.keyPressed.reset();
    wheel = glm::vec2(0.0f);
}

bool UiRenderer::Impl::OnMouseButton(const SDL_MouseButtonEvent& e) {
    const int b = MouseIndex(e.button);
    if (b < 0 || RelativeMouse()) return false;
    const auto i = static_cast<std::size_t>(b);
    pointer = glm::vec2(static_cast<float>(e.x), static_cast<float>(e.y));
    pointerInside = true;
    if (e.type == SDL_MOUSEBUTTONDOWN) {
        uiOwns[i] = PointerOverControl() || focus.open != nullptr || Dragging();
        latches.mouseHeld[i] = latches.mousePressed[i] = true;
        return uiOwns[i];
    }
    latches.mouseHeld[i] = false;
    uiOwns[i] = false;
    return false;
}

bool UiRenderer::Impl::OnKey(const SDL_KeyboardEvent& e) {
    modifiers = e.keysym.mod;
    const auto code = static_cast<std::size_t>(e.keysym.scancode);
    if (code >= kKeys) return false;
    if (e.type == SDL_KEYDOWN) {
        latches.keyHeld[code] = latches.keyPressed[code] = true;
        return focus.editing != nullptr;
    }
    latches.keyHeld[code] = false;
    return false;
}

void UiRenderer::Impl::OnWindow(const SDL_WindowEvent& e) {
    if (e.event == SDL_WINDOWEVENT_LEAVE) pointerInside = false;
    if (e.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        latches.ReleaseAll();
        uiOwns.fill(false);
        modifiers = KMOD_NONE;
    }
}

UiRenderer::UiRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
UiRenderer::~UiRenderer() = default;

std::unique_ptr<UiRenderer> UiRenderer::Create(Window& window, std::string* error) {
    auto impl = std::make_unique<Impl>(window);
    auto* sdlWindow = static_cast<SDL_Window*>(window.NativeWindow());
    if (!sdlWindow || SDL_GL_MakeCurrent(sdlWindow, static_cast<SDL_GLContext>(window.GlContext())) != 0) {
        if (error) *error = std::string("the window has no usable OpenGL context: ") + SDL_GetError();
        return nullptr;
    }
    IMGUI_CHECKVERSION();
    impl->context = ImGui::CreateContext();
    ImGui::SetCurrentContext(impl->context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    io.BackendPlatformName = "hoopwire";
    io.GetClipboardTextFn = GetClipboard;
    io.SetClipboardTextFn = SetClipboard;
    io.ClipboardUserData = impl.get();
    MapKeys(io);
    impl->fonts = BuildFonts(*io.Fonts);
    ApplyStyle(ImGui::GetStyle());
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        if (error) *error = "ImGui's OpenGL 3 renderer did not start";
        return nullptr;
    }
    impl->rendererReady = true;
    return std::unique_ptr<UiRenderer>(new UiRenderer(std::move(impl)));
}

bool UiRenderer::ProcessEvent(const SDL_Event& event) {
    Impl& s = *impl_;
    ImGui::SetCurrentContext(s.context);
    switch (event.type) {
        case SDL_MOUSEMOTION:
            if (RelativeMouse()) return false;
            s.pointer = glm::vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            s.pointerInside = true;
            return s.Dragging();
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return s.OnMouseButton(event.button);
        case SDL_MOUSEWHEEL:
            if (!WantsPointer()) return false;
            s.wheel += glm::vec2(static_cast<float>(event.wheel.x), static_cast<float>(event.wheel.y));
            return true;
        case SDL_FINGERDOWN: {
            // SDL also sends the touch as a mouse press; this keeps the touch rig from taking it too.
            const glm::vec2 at = glm::vec2(event.tfinger.x, event.tfinger.y) * s.displaySize;
            return !RelativeMouse() &&
                   OverControl(s.hitBoxes, ToScreenPoint(at, s.screenSize, s.displaySize));
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return s.OnKey(event.key);
        case SDL_TEXTINPUT: {
            if (!WantsKeyboard()) return false;
            const std::string text(event.text.text, strnlen(event.text.text, sizeof(event.text.text)));
            ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
            return true;
        }
        case SDL_WINDOWEVENT:
            s.OnWindow(event.window);
            return false;
        default:
            return false;
    }
}

void UiRenderer::Draw(UiModel& model, glm::vec2 screenSize, float deltaSeconds) {
    Impl& s = *impl_;
    ImGui::SetCurrentContext(s.context);
    s.FeedImGui(deltaSeconds);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    s.AfterNewFrame();

    s.screenSize = screenSize;
    s.displaySize = glm::vec2(ImGui::GetIO().DisplaySize.x, ImGui::GetIO().DisplaySize.y);
    const std::vector<LaidOut> items = LayOut(model, Mapping{screenSize, s.displaySize});
    s.hitBoxes = HitBoxes(items);
    Selectable* hot = s.PointerAvailable() ? ControlAt(items, s.PointerOnScreen()) : nullptr;

    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::Begin("##hoopwire-ui", nullptr, kCanvasFlags);
    ImGui::PopStyleVar();
    FramePass pass(model, s.fonts, hot, s.focus);
    for (const LaidOut& item : items) pass.Draw(item);
    pass.EndEdits();
    ImGui::End();
    // A list whose drop-down was hidden or removed must not stay open and hold the pointer.
    if (!pass.focus().open && !ImGui::GetCurrentContext()->OpenPopupStack.empty())
        ImGui::ClosePopupToLevel(0, false);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    s.focus = pass.focus();
    RunActions(model, pass.actions());
}

bool UiRenderer::WantsPointer() const {
    const Impl& s = *impl_;
    if (RelativeMouse()) return false;
    return s.Dragging() || s.focus.open != nullptr || s.PointerOverControl();
}

bool UiRenderer::WantsKeyboard() const {
    return impl_->focus.editing != nullptr;
}

}  // namespace hw::render
