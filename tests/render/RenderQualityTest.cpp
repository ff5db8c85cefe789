// The window's quality levels: the rule that sizes the scene to the frame time, and the levels
// applied to a real renderer (the scene's scale, the sun's shadows, a picture that still fills
// the window).
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/render/QualityControl.h"
#include "platform/render/Render.h"
#include "render/HiddenWindow.h"

namespace hw::render {
namespace {

// `count` frames of `ms` each drawn at `scale`, appended to `h`.
void Frames(std::vector<FrameSample>& h, int count, float ms, float scale) {
    // Samples go on at the back, so a history reads oldest to newest and the last run added is the
    // most recent one.
    for (int i = 0; i < count; ++i) h.push_back({ms, scale});
}

TEST(RenderScaleRule, StepsToTheScaleThatFitsAndGrowsOnlyWhenTheNextStepFits) {
    struct Row {
        const char* name;
        // The oldest frame comes first. The current scale is passed apart from it, since a history
        // may also hold frames drawn at other scales.
        std::vector<FrameSample> history;
        float scale;
        float want;
    };
    // Each tuple is a run of frames: how many, the milliseconds each took and the scale they were
    // drawn at. Runs are appended in the order written, so the last tuple is the newest.
    auto build = [](std::initializer_list<std::tuple<int, float, float>> runs) {
        std::vector<FrameSample> h;
        for (auto [count, ms, scale] : runs) Frames(h, count, ms, scale);
        return h;
    };
    // The wanted values follow from a 60 Hz budget of 16.67 ms and a cost that goes with the
    // square of the scale, in steps of 0.05. At 33.3 ms the fitting scale is sqrt(16.67 / 33.3) =
    // 0.707, so 0.70; at 19 ms it is 0.937, so 0.90. Going from 0.7 to 0.75 multiplies the cost by
    // 1.148: 8 ms becomes 9.2 and fits, 15 ms becomes 17.2 and does not.
    const Row rows[] = {
        {"too few frames at this scale to judge", build({{11, 40.f, 1.f}}), 1.f, 1.f},
        {"twice the budget: half the pixels", build({{12, 33.3f, 1.f}}), 1.f, 0.70f},
        {"a little over: one step or more down", build({{12, 19.f, 1.f}}), 1.f, 0.90f},
        {"within the band: stays", build({{12, 18.f, 1.f}}), 1.f, 1.f},
        {"never below the floor", build({{12, 100.f, 0.5f}}), 0.5f, 0.5f},
        {"room for the next step: grows", build({{12, 8.f, 0.7f}}), 0.7f, 0.75f},
        {"the next step would not fit: stays", build({{12, 15.f, 0.7f}}), 0.7f, 0.7f},
        {"never above full size", build({{12, 2.f, 1.f}}), 1.f, 1.f},
        {"a larger scale was too slow lately", build({{12, 25.f, 0.75f}, {12, 8.f, 0.7f}}), 0.7f, 0.7f},
        {"that was long ago", build({{12, 25.f, 0.75f}, {240, 8.f, 0.7f}}), 0.7f, 0.75f},
        {"one spike is not a slow run", build({{11, 8.f, 0.7f}, {1, 100.f, 0.7f}}), 0.7f, 0.75f},
        {"frames of another scale do not count", build({{12, 40.f, 1.f}, {5, 40.f, 0.7f}}), 0.7f, 0.7f},
        {"no measured time: stays", build({{12, 0.f, 0.8f}}), 0.8f, 0.8f},
    };
    // The tolerance is far smaller than a step of 0.05, so it absorbs float rounding but still
    // tells neighbouring scales apart.
    for (const Row& r : rows)
        EXPECT_NEAR(NextRenderScale(r.history, r.scale), r.want, 1e-4f) << r.name;
}

TEST(RenderScaleRule, SlowAtTheSmallestScaleOnlyAfterAWholeWindowThere) {
    auto build = [](std::initializer_list<std::tuple<int, float, float>> runs) {
        std::vector<FrameSample> h;
        for (auto [count, ms, scale] : runs) Frames(h, count, ms, scale);
        return h;
    };
    // The limit here is the bare budget of 16.67 ms. A frame of 17.5 ms counts as slow, though the
    // scale rule lets even 18 ms stand. Twelve frames make a window, and the last row shows that
    // all of them must have been drawn at the floor: six there after six at 0.6 are not enough.
    const struct {
        const char* name;
        std::vector<FrameSample> history;
        bool want;
    } rows[] = {
        {"a window of slow frames at the floor", build({{12, 30.f, 0.5f}}), true},
        {"fewer frames than a window", build({{11, 30.f, 0.5f}}), false},
        {"slow, but a larger scale is left", build({{12, 30.f, 0.55f}}), false},
        {"at the floor, just over: the scale rule's band does not apply", build({{12, 17.5f, 0.5f}}), true},
        {"at the floor and fitting", build({{12, 16.f, 0.5f}}), false},
        {"the floor only lately", build({{6, 30.f, 0.6f}, {6, 30.f, 0.5f}}), false},
    };
    for (const auto& r : rows) EXPECT_EQ(SlowAtSmallestScale(r.history), r.want) << r.name;
}

TEST(RenderScaleRule, SettlesWhereTheFrameFitsWhenCostFollowsThePixels) {
    // A scene whose frame costs 2 ms plus 40 ms at full size, by the square of the scale.
    float scale = 1.0f;
    std::vector<FrameSample> history;
    // 600 frames leave time to shrink, settle and try a larger scale again, as the table above
    // allows once a slow run is some 240 frames old.
    for (int i = 0; i < 600; ++i) {
        // The sample is recorded with the scale it was drawn at, before the next line changes it.
        // This closes the loop: the chosen scale sets the next frame's cost.
        history.push_back({2.0f + 40.0f * scale * scale, scale});
        scale = NextRenderScale(history, scale);
    }
    // The allowance of a tenth puts the limit at 18.33 ms. A scale of 0.6 costs 2 + 40 * 0.36 =
    // 16.4 ms and passes, while 0.65 costs 18.9 ms and fails.
    EXPECT_LE(2.0f + 40.0f * scale * scale, 1000.0f / 60.0f * 1.1f) << scale;
    // At the floor of 0.5 a frame would take just 12 ms, so a rule that shrank too far would pass
    // the check above and be caught here.
    EXPECT_GE(scale, 0.55f) << "the largest scale that fits, not the floor";
}

constexpr glm::ivec2 kSize{320, 180};

class QualityOnRenderer : public HiddenRendererTest {
protected:
    void SetUp() override {
        RendererOptions ro;
        // Shadows are switched on in the renderer itself, so whether the sun's map is drawn is
        // left to the quality level under test.
        ro.shadows = true;
        // A vignette would darken the corners, which are the very pixels the window-filling test
        // reads.
        ro.vignette = 0.0f;
        OpenRenderer(kSize, ro);
    }

    // A red floor filling the view under a lamp, and a box casting onto it.
    static RenderList Stage() {
        RenderList list;
        list.camera.position = {0, 10, -10};
        list.camera.LookAt({0, 0, 0});
        list.camera.aspect = float(kSize.x) / float(kSize.y);
        list.lighting.sunDirection = {0.2f, -1, 0.1f};
        // Without fog the distant floor keeps its red, so the top corners can be judged by the
        // same colour test as the bottom ones.
        list.lighting.fogDensity = 0.0f;
        list.lighting.points.push_back({{0, 4, 0}, {1, 1, 1}, 2.0f, 12.0f});
        // The meshes are static, so every call shares the same geometry while the list around it
        // is built afresh and can be changed by the caller.
        static auto floor = MeshBuilder().Plane({200, 200}, {8, 8}).BuildShared();
        static auto box = MeshBuilder().Box({2, 2, 2}).BuildShared();
        list.Add(floor, Material::Lit({0.9f, 0.1f, 0.1f, 1}), glm::mat4(1.0f), false);
        // The box is the stage's one shadow caster, so a caster count above zero shows that the
        // sun's map was drawn.
        list.Add(box, Material::Lit({0.2f, 0.8f, 0.2f, 1}), glm::translate(glm::mat4(1.0f), {0, 2, 0}), true);
        return list;
    }

    // The level is applied before the draw, so it already governs the frame that is read back. The
    // frame time is a made-up figure, not a measured one, which keeps the adaptive tests
    // independent of the machine's speed. The caller keeps the control, as its history must last
    // from one draw to the next.
    Image Draw(QualityControl& control, QualityLevel level, float frameMs = 10.0f) {
        control.Frame(*renderer_, level, frameMs);
        return DrawAndRead(Stage(), kSize);
    }
};

TEST_F(QualityOnRenderer, EachLevelSetsItsScaleAndShadowsAndStillFillsTheWindow) {
    struct Row {
        QualityLevel level;
        float scale;
        bool shadowMap;
    };
    // One control goes through all the rows, so each level is also tested as a change from the one
    // before. Auto must start at 1.0 and not inherit Medium's 0.75, and High must come back in
    // full after the cheaper levels.
    QualityControl control;
    // Auto leaves the sun's map to machines with a GPU.
    const bool autoMap = !renderer_->SoftwareRasteriser();
    for (const Row& r : {Row{QualityLevel::High, 1.0f, true}, Row{QualityLevel::Low, 0.5f, false},
                         Row{QualityLevel::Medium, 0.75f, true}, Row{QualityLevel::Auto, 1.0f, autoMap},
                         Row{QualityLevel::High, 1.0f, true}}) {
        SCOPED_TRACE(std::string(QualityName(r.level)));
        const Image img = Draw(control, r.level);
        EXPECT_FLOAT_EQ(renderer_->RenderScale(), r.scale);
        EXPECT_EQ(renderer_->Stats().shadowCasters > 0, r.shadowMap);
        // The stretched scene reaches every corner of the window.
        for (glm::ivec2 at : {glm::ivec2(1, 1), glm::ivec2(kSize.x - 2, 1), glm::ivec2(1, kSize.y - 2),
                              glm::ivec2(kSize.x - 2, kSize.y - 2)}) {
            const Rgba8 c = img.At(at.x, at.y);
            // A corner the scene did not reach would show no such lead of red over green: black,
            // for one, gives 0 against 20.
            EXPECT_GT(int(c.x), int(c.y) + 20) << "no red floor at " << at.x << ", " << at.y;
        }
    }
    // The streamed text is evaluated only when the check fails, and then the log has a first entry
    // to show.
    EXPECT_TRUE(log_.Entries().empty()) << log_.Entries().front().text;
}

TEST_F(QualityOnRenderer, LeanStandInsAtTheLevelsThatAskForThemAndBeyondTheirDistance) {
    // The two meshes differ in triangle count, which is how the test tells from the renderer's
    // statistics which of them was drawn.
    static auto full = MeshBuilder().Sphere(1.0f, 24, 16).BuildShared();
    static auto lean = MeshBuilder().Box({2, 2, 2}).BuildShared();
    // The stage's camera is 14 m from the origin.
    auto drawn = [&](QualityLevel level, float leanBeyond, bool withLean) {
        RenderList list = Stage();
        // The stage alone is drawn first at the same level, because the level may change what the
        // stage itself costs. The control ends with this lambda, but the settings it gave the
        // renderer stay in force for the second draw.
        const std::size_t stage = [&] {
            QualityControl c;
            c.Frame(*renderer_, level, 10.0f);
            renderer_->Draw(list, kSize);
            return renderer_->Stats().triangles;
        }();
        list.Add(full, Material::Lit({1, 1, 1, 1}), glm::mat4(1.0f), false);
        if (withLean) {
            list.items.back().lean = lean;
            list.items.back().leanBeyond = leanBeyond;
        }
        renderer_->Draw(list, kSize);
        window_->Swap();
        return renderer_->Stats().triangles - stage;
    };
    const std::size_t fullTris = full->TriangleCount(), leanTris = lean->TriangleCount();
    // The sphere is at the origin, sqrt(10 * 10 + 10 * 10) = 14.1 m from the camera. A limit of 13
    // is therefore passed and gives the lean mesh, one of 15 is not and keeps the full one, and 0
    // gives the lean mesh at any distance, except at High.
    const struct {
        QualityLevel level;
        float beyond;
        bool withLean;
        std::size_t want;
    } rows[] = {
        {QualityLevel::High, 0.0f, true, fullTris},   {QualityLevel::Medium, 0.0f, true, leanTris},
        {QualityLevel::Low, 0.0f, true, leanTris},    {QualityLevel::Auto, 0.0f, true, leanTris},
        {QualityLevel::Low, 13.0f, true, leanTris},   {QualityLevel::Low, 15.0f, true, fullTris},
        {QualityLevel::Low, 0.0f, false, fullTris},
    };
    for (const auto& r : rows)
        EXPECT_EQ(drawn(r.level, r.beyond, r.withLean), r.want)
            << QualityName(r.level) << ", lean beyond " << r.beyond << (r.withLean ? "" : ", no lean mesh");
}

TEST_F(QualityOnRenderer, AutoShrinksTheSceneWhenFramesAreSlowUnlessItMustNotAdapt) {
    // The flag passed to the second control forbids adapting.
    QualityControl adapting, fixed(false);
    // At 40 ms the fitting scale is sqrt(16.67 / 40) = 0.645, well under the bound of 0.8, and 30
    // frames are more than two windows of twelve.
    for (int i = 0; i < 30; ++i) Draw(adapting, QualityLevel::Auto, 40.0f);
    EXPECT_LT(renderer_->RenderScale(), 0.8f);
    // The renderer is still shrunk from the loop above, so the fixed control must also bring it
    // back to the level's own scale of 1.0.
    for (int i = 0; i < 30; ++i) Draw(fixed, QualityLevel::Auto, 40.0f);
    EXPECT_FLOAT_EQ(renderer_->RenderScale(), 1.0f) << "a screenshot run keeps the level's own scale";
}

TEST_F(QualityOnRenderer, AutoStillSlowAtItsSmallestScaleDropsTheEdgeBlurUntilChosenAgain) {
    QualityControl control;
    // The time stays at 60 ms however small the scene gets, so the scale goes down to the floor
    // and then a whole slow window passes there, which is what gives up the edge blur.
    for (int i = 0; i < 80; ++i) Draw(control, QualityLevel::Auto, 60.0f);
    EXPECT_FLOAT_EQ(renderer_->RenderScale(), 0.5f);
    EXPECT_FALSE(renderer_->Quality().smoothEdges);
    EXPECT_TRUE(renderer_->Quality().adaptive);
    for (int i = 0; i < 40; ++i) Draw(control, QualityLevel::Auto, 5.0f);
    EXPECT_GT(renderer_->RenderScale(), 0.5f) << "fast frames still grow the scene";
    EXPECT_FALSE(renderer_->Quality().smoothEdges) << "the blur stays off while the level holds";
    // Leaving Auto for a single frame is enough: choosing it again starts the level anew with its
    // blur.
    Draw(control, QualityLevel::High);
    Draw(control, QualityLevel::Auto);
    EXPECT_TRUE(renderer_->Quality().smoothEdges);
}

TEST_F(QualityOnRenderer, SmallPiecesLookAtAutoAsAtHigh) {
    // Pieces with short edges, which the cheap levels may light at their corners on a software
    // rasteriser: each keeps its material's colour, texture, tint, glow, fog and cut-out.
    static auto piece = MeshBuilder().Box({0.5f, 0.5f, 0.5f}).BuildShared();
    const std::uint8_t blue[] = {40, 60, 230, 255};
    // Two texels side by side, both white: the left has alpha 0 and the right alpha 255. With a
    // cutoff of 0.5 the left half is cut away.
    const std::uint8_t halves[] = {255, 255, 255, 0, 255, 255, 255, 255};
    const auto blueTex = Texture::FromRgba(1, 1, blue, nullptr, TextureFilter::Nearest);
    // Nearest filtering keeps the alpha at 0 or 255 with no blend between, and clamping stops the
    // opaque edge from wrapping round to the transparent texel.
    const auto halfTex = Texture::FromRgba(2, 1, halves, nullptr, TextureFilter::Nearest, TextureWrap::Clamp);
    struct Row {
        const char* name;
        std::shared_ptr<Material> material;
    };
    // Edits the material in place and hands back the same pointer, so a table row can be written
    // as one expression.
    auto with = [](std::shared_ptr<Material> m, auto&& edit) {
        edit(*m);
        return m;
    };
    const Row rows[] = {
        {"lit", Material::Lit({0.2f, 0.8f, 0.3f, 1})},
        {"lit textured",
         with(Material::Lit({1, 1, 1, 1}), [&](Material& m) { m.SetTexture("_MainTex", blueTex); })},
        {"lit tinted", with(Material::Lit({1, 1, 1, 1}),
                            [](Material& m) {
                                m.SetColor("_TintColor", {1, 0.3f, 0.1f, 1});
                            })},
        {"lit glowing", with(Material::Lit({0.1f, 0.1f, 0.1f, 1}),
                             [](Material& m) {
                                 m.SetColor("_Emission", {0.9f, 0.9f, 0.2f, 1});
                             })},
        {"lit cut out", with(Material::Lit({0.9f, 0.9f, 0.2f, 1}),
                             [&](Material& m) {
                                 m.SetTexture("_MainTex", halfTex);
                                 m.SetFloat("_Cutoff", 0.5f);
                             })},
        {"unlit textured",
         with(Material::Unlit({1, 1, 1, 1}), [&](Material& m) { m.SetTexture("_MainTex", blueTex); })},
    };
    RenderList list;
    list.camera.position = {0, 1.2f, -4};
    list.camera.LookAt({0, 0.25f, 0});
    list.camera.aspect = float(kSize.x) / float(kSize.y);
    list.lighting.sunDirection = {0.2f, -1, 0.3f};
    list.lighting.fogDensity = 0.05f;
    list.lighting.points.push_back({{0, 3, -1}, {1, 0.9f, 0.8f}, 2.0f, 10.0f});
    const int n = int(std::size(rows));
    // Pieces stand 0.8 apart in a row centred on x 0: with six of them, from -2 to 2. They are
    // half a unit wide, so gaps of 0.3 keep them from touching.
    auto at = [&](int i) { return glm::vec3(0.8f * float(i) - 0.4f * float(n - 1), 0.25f, 0.0f); };
    for (int i = 0; i < n; ++i)
        list.Add(piece, rows[i].material, glm::translate(glm::mat4(1.0f), at(i)), false);
    // Mean colour and count of the piece's pixels in a square around its centre on screen.
    auto look = [&](QualityLevel level) {
        // Not adapting keeps the scale fixed over the frames, so the pixel counts of the two
        // levels can be compared.
        QualityControl control(false);
        Image img;
        for (int frame = 0; frame < 12; ++frame) {  // the cheaper programs come a frame at a time
            window_->PumpEvents();
            control.Frame(*renderer_, level, 10.0f);
            renderer_->Draw(list, kSize);
            // The picture is read before the swap, after which the back buffer's contents are
            // undefined. The last frame's picture is the one that is kept.
            img = renderer_->ReadBackBuffer();
            window_->Swap();
        }
        std::vector<std::pair<glm::vec3, int>> out;
        for (int i = 0; i < n; ++i) {
            const glm::vec3 s = list.camera.WorldToScreen(at(i), glm::vec2(kSize));
            // Screen y counts up from the bottom and image rows count down from the top, so y is
            // turned over: 100 becomes 180 - 1 - 100 = 79.
            const int cx = int(s.x), cy = kSize.y - 1 - int(s.y);
            glm::vec3 sum(0.0f);
            int count = 0;
            for (int y = cy - 8; y <= cy + 8; ++y)
                for (int x = cx - 8; x <= cx + 8; ++x) {
                    const Rgba8 c = img.At(x, y);
                    if (c.x + c.y + c.z < 30) continue;  // the clear colour behind a cut-out
                    sum += glm::vec3(c.x, c.y, c.z);
                    ++count;
                }
            // With no pixels counted the sum is still zero and is returned as it is, which avoids
            // dividing by zero; the count of 0 then fails the test below.
            out.emplace_back(count ? sum / float(count) : sum, count);
        }
        return out;
    };
    const auto high = look(QualityLevel::High), cheap = look(QualityLevel::Auto);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(rows[i].name);
        // The square holds 17 * 17 = 289 pixels. The bound of 60 leaves room for the piece that is
        // half cut away, yet fails for one that is missing.
        EXPECT_GT(high[std::size_t(i)].second, 60);
        // Comparing the counts catches a cut-out lost at the cheap level, which the mean colour
        // alone would miss, since both halves of that piece are the same colour.
        EXPECT_NEAR(cheap[std::size_t(i)].second, high[std::size_t(i)].second, 20) << "pixels of the piece";
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(cheap[std::size_t(i)].first[c], high[std::size_t(i)].first[c], 24.0f)
                << "channel " << c;
    }
    EXPECT_TRUE(log_.Entries().empty()) << log_.Entries().front().text;
}

}  // namespace
}  // namespace hw::render
