// Renders real frames in a hidden window (Xvfb or SDL's offscreen driver); skipped with a
// message when no display can be opened at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/DemoScreenshot.h"
#include "platform/engine/Log.h"
#include "platform/render/Render.h"
#include "render/HiddenWindow.h"
#include "support/Program.h"

namespace hw::render {
namespace {

constexpr glm::ivec2 kSize{640, 360};

// One window, renderer and log serve the whole suite. Whatever a test changes on them stays for
// the next one, so a test that switches a setting or reads the log has to reset it itself.
class WindowRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        window_ = OpenHiddenWindow(kSize, &error_).release();
        if (!window_) return;
        RendererOptions ro;
        // The renderer keeps writing to this log, which is static and so outlives it.
        ro.log = &log_;
        renderer_ = Renderer::Create(ro, &error_).release();
    }
    // The renderer is deleted first, as it draws into the window. Null pointers afterwards let a
    // repeated run of the suite start afresh.
    static void TearDownTestSuite() {
        delete renderer_;
        delete window_;
        renderer_ = nullptr;
        window_ = nullptr;
    }
    void SetUp() override {
        if (!window_ || !renderer_) GTEST_SKIP() << "no window could be opened: " << error_;
    }

    // Relies on SetUp having skipped the test when there is no window, since both pointers are
    // used unchecked. The read must come before Swap, after which the back buffer's contents are
    // undefined.
    static Image Render(const RenderList& list) {
        window_->PumpEvents();
        renderer_->Draw(list, kSize);
        Image img = renderer_->ReadBackBuffer();
        window_->Swap();
        return img;
    }

    // A lit floor, a camera 8 m back looking at the origin and a steep sun.
    static RenderList Stage() {
        RenderList list;
        list.camera.position = {0, 4, -8};
        list.camera.LookAt({0, 0, 0});
        list.camera.aspect = float(kSize.x) / float(kSize.y);
        list.lighting.sunDirection = {0, -1, 0};
        // Without fog the floor's brightness does not depend on its distance from the camera, so
        // points can be compared across pictures.
        list.lighting.fogDensity = 0.0f;
        // The mesh is built once and shared by all the lists. The floor is added as a non-caster,
        // so it only receives shadows.
        static auto floor = MeshBuilder().Plane({30, 30}).BuildShared();
        list.Add(floor, Material::Lit({0.8f, 0.8f, 0.8f, 1}), glm::mat4(1.0f), false);
        return list;
    }

    // The sum of the three channels, from 0 for black to 765 for white. The thresholds in the
    // tests are on this scale.
    static int Brightness(Rgba8 c) { return c.x + c.y + c.z; }

    static inline Window* window_ = nullptr;
    static inline Renderer* renderer_ = nullptr;
    static inline std::string error_;
    static inline Log log_;
};

TEST_F(WindowRender, ShowcaseFrameIsFullOfTheGame) {
    Showcase show;
    show.Update(0.1f);
    RenderList list;
    show.Fill(list, ShowcaseView::Action, float(kSize.x) / float(kSize.y));
    const Image img = Render(list);
    ASSERT_EQ(img.Width(), kSize.x);
    ASSERT_EQ(img.Height(), kSize.y);
    std::set<int> colours;
    int red = 0, blue = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            const Rgba8 c = img.At(x, y);
            // Only the top four bits of each channel count, so slight shading differences do not
            // pass for new colours. For example (200, 100, 50) becomes 12, 6, 3 and is stored as
            // 0xC63.
            colours.insert((c.x >> 4) << 8 | (c.y >> 4) << 4 | (c.z >> 4));
            red += c.x > 150 && c.y < 70 && c.z < 70;
            blue += c.z > 150 && c.x < 90 && c.y < 140;
        }
    EXPECT_GT(colours.size(), 200u) << "the frame is nearly blank";
    EXPECT_GT(red, 600) << "no red team colour";
    EXPECT_GT(blue, 600) << "no blue team colour";
    // The bottom centre is the court's wood: warm, brighter red than green than blue.
    int wood = 0;
    // 35 rows with every fourth of 240 columns make 2100 samples, of which more than 1500 must
    // look like wood. That leaves room for lines or players on the floor.
    for (int y = img.Height() - 40; y < img.Height() - 5; ++y)
        for (int x = img.Width() / 2 - 120; x < img.Width() / 2 + 120; x += 4) {
            const Rgba8 c = img.At(x, y);
            wood += c.x > c.y && c.y > c.z && c.x - c.z > 60 && c.x > 120;
        }
    EXPECT_GT(wood, 1500) << "no court floor at the bottom centre";
}

// The camera looks along +z with y up. A right-handed view would put +x on the left there, so a
// mirrored projection shows up as red pixels in the wrong half.
TEST_F(WindowRender, PlusXIsOnTheRightOfTheScreen) {
    RenderList list = Stage();
    static auto box = MeshBuilder().Box({1, 1, 1}).BuildShared();
    // The box spans x 2 to 3, wholly to one side of the centre, so not one red pixel may appear on
    // the left. It is unlit to keep its red the same whatever the sun does.
    list.Add(box, Material::Unlit({1, 0, 0, 1}), glm::translate(glm::mat4(1.0f), glm::vec3(2.5f, 0.5f, 0)));
    const Image img = Render(list);
    int left = 0, right = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            const Rgba8 c = img.At(x, y);
            if (c.x > 180 && c.y < 60) (x < img.Width() / 2 ? left : right)++;
        }
    EXPECT_GT(right, 500);
    EXPECT_EQ(left, 0);
}

TEST_F(WindowRender, SunShadowsDarkenTheFloorOnlyWhenOn) {
    RenderList list = Stage();
    static auto slab = MeshBuilder().Box({3, 0.2f, 3}).BuildShared();
    list.Add(slab, Material::Lit({0.2f, 0.8f, 0.2f, 1}),
             glm::translate(glm::mat4(1.0f), glm::vec3(0, 3.5f, 0)), true);
    list.lighting.shadowRadius = 10.0f;
    // The floor under the slab, below it on screen and clear of it.
    const glm::vec3 s = list.camera.WorldToScreen({0, 0, 0}, glm::vec2(kSize));
    // WorldToScreen counts y from the bottom and the image counts rows from the top: a y of 180 is
    // row 360 - 1 - 180 = 179.
    const int px = int(s.x), py = kSize.y - 1 - int(s.y);
    // The same list is drawn twice with only this switch changed, so the difference at the pixel
    // comes from the shadow and nothing else.
    renderer_->SetShadows(false);
    const int lit = Brightness(Render(list).At(px, py));
    renderer_->SetShadows(true);
    const int shadowed = Brightness(Render(list).At(px, py));
    // Switched off again because the tests after this one use the same renderer.
    renderer_->SetShadows(false);
    // A ratio rather than a fixed step, so it holds for other light levels: a lit value of 600
    // needs a shadowed one below 450.
    EXPECT_LT(shadowed, lit * 3 / 4) << "lit " << lit << ", with shadows " << shadowed;
}

TEST_F(WindowRender, CutOutMaterialsDropTheirClearTexelsAndOthersKeepThem) {
    // A slab textured half clear, half opaque: a cut-out drops the clear half, whatever its program.
    static auto slab = MeshBuilder().Box({3, 2, 0.1f}).BuildShared();
    // Two white texels, the first with alpha 0 and the second with alpha 255. The colours are
    // equal, so only the alpha can make a difference.
    const std::uint8_t rgba[] = {255, 255, 255, 0, 255, 255, 255, 255};
    // Nearest filtering and clamping keep the two alphas from blending into each other, which
    // leaves a sharp edge down the middle.
    const auto halves = Texture::FromRgba(2, 1, rgba, nullptr, TextureFilter::Nearest, TextureWrap::Clamp);
    // Draws the slab and counts the pixels whose green clearly exceeds their red. The grey floor
    // showing through a cut has equal channels and is not counted.
    auto greenPixels = [&](ShaderKind kind, float cutoff) {
        RenderList list = Stage();
        auto m = std::make_shared<Material>(kind);
        m->SetColor("_Color", {0.1f, 0.9f, 0.1f, 1});
        m->SetTexture("_MainTex", halves);
        m->SetFloat("_Cutoff", cutoff);
        list.Add(slab, m, glm::translate(glm::mat4(1.0f), glm::vec3(0, 1.2f, 0)), false);
        const Image img = Render(list);
        int n = 0;
        for (int y = 0; y < img.Height(); ++y)
            for (int x = 0; x < img.Width(); ++x) n += img.At(x, y).y > img.At(x, y).x + 60;
        return n;
    };
    for (ShaderKind kind : {ShaderKind::Lit, ShaderKind::Unlit}) {
        // A cutoff of 0 drops nothing and gives the full size to compare with. At 0.5 the alpha 0
        // half goes and the opaque half stays.
        const int whole = greenPixels(kind, 0.0f), cut = greenPixels(kind, 0.5f);
        EXPECT_GT(whole, 2000) << int(kind);
        // About half should remain, and a third to two thirds is accepted because the slab's
        // visible sides and perspective shift the share. With 6000 whole pixels that is 2000 to
        // 4000.
        EXPECT_GT(cut, whole / 3) << int(kind);
        EXPECT_LT(cut, whole * 2 / 3) << int(kind);
    }
}

TEST_F(WindowRender, OnlyMaterialsWithPixelsInTheirTextureAreTinted) {
    // White boxes left to right: a blue texture, a texture with no pixels, none. Drawn in one
    // frame, so the blue texture is still bound when the other two are shaded.
    static auto box = MeshBuilder().Box({1.5f, 1.5f, 1.5f}).BuildShared();
    const std::uint8_t blue[] = {0, 0, 255, 255};
    const auto tinted = Texture::FromRgba(1, 1, blue, nullptr, TextureFilter::Nearest);
    // A texture object that exists but holds no pixels. The material has a texture set, so testing
    // the pointer alone would not catch this case.
    const auto empty = std::make_shared<Texture>(Image());
    for (ShaderKind kind : {ShaderKind::Lit, ShaderKind::Unlit}) {
        RenderList list = Stage();
        const std::shared_ptr<const Texture> textures[] = {tinted, empty, nullptr};
        // The index gives x -2.5, 0 and 2.5. The textured box comes first in the list, so its
        // texture is there to leak into the other two.
        for (int i = 0; i < 3; ++i) {
            auto m = std::make_shared<Material>(kind);
            m->SetColor("_Color", {1, 1, 1, 1});
            if (textures[i]) m->SetTexture("_MainTex", textures[i]);
            list.Add(box, m, glm::translate(glm::mat4(1.0f), glm::vec3(2.5f * float(i - 1), 0.75f, 0)), false);
        }
        // Several frames: the first ones may draw with programs that ask a uniform, later
        // ones with programs that know.
        for (int frame = 0; frame < 4; ++frame) {
            const Image img = Render(list);
            int bluePixels[3] = {};
            // Each square is 61 x 61 = 3721 pixels, and the textured box must turn more than 2000
            // of them blue. White and grey have equal channels, so a single blue pixel in the
            // other squares means that a texture was sampled.
            for (int i = 0; i < 3; ++i) {  // a square around each box's centre on screen
                const glm::vec3 s = list.camera.WorldToScreen({2.5f * float(i - 1), 0.75f, 0}, glm::vec2(kSize));
                const int cx = int(s.x), cy = kSize.y - 1 - int(s.y);
                for (int y = cy - 30; y <= cy + 30; ++y)
                    for (int x = cx - 30; x <= cx + 30; ++x) {
                        const Rgba8 c = img.At(x, y);
                        bluePixels[i] += c.z > c.x + 80;
                    }
            }
            // The material kind and the frame go into each message, since a failure in the first
            // frame only and one in the later frames only have different causes.
            const std::string at = std::to_string(int(kind)) + ", frame " + std::to_string(frame);
            EXPECT_GT(bluePixels[0], 2000) << at << ": the textured box lost its texture";
            EXPECT_EQ(bluePixels[1], 0) << at << ": an empty texture was sampled";
            EXPECT_EQ(bluePixels[2], 0) << at << ": an untextured box sampled a texture";
        }
    }
}

TEST_F(WindowRender, BlobShadowFadesWithHeight) {
    // With a radius of 0.15 the ball does not reach the sampled floor point 0.3 to its side.
    auto ball = MeshBuilder().Sphere(0.15f, 12, 8).BuildShared();
    auto orange = Material::Lit({1, 0.5f, 0.1f, 1});
    // Looking straight down at the floor beside the ball, where only its blob can darken it.
    auto floorUnder = [&](float height, float blob) {
        RenderList list = Stage();
        list.camera.position = {0.0f, 12.0f, 0.0f};
        list.camera.LookAt({0, 0, 0});
        list.Add(ball, orange, glm::translate(glm::mat4(1.0f), glm::vec3(3, height, 0)), false, blob);
        const glm::vec3 s = list.camera.WorldToScreen({3.0f, 0.0f, 0.3f}, glm::vec2(kSize));
        return Brightness(Render(list).At(int(s.x), kSize.y - 1 - int(s.y)));
    };
    // Strength 0 draws the same scene without a blob and is the reference for the other two.
    const int bare = floorUnder(0.5f, 0.0f);
    const int low = floorUnder(0.5f, 0.6f);
    // Seen from 12 m up, a ball at height 8 covers the floor near x = 3 * 12 / (12 - 8) = 9, so it
    // does not hide the sampled point at x = 3.
    const int high = floorUnder(8.0f, 0.6f);
    EXPECT_LT(low, bare - 60);
    EXPECT_GT(high, low + 30);
    // The blob may fade away completely with height, but it must never brighten the floor.
    EXPECT_LE(high, bare);
}

TEST_F(WindowRender, BadMeshIsSkippedWithAWarning) {
    RenderList list = Stage();
    auto broken = std::make_shared<Mesh>(MeshBuilder().Box({1, 1, 1}).Build());
    // Far beyond the few vertices of a box. The renderer has to notice this itself, before the
    // index can read outside the vertex data.
    broken->indices[4] = 100000;
    broken->Touch();
    list.Add(broken, Material::Lit({1, 1, 1, 1}), glm::mat4(1.0f));
    // A missing mesh must be skipped like a broken one, which makes two skipped items for this
    // draw.
    list.Add(nullptr, Material::Lit({1, 1, 1, 1}), glm::mat4(1.0f));
    // The log is shared by the suite, so an older message must not be able to satisfy the check
    // below.
    log_.Clear();
    Render(list);
    EXPECT_EQ(renderer_->Stats().skipped, 2);
    EXPECT_TRUE(log_.Contains("index out of range"));
}

TEST_F(WindowRender, ScreenshotWritesThePngItDrew) {
    const std::string path = test::OwnTempPath("hoopwire_render_test.png");
    RenderList list = Stage();
    // Drawn by hand instead of through Render, which swaps: both the screenshot and the read-back
    // need the finished frame still in the back buffer.
    renderer_->Draw(list, kSize);
    std::string error;
    ASSERT_TRUE(renderer_->Screenshot(path, &error)) << error;
    const Image drawn = renderer_->ReadBackBuffer();
    window_->Swap();
    const Image read = ReadImageFile(path, &error);
    ASSERT_FALSE(read.Empty()) << error;
    EXPECT_EQ(read.Width(), kSize.x);
    EXPECT_EQ(read.Height(), kSize.y);
    // The pixel is ten rows above the bottom rather than in the middle, so a file written upside
    // down would be compared at another part of the scene.
    EXPECT_EQ(read.At(kSize.x / 2, kSize.y - 10), drawn.At(kSize.x / 2, kSize.y - 10));
    std::filesystem::remove(path);
    // A path in a missing directory must come back as false with a message, not as an empty
    // success.
    EXPECT_FALSE(renderer_->Screenshot("/nonexistent-dir/x.png", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(WindowRender, TargetsFollowTheFramebufferSize) {
    const RenderList list = Stage();
    // A smaller size, then an upright one, then the usual size, so the targets both shrink and
    // grow and end as the other tests expect them. The camera keeps its wide aspect, which is why
    // only the floor's brightness is checked.
    for (glm::ivec2 size : {glm::ivec2(320, 180), glm::ivec2(200, 300), kSize}) {
        renderer_->Draw(list, size);
        const Image img = renderer_->ReadBackBuffer();
        EXPECT_EQ(img.Width(), size.x);
        EXPECT_EQ(img.Height(), size.y);
        // The floor fills the lower middle of the picture at every size.
        EXPECT_GT(Brightness(img.At(size.x / 2, size.y - 3)), 150);
        window_->Swap();
    }
}

TEST_F(WindowRender, DemoScreenshotWritesTheShowcase) {
    const std::string path = test::OwnTempPath("hoopwire_showcase_test.png");
    ASSERT_TRUE(RunDemoScreenshot(2, path));
    std::string error;
    const Image img = ReadImageFile(path, &error);
    ASSERT_FALSE(img.Empty()) << error;
    // The demo chooses its own picture size, independent of the 640 x 360 window of this suite.
    EXPECT_EQ(img.Width(), 1280);
    EXPECT_EQ(img.Height(), 720);
    std::filesystem::remove(path);
    EXPECT_FALSE(RunDemoScreenshot(1, "/nonexistent-dir/showcase.png"));
}

// The game itself in a window: the start menu, then a single-player match started from the command
// line through the same menu. Both pictures are full of the game, and they are not the same picture.
TEST_F(WindowRender, GameWindowShowsTheMenuAndThenAMatch) {
    // The game's own executable is needed here, so a test binary started by hand without this
    // variable skips instead of failing.
    if (!std::getenv("HOOPWIRE_TEST_BIN"))
        GTEST_SKIP() << "needs the built game (ctest sets HOOPWIRE_TEST_BIN)";
    const std::string menuPng = test::OwnTempPath("hoopwire_window_menu.png");
    const std::string matchPng = test::OwnTempPath("hoopwire_window_match.png");
    const std::string game = test::ProgramPath("hoopwire");
    auto menu =
        test::RunProgram(game, {"--frames", "3", "--screenshot", menuPng, "--profile", ":memory:"}, 120.0);
    ASSERT_EQ(menu.status, 0) << menu.err;
    auto match = test::RunProgram(
        game, {"--mode", "single", "--frames", "20", "--screenshot", matchPng, "--profile", ":memory:"},
        180.0);
    ASSERT_EQ(match.status, 0) << match.err;
    std::string error;
    const Image a = ReadImageFile(menuPng, &error);
    const Image b = ReadImageFile(matchPng, &error);
    ASSERT_FALSE(a.Empty() || b.Empty()) << error;
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    auto colours = [](const Image& img) {
        std::set<int> c;
        // Every second pixel in both directions is enough for a colour count and cuts the work to
        // a quarter.
        for (int y = 0; y < img.Height(); y += 2)
            for (int x = 0; x < img.Width(); x += 2) {
                const Rgba8 p = img.At(x, y);
                c.insert((p.x >> 4) << 8 | (p.y >> 4) << 4 | (p.z >> 4));
            }
        return c.size();
    };
    EXPECT_GT(colours(a), 150u) << "the menu picture is nearly blank";
    EXPECT_GT(colours(b), 150u) << "the match picture is nearly blank";
    // The menu's orange start buttons sit in the middle of the menu picture only.
    auto orange = [](const Image& img) {
        // Only the middle half of the width and height is searched, so orange near the edges does
        // not count for or against either picture.
        int n = 0;
        for (int y = img.Height() / 4; y < img.Height() * 3 / 4; ++y)
            for (int x = img.Width() / 4; x < img.Width() * 3 / 4; ++x) {
                const Rgba8 p = img.At(x, y);
                n += p.x > 220 && p.y > 110 && p.y < 150 && p.z < 60;
            }
        return n;
    };
    EXPECT_GT(orange(a), 2000);
    EXPECT_LT(orange(b), 200);
    int differing = 0;
    for (int y = 0; y < a.Height(); y += 2)
        for (int x = 0; x < a.Width(); x += 2) differing += Brightness(a.At(x, y)) != Brightness(b.At(x, y));
    // A quarter of the pixels are sampled and a fifth of those must differ. For 1280 x 720 that is
    // 46080 out of 230400.
    EXPECT_GT(differing, a.Width() * a.Height() / 4 / 5) << "the two pictures are nearly the same";
    std::filesystem::remove(menuPng);
    std::filesystem::remove(matchPng);
}

// A player's first frame is the menu over a plain background, presented before the arena is
// drawn; a run of set frames has the arena by its second frame, so its pictures stay the same.
TEST_F(WindowRender, GameWindowShowsTheMenuFirstAndTheArenaFromTheSecondFrame) {
    if (!std::getenv("HOOPWIRE_TEST_BIN"))
        GTEST_SKIP() << "needs the built game (ctest sets HOOPWIRE_TEST_BIN)";
    const std::string game = test::ProgramPath("hoopwire");
    // The milliseconds after launch of the line saying `what` was presented; -1 when there is none.
    auto presented = [](const std::string& err, const std::string& what) {
        // The word "presented" directly after the name matters: without it, looking for "first
        // frame" would also find the line for "first frame with the arena".
        const std::string head = "hoopwire: " + what + " presented ";
        const auto at = err.find(head);
        // Stays -1 when the line is missing, and is set back to -1 when no number can be read, so
        // callers need to test the sign only.
        double ms = -1.0;
        if (at != std::string::npos && std::sscanf(err.c_str() + at + head.size(), "%lf ms after launch", &ms) != 1)
            ms = -1.0;
        return ms;
    };
    // Colours of the band left of the menu panel, a sixteenth of a step apart.
    auto leftBand = [](const Image& img) {
        // The left sixth of the picture, without the top and bottom sixths. A plain background
        // gives exactly one colour here.
        std::set<int> c;
        for (int y = img.Height() / 6; y < img.Height() * 5 / 6; y += 2)
            for (int x = 0; x < img.Width() / 6; x += 2) {
                const Rgba8 p = img.At(x, y);
                c.insert((p.x >> 4) << 8 | (p.y >> 4) << 4 | (p.z >> 4));
            }
        return c.size();
    };
    Image pictures[2];
    // The game is started afresh for each count, so the two pictures show the last frame of a
    // one-frame and of a two-frame run.
    const int frames[2] = {1, 2};
    for (int i = 0; i < 2; ++i) {
        const std::string png = test::OwnTempPath("hoopwire_first_" + std::to_string(frames[i]) + ".png");
        auto run = test::RunProgram(game,
                                    {"--frames", std::to_string(frames[i]), "--screenshot", png, "--time-first-frame",
                                     "--mute", "--profile", ":memory:"},
                                    120.0);
        ASSERT_EQ(run.status, 0) << run.err;
        // Both times count from launch. After one frame the arena's line must be absent, so its
        // value is negative; after two it must be there and no earlier than the first frame.
        const double first = presented(run.err, "first frame");
        const double arena = presented(run.err, "first frame with the arena");
        EXPECT_GE(first, 0.0) << run.err;
        if (frames[i] == 1)
            EXPECT_LT(arena, 0.0) << run.err;
        else
            EXPECT_GE(arena, first) << run.err;
        std::string error;
        pictures[i] = ReadImageFile(png, &error);
        ASSERT_FALSE(pictures[i].Empty()) << error;
        std::filesystem::remove(png);
    }
    EXPECT_EQ(leftBand(pictures[0]), 1u) << "the first frame draws only the menu";
    // Compared with the single colour before, more than 20 shows that real scenery has replaced
    // the plain background.
    EXPECT_GT(leftBand(pictures[1]), 20u) << "the second frame shows the arena beside the menu";
}

}  // namespace
}  // namespace hw::render
