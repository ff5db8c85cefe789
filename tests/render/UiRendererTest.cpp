// The UI models drawn with ImGui in a hidden window (Xvfb or SDL's offscreen driver), read back as
// pixels, and driven with hand-built SDL events; skipped with a message when no window opens.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/Render.h"
#include "platform/ui/Ui.h"
#include "render/HiddenWindow.h"

namespace hw::render {
namespace {

// --- coordinates (no window) -------------------------------------------------------------------

TEST(UiCoordinates, ModelRectsFlipIntoImGuiDisplaySpace) {
    // Each row is a model rect, whose y counts up from the bottom, with the rect expected in
    // ImGui's space, whose y counts down from the top. The flip swaps the two y edges: on a 360
    // high display, y 20 to 70 becomes 360 - 70 = 290 to 360 - 20 = 340.
    struct Case {
        const char* what;
        Rect rect;
        glm::vec2 screen, display;
        DisplayRect expected;
    };
    // In the half-size row each coordinate is halved before the flip: y 100 to 200 becomes 50 to
    // 100, then 260 to 310. A zero screen size must fall back to a scale of one instead of
    // dividing by zero.
    const Case cases[] = {
        {"same size: y flips", {{10, 20}, {110, 70}}, {640, 360}, {640, 360}, {{10, 290}, {110, 340}}},
        {"whole screen", {{0, 0}, {640, 360}}, {640, 360}, {640, 360}, {{0, 0}, {640, 360}}},
        {"screen in pixels, display in half as many units",
         {{100, 100}, {300, 200}},
         {1280, 720},
         {640, 360},
         {{50, 260}, {150, 310}}},
        {"no screen size: one to one", {{10, 20}, {110, 70}}, {0, 0}, {640, 360}, {{10, 290}, {110, 340}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToImGuiRect(c.rect, c.screen, c.display), c.expected) << c.what;
        // The round trip is compared exactly, so these rows use numbers that halve and double
        // without rounding in a float.
        const glm::vec2 corner = ToImGuiPoint(c.rect.min, c.screen, c.display);
        EXPECT_EQ(ToScreenPoint(corner, c.screen, c.display), c.rect.min) << c.what << ": the round trip";
    }
}

// --- drawing and input in a window -------------------------------------------------------------

constexpr glm::ivec2 kSize{640, 360};
constexpr glm::vec2 kScreen{640.0f, 360.0f};  // the hidden window's size: pixels = display units

// The point is in window coordinates with y down, as SDL reports it, and any fraction is cut off,
// so an event can land up to a pixel short of the point asked for.
SDL_Event Motion(glm::vec2 at) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<Sint32>(at.x);
    e.motion.y = static_cast<Sint32>(at.y);
    return e;
}

// The event carries its own position, but the tests send a Motion first so that the pointer is
// already there when the button changes.
SDL_Event Mouse(bool down, glm::vec2 at) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<Sint32>(at.x);
    e.button.y = static_cast<Sint32>(at.y);
    return e;
}

// Only the scancode is filled in. The key symbol stays zero, so code that reads keysym.sym would
// see no key here.
SDL_Event Key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    return e;
}

// The zeroed event supplies the terminator, which strncpy leaves out when the text fills the space
// it is given. Longer text is cut to the buffer size less one.
SDL_Event Typed(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
    return e;
}

// Screen and display are the same size here, so this only flips y. The result can be held directly
// against image pixels, whose row 0 is the top.
DisplayRect BoxOf(const UiModel& model, const Widget& w) {
    return ToImGuiRect(model.ScreenRect(w, kScreen), kScreen, kScreen);
}

glm::vec2 CentreOf(const UiModel& model, const Widget& w) {
    const DisplayRect r = BoxOf(model, w);
    return (r.min + r.max) * 0.5f;
}

// A dark backdrop holding a canvas group with a red "Ping 80" label (right-aligned in a wide
// rect) and a score with a green run, a button and a slider.
struct Hud {
    // The model must stay the first member: the references below are initialised by calling it, in
    // the order of declaration, and the parents must exist before their children.
    UiModel model;
    Panel& backdrop = model.Create<Panel>("Backdrop");
    CanvasGroup& group = model.Create<CanvasGroup>("Group", &backdrop);
    Text& ping = model.Create<Text>("Ping", &group);
    Text& score = model.Create<Text>("Score", &group);
    Button& button = model.CreateButton("Play", &backdrop, "Play");
    Slider& slider = model.Create<Slider>("Volume", &backdrop);

    Hud() {
        // Model units are two to a pixel in this window, so a rect 400 wide covers 200 px and a
        // font size of 40 gives 20 px text. Keep the widgets apart when changing these numbers,
        // since the tests count colours per rect.
        backdrop.rect = RectTransform::Stretch();
        backdrop.color = {0.08f, 0.09f, 0.12f, 0.7f};
        group.rect = RectTransform::Stretch();
        ping.rect = RectTransform::At({0, 1}, {20, -20}, {400, 60});
        ping.text = "Ping 80";
        ping.color = {1, 0, 0, 1};
        ping.fontSize = 40;
        ping.alignment = TextAnchor::UpperRight;
        score.rect = RectTransform::At({1, 1}, {-20, -20}, {400, 60});
        score.text = "<color=#00FF00>12</color> - 9";
        score.color = {1, 1, 1, 1};
        score.fontSize = 40;
        button.rect = RectTransform::At({0.5f, 0.5f}, {0, 0}, {300, 80});
        button.Label()->fontSize = 32;
        slider.rect = RectTransform::At({0.5f, 0}, {0, 100}, {600, 40});
        slider.SetValueWithoutNotify(0.5f);
    }

    DisplayRect Box(const Widget& w) const { return BoxOf(model, w); }
    glm::vec2 Centre(const Widget& w) const { return CentreOf(model, w); }
};

// Strongly one channel: the slider's orange (green at half its red) never counts as red.
bool Red(Rgba8 c) {
    return c.x > 150 && c.y < c.x / 4 && c.z < c.x / 4;
}
// With green at 200 the other channels must be below 50, which leaves out white text and edge
// pixels blended halfway into a dark background.
bool Green(Rgba8 c) {
    return c.y > 150 && c.x < c.y / 4 && c.z < c.y / 4;
}
bool White(Rgba8 c) {
    return c.x > 200 && c.y > 200 && c.z > 200;
}

// A pixel belongs to the rect when its centre does. With max.x = 110, pixel 109 (centre 109.5) is
// in and pixel 110 (centre 110.5) is out, so two rects that share an edge never both claim a
// pixel.
bool Inside(const DisplayRect& r, int x, int y) {
    return x + 0.5f >= r.min.x && x + 0.5f < r.max.x && y + 0.5f >= r.min.y && y + 0.5f < r.max.y;
}

// Matches outside the rect are kept apart so that a test can also show that nothing spilled over
// the edge.
struct Count {
    int inside = 0;
    int outside = 0;
};

// The whole image is visited, not just the rect. A predicate that matches other widgets too makes
// the outside count useless, while the inside count still holds.
Count CountPixels(const Image& img, const DisplayRect& r, const std::function<bool(Rgba8)>& match) {
    Count n;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            if (match(img.At(x, y))) (Inside(r, x, y) ? n.inside : n.outside)++;
    return n;
}

// The window and the scene renderer are opened once for the suite, while each test gets a fresh
// UiRenderer, so hover, focus and held buttons do not carry over. Events go in through
// ProcessEvent, but the widgets are only reached in Frame, so checks on the model come after a
// Frame.
class UiDraw : public ::testing::Test {
protected:
    // A failure here leaves a null pointer and a message in error_, and SetUp turns that into a
    // skip for each test. The raw pointers take over ownership and are deleted in
    // TearDownTestSuite.
    static void SetUpTestSuite() {
        window_ = OpenHiddenWindow(kSize, &error_).release();
        if (!window_) return;
        RendererOptions ro;
        // Multisampling, edge smoothing and the vignette can blend or darken pixels, and the tests
        // judge colours by fixed thresholds, so all three are off.
        ro.msaaSamples = 0;
        ro.smoothEdges = false;
        ro.vignette = 0.0f;
        renderer_ = Renderer::Create(ro, &error_).release();
    }
    // The renderer goes before the window it draws into. The pointers are cleared so that a
    // repeated run of the suite starts from null again.
    static void TearDownTestSuite() {
        delete renderer_;
        delete window_;
        renderer_ = nullptr;
        window_ = nullptr;
    }
    void SetUp() override {
        if (!window_ || !renderer_) GTEST_SKIP() << "no window could be opened: " << error_;
        // Rects are compared with pixels one to one, so a window of another size would put every
        // expected position in the wrong place.
        ASSERT_EQ(window_->Size(), kSize) << "the hidden window has another size";
        std::string error;
        ui_ = UiRenderer::Create(*window_, &error);
        ASSERT_TRUE(ui_) << error;
    }

    // One frame: the scene cleared to black, then the UI over it; the pixels read back.
    Image Frame(UiModel& model) {
        // The scene must be drawn before the UI, or its clear would wipe the widgets. The pixels
        // are read before Swap because the back buffer's contents are undefined afterwards.
        window_->PumpEvents();
        RenderList list;
        list.lighting.clearColor = {0, 0, 0};
        renderer_->Draw(list, kSize);
        ui_->Draw(model, kScreen);
        Image img = renderer_->ReadBackBuffer();
        window_->Swap();
        return img;
    }

    // Press and release at a point, a frame after each, as a player's click arrives.
    void Click(UiModel& model, glm::vec2 at) {
        // The hover is in place a frame before the press. The release gets its own frame too, so
        // listeners have run by the time this returns.
        ui_->ProcessEvent(Motion(at));
        Frame(model);
        ui_->ProcessEvent(Mouse(true, at));
        Frame(model);
        ui_->ProcessEvent(Mouse(false, at));
        Frame(model);
    }

    // Destroyed with the fixture after each test, and so before the suite's window is deleted.
    std::unique_ptr<UiRenderer> ui_;
    static inline Window* window_ = nullptr;
    static inline Renderer* renderer_ = nullptr;
    static inline std::string error_;
};

TEST_F(UiDraw, TextRunsDrawInTheirColoursInsideTheirRects) {
    Hud hud;
    const Image img = Frame(hud.model);
    const DisplayRect ping = hud.Box(hud.ping);
    const Count red = CountPixels(img, ping, Red);
    // The bound is low on purpose: it proves that text is there without depending on the exact
    // shape of the glyphs.
    EXPECT_GT(red.inside, 40) << "no red text in the label's rect";
    EXPECT_EQ(red.outside, 0) << "red outside the label";
    // Right-aligned: nothing in the rect's left half.
    const DisplayRect leftHalf{ping.min, {(ping.min.x + ping.max.x) * 0.5f, ping.max.y}};
    // The label is 200 px wide on screen, so all of "Ping 80" has to fit in the right-hand 100 px.
    EXPECT_EQ(CountPixels(img, leftHalf, Red).inside, 0);

    const DisplayRect score = hud.Box(hud.score);
    EXPECT_GT(CountPixels(img, score, Green).inside, 20) << "the colour tag's run";
    // White appears only if the closing tag hands the rest of the text back to the label's own
    // colour. White outside the rect is not checked, since other widgets may be white as well.
    EXPECT_GT(CountPixels(img, score, White).inside, 20) << "the label's own colour for the rest";
    EXPECT_EQ(CountPixels(img, score, Green).outside, 0);
}

TEST_F(UiDraw, LongTextWrapsToTheRectsWidth) {
    UiModel model;
    Text& text = model.Create<Text>("Notice");
    // 130 units are 65 px, too narrow for "Ping 80 ms" in 20 px text, so the words must break onto
    // a second line.
    text.rect = RectTransform::At({0.5f, 0.5f}, {0, 0}, {130, 200});
    text.text = "Ping 80 ms";
    text.color = {1, 0, 0, 1};
    text.fontSize = 40;
    const Image img = Frame(model);
    const DisplayRect box = BoxOf(model, text);
    // The start values make an empty picture fail: with no red at all, bottom - top is -1 - 360 =
    // -361.
    int top = img.Height(), bottom = -1;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            if (Red(img.At(x, y))) {
                EXPECT_TRUE(Inside(box, x, y)) << "red at " << x << "," << y;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(bottom - top, 30) << "one line of 20 px text: it did not wrap";
}

TEST_F(UiDraw, HiddenOrFadedWidgetsDrawNothing) {
    // The label is hidden by its own flag, by its ancestor's flag and by its group's alpha.
    // Nothing else in the Hud counts as red, so the test can demand no red anywhere in the
    // picture.
    const std::vector<std::pair<const char*, std::function<void(Hud&)>>> cases = {
        {"label hidden", [](Hud& h) { h.ping.SetActive(false); }},
        {"backdrop hidden", [](Hud& h) { h.backdrop.SetActive(false); }},
        {"canvas group alpha 0", [](Hud& h) { h.group.alpha = 0.0f; }},
    };
    for (const auto& [what, hide] : cases) {
        // A new Hud for each case, so one way of hiding cannot mask a failure of the next.
        Hud hud;
        hide(hud);
        const Image img = Frame(hud.model);
        const Count red = CountPixels(img, hud.Box(hud.ping), Red);
        EXPECT_EQ(red.inside + red.outside, 0) << what;
    }
}

TEST_F(UiDraw, ImageFillAmountFillsFromTheLeft) {
    UiModel model;
    // The widget needs the hw:: prefix, because plain Image in this namespace is the picture read
    // back from the window.
    auto& bar = model.Create<hw::Image>("Stamina");
    bar.rect = RectTransform::At({0.5f, 0.5f}, {0, 0}, {400, 40});
    bar.color = {0, 1, 0, 1};
    bar.SetFillAmount(0.25f);
    const Image img = Frame(model);
    const DisplayRect box = BoxOf(model, bar);
    const float quarter = box.min.x + (box.max.x - box.min.x) * 0.25f;
    const Count filled = CountPixels(img, {box.min, {quarter, box.max.y}}, Green);
    // A full quarter is 1000 px, so 900 leaves some room at the edges. The 40 allowed outside are
    // two columns of the 20 px high bar.
    EXPECT_GT(filled.inside, 900);  // 50 x 20 px
    EXPECT_LT(filled.outside, 40) << "green beyond a quarter of the bar";
}

// A slider holding an image is a gauge (stamina, shot charge): the image fills it up to the value.
TEST_F(UiDraw, AGaugeFillsItsImageUpToTheValueWithNoKnob) {
    UiModel model;
    auto& gauge = model.Create<Slider>("Stamina");
    gauge.rect = RectTransform::At({0.5f, 0.5f}, {0, 0}, {400, 40});
    // The filled part is the value's share of the range: 25 of 100 is a quarter, the same picture
    // as a fill amount of 0.25.
    gauge.SetMaxValue(100.0f);
    gauge.SetValueWithoutNotify(25.0f);
    auto& fill = model.Create<hw::Image>("Fill", &gauge);
    fill.rect = RectTransform::Stretch();
    fill.color = {0, 1, 0, 1};
    const DisplayRect box = BoxOf(model, gauge);
    const float quarter = box.min.x + (box.max.x - box.min.x) * 0.25f;
    Image img = Frame(model);
    const Count filled = CountPixels(img, {box.min, {quarter, box.max.y}}, Green);
    EXPECT_GT(filled.inside, 900);  // 50 x 20 px
    EXPECT_LT(filled.outside, 40) << "green beyond the value";
    EXPECT_EQ(CountPixels(img, box, White).inside, 0) << "a knob on a gauge";

    gauge.SetValueWithoutNotify(100.0f);
    img = Frame(model);
    // The two columns after the old edge are skipped. That leaves 148 x 20 = 2960 px, and 2000 of
    // them must now be green.
    EXPECT_GT(CountPixels(img, {{quarter + 2.0f, box.min.y}, box.max}, Green).inside, 2000) << "full";
}

TEST_F(UiDraw, ClickOnAButtonFiresItsListenerAndNotTheGame) {
    Hud hud;
    int clicks = 0;
    hud.button.onClick.AddListener([&] { ++clicks; });
    const glm::vec2 on = hud.Centre(hud.button);
    // The UI meets the model only in Draw, so a frame has to come before any event that is meant
    // to hit a widget.
    Frame(hud.model);

    // ProcessEvent returns true when the UI keeps the event and false when the game should get it
    // as well.
    EXPECT_FALSE(ui_->ProcessEvent(Motion(on))) << "moving the pointer is still the game's";
    EXPECT_TRUE(ui_->WantsPointer());
    EXPECT_TRUE(ui_->ProcessEvent(Mouse(true, on))) << "the press must not reach Fire1";
    Frame(hud.model);
    EXPECT_EQ(clicks, 0) << "a press alone is not a click";
    // Passing each release on keeps the game from holding a button down that it saw pressed before
    // the pointer reached the UI.
    EXPECT_FALSE(ui_->ProcessEvent(Mouse(false, on))) << "releases always reach the game";
    Frame(hud.model);
    EXPECT_EQ(clicks, 1);
    // A further frame without input must not fire the listener a second time.
    Frame(hud.model);
    EXPECT_EQ(clicks, 1);

    // Pressed and released between two frames: still one click.
    ui_->ProcessEvent(Mouse(true, on));
    ui_->ProcessEvent(Mouse(false, on));
    // Two frames are given because press and release may be worked through one frame at a time.
    // The count may still rise by one only.
    Frame(hud.model);
    Frame(hud.model);
    EXPECT_EQ(clicks, 2);

    // Over the backdrop only: the press is the game's and nothing clicks.
    const glm::vec2 off{20, 180};
    ui_->ProcessEvent(Motion(off));
    EXPECT_FALSE(ui_->WantsPointer());
    EXPECT_FALSE(ui_->ProcessEvent(Mouse(true, off)));
    Frame(hud.model);
    ui_->ProcessEvent(Mouse(false, off));
    Frame(hud.model);
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiDraw, ButtonsThatCannotTakeTheClickLetItThrough) {
    const std::vector<std::pair<const char*, std::function<void(Hud&)>>> cases = {
        {"covered by a later picture",
         [](Hud& h) {
             // Made after the button, under the same parent and with the same rect, so it lies on
             // top and covers the button completely.
             auto& cover = h.model.Create<hw::Image>("Cover", &h.backdrop);
             cover.rect = h.button.rect;
         }},
        {"not interactable", [](Hud& h) { h.button.interactable = false; }},
        {"in a group that is not interactable",
         [](Hud& h) {
             auto& g = h.model.Create<CanvasGroup>("Off", &h.backdrop);
             g.rect = RectTransform::Stretch();
             g.interactable = false;
             // From here on h.button refers to a destroyed widget. The loop therefore looks the
             // button up by name and must not go through the Hud member.
             h.model.Destroy(h.button);
             h.model.CreateButton("Play", &g, "Play").rect =
                 RectTransform::At({0.5f, 0.5f}, {0, 0}, {300, 80});
         }},
    };
    for (const auto& [what, block] : cases) {
        Hud hud;
        block(hud);
        int clicks = 0;
        Button* button = hud.model.Find<Button>("Play");
        button->onClick.AddListener([&] { ++clicks; });
        const glm::vec2 on = hud.Centre(*button);
        Frame(hud.model);
        ui_->ProcessEvent(Motion(on));
        // A button that cannot act must not hold the pointer either, otherwise the press would be
        // lost to both the UI and the game.
        EXPECT_FALSE(ui_->WantsPointer()) << what;
        EXPECT_FALSE(ui_->ProcessEvent(Mouse(true, on))) << what;
        Frame(hud.model);
        ui_->ProcessEvent(Mouse(false, on));
        Frame(hud.model);
        EXPECT_EQ(clicks, 0) << what;
    }
}

TEST_F(UiDraw, ToggleFlipsThroughTheModelAndShowsItsTickOnlyWhenOn) {
    UiModel model;
    Toggle& crowd = model.CreateToggle("Crowd", nullptr, "Crowd");
    crowd.rect = RectTransform::At({0.5f, 0.5f}, {0, 0}, {320, 80});
    Widget& box = *crowd.FindChild("Background");
    // 80 units make a 40 px box, large enough for the tick to cover more than the 40 dark pixels
    // asked for below.
    box.rect.sizeDelta = {80, 80};
    crowd.Label()->rect.anchoredPosition = {100, 0};  // clear of the bigger box
    std::vector<bool> changes;
    crowd.onValueChanged.AddListener([&](bool on) { changes.push_back(on); });
    const DisplayRect boxRect = BoxOf(model, box);
    // The box is white, so dark pixels inside it can only come from the tick, provided that the
    // label stays clear of it.
    auto dark = [](Rgba8 c) { return c.x < 80 && c.y < 80 && c.z < 80; };
    EXPECT_EQ(CountPixels(Frame(model), boxRect, dark).inside, 0) << "a tick while off";

    Click(model, (boxRect.min + boxRect.max) * 0.5f);
    EXPECT_TRUE(crowd.isOn());
    // Exactly one notification for one click, carrying the new state.
    EXPECT_EQ(changes, std::vector<bool>{true});
    // The default white tick on the default white box is drawn dark so it can be seen.
    EXPECT_GT(CountPixels(Frame(model), boxRect, dark).inside, 40) << "no tick while on";
}

TEST_F(UiDraw, DraggingTheSliderSetsItsValueThroughTheModel) {
    Hud hud;
    std::vector<float> changes;
    hud.slider.onValueChanged.AddListener([&](float v) { changes.push_back(v); });
    const DisplayRect track = hud.Box(hud.slider);
    const float midY = (track.min.y + track.max.y) * 0.5f;
    // The track is 300 px long, so cutting the event to a whole pixel shifts the value by at most
    // 1/300, well within the 0.01 allowed.
    const glm::vec2 quarter{track.min.x + (track.max.x - track.min.x) * 0.25f, midY};
    Frame(hud.model);
    ui_->ProcessEvent(Motion(quarter));
    Frame(hud.model);
    ui_->ProcessEvent(Mouse(true, quarter));
    Frame(hud.model);
    // The press alone moves the value to the pointer, without any dragging.
    EXPECT_NEAR(hud.slider.value(), 0.25f, 0.01f);

    // Dragged past the end, away from the slider: clamped, and the motion is not the game's look.
    EXPECT_TRUE(ui_->ProcessEvent(Motion({track.max.x + 100, midY - 80})));
    Frame(hud.model);
    EXPECT_EQ(hud.slider.value(), 1.0f);
    ui_->ProcessEvent(Mouse(false, {track.max.x + 100, midY - 80}));
    Frame(hud.model);
    EXPECT_FALSE(ui_->ProcessEvent(Motion({20, 180})));
    // One change for the press and one for the drag. Frames in which the value stays the same, the
    // release included, must not notify.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_NEAR(changes[0], 0.25f, 0.01f);
    EXPECT_EQ(changes[1], 1.0f);
}

TEST_F(UiDraw, InputFieldEditsWithinItsLimitAndEndsOnEnterOrAClickElsewhere) {
    UiModel model;
    auto& field = model.Create<InputField>("Nickname");
    field.rect = RectTransform::At({0.5f, 0.5f}, {0, 100}, {400, 60});
    field.SetCharacterLimit(4);
    std::vector<std::string> ended;
    field.onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });
    const glm::vec2 on = CentreOf(model, field);
    Frame(model);
    EXPECT_FALSE(ui_->WantsKeyboard());
    Click(model, on);
    ASSERT_TRUE(ui_->WantsKeyboard()) << "the click did not start editing";

    // SDL reports a typed letter twice, as a key and as text. The key is kept from the game, and
    // the characters come from the text event.
    EXPECT_TRUE(ui_->ProcessEvent(Key(SDL_SCANCODE_A, true))) << "typing must not move the player";
    EXPECT_TRUE(ui_->ProcessEvent(Typed("abcdef")));
    ui_->ProcessEvent(Key(SDL_SCANCODE_A, false));
    Frame(model);
    // Six letters arrive in one event: the first four are kept and the rest dropped, rather than
    // the whole text being refused.
    EXPECT_EQ(field.text(), "abcd");

    EXPECT_TRUE(ui_->ProcessEvent(Key(SDL_SCANCODE_RETURN, true)));
    Frame(model);
    ui_->ProcessEvent(Key(SDL_SCANCODE_RETURN, false));
    Frame(model);
    EXPECT_EQ(ended, std::vector<std::string>{"abcd"});
    EXPECT_FALSE(ui_->WantsKeyboard());
    EXPECT_FALSE(ui_->ProcessEvent(Key(SDL_SCANCODE_W, true))) << "keys are the game's again";
    ui_->ProcessEvent(Key(SDL_SCANCODE_W, false));

    Click(model, on);
    ASSERT_TRUE(ui_->WantsKeyboard());
    Click(model, {20, 20});
    // The second edit changes no text and still reports its end, so a listener must expect calls
    // with an unchanged value.
    EXPECT_EQ(ended.size(), 2u) << "focus loss ends the edit";
    EXPECT_FALSE(ui_->WantsKeyboard());
}

TEST_F(UiDraw, DropdownListsItsOptionsAndSetsTheChoice) {
    UiModel model;
    auto& region = model.Create<Dropdown>("Region");
    region.rect = RectTransform::At({0.5f, 1}, {0, -100}, {400, 60});
    region.AddOptions({"Asia", "US", "EU"});
    std::vector<int> changes;
    region.onValueChanged.AddListener([&](int v) { changes.push_back(v); });
    const DisplayRect box = BoxOf(model, region);
    Frame(model);
    Click(model, (box.min + box.max) * 0.5f);

    // The list opens below the box: options one font size tall, with the list's padding around
    // and between them (30 px box: 18 px text, 6 px padding).
    ui_->ProcessEvent(Motion({20, 340}));
    EXPECT_TRUE(ui_->WantsPointer()) << "an open list holds the pointer";
    const float rowPitch = 18.0f + 6.0f;
    // The third row's middle: 6 px of padding, two rows of 24 px and half of the 18 px text put it
    // 6 + 48 + 9 = 63 px below the box.
    const glm::vec2 eu{(box.min.x + box.max.x) * 0.5f, box.max.y + 6.0f + 2.0f * rowPitch + 9.0f};
    Click(model, eu);
    EXPECT_EQ(region.value(), 2);
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_EQ(region.captionText(), "EU");
    ui_->ProcessEvent(Motion({20, 340}));
    EXPECT_FALSE(ui_->WantsPointer()) << "the list closed";
}

}  // namespace
}  // namespace hw::render
