#include <gtest/gtest.h>

#include "platform/render/BitmapFont.h"
#include "platform/render/Material.h"
#include "platform/render/TextTexture.h"

namespace hw::render {
namespace {

TEST(Material, NamedPropertiesKeepTheirTypes) {
    Material m;
    m.SetColor("_Color", {1, 0, 0, 1});
    m.SetFloat("_MinY", 0.4f);
    EXPECT_EQ(m.GetColor("_Color"), glm::vec4(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(m.GetFloat("_MinY"), 0.4f);
    // A missing property, or one read as another type, gives the fallback.
    EXPECT_FLOAT_EQ(m.GetFloat("_Color", -1.0f), -1.0f);
    EXPECT_EQ(m.GetColor("_Missing", glm::vec4(0.5f)), glm::vec4(0.5f));
    EXPECT_EQ(m.GetTexture("_MainTex"), nullptr);
    // Offset and scale share one vector and leave each other alone.
    m.SetTextureScale("_MainTex", {1, 0.047f});
    m.SetTextureOffset("_MainTex", {0.25f, 0.95f});
    EXPECT_EQ(m.GetTextureScale("_MainTex"), glm::vec2(1, 0.047f));
    EXPECT_EQ(m.GetTextureOffset("_MainTex"), glm::vec2(0.25f, 0.95f));
    EXPECT_EQ(m.GetVector("_MainTex_ST"), glm::vec4(1, 0.047f, 0.25f, 0.95f));
    // A clone is independent.
    auto copy = m.Clone();
    copy->SetColor("_Color", {0, 1, 0, 1});
    EXPECT_EQ(m.GetColor("_Color"), glm::vec4(1, 0, 0, 1));
}

TEST(Text, HostileNamesAreDrawnSafely) {
    EXPECT_EQ(BitmapFont::Sanitize("Nova"), "Nova");
    EXPECT_EQ(BitmapFont::Sanitize("Zo\xc3\xab\x01\x7f"), "Zo????");
    EXPECT_EQ(BitmapFont::Sanitize(std::string(1000, 'a')).size(), BitmapFont::kMaxChars);
    // Whatever comes in, a texture of sane size comes out.
    for (const std::string& text :
         {std::string(), std::string("\xff\xfe"), std::string(300, 'W'), std::string("a\nb")}) {
        const Image img = TextTexture::RenderImage(text, TextTexture::NameTagStyle({0.15f, 0.35f, 0.9f, 1}));
        EXPECT_GT(img.Width(), 0);
        EXPECT_GT(img.Height(), 0);
        EXPECT_LE(img.Width(), 16384);
    }
}

TEST(Text, InkIsTheTextColourInsideItsOutline) {
    TextStyle style;
    style.textColor = {1, 1, 0, 1};
    style.outlineColor = {0, 0, 1, 1};
    style.outline = 2;
    style.scale = 4;
    const Image img = TextTexture::RenderImage("H", style);
    int text = 0, outline = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            const Rgba8 c = img.At(x, y);
            if (c == Rgba8(255, 255, 0, 255)) ++text;
            if (c == Rgba8(0, 0, 255, 255)) ++outline;
        }
    EXPECT_GT(text, 50);
    EXPECT_GT(outline, 50);
    // The border rows are clear: the outline sits inside the image.
    for (int x = 0; x < img.Width(); ++x) EXPECT_EQ(img.At(x, 0).w, 0);
}

}  // namespace
}  // namespace hw::render
