/*
 * Pins down how marked-up text becomes styled runs and how HTML colour strings turn into colours
 * and back. Small builders make the expected runs, and tables pair an input with its result, so a
 * new case is one more row. ParseRichText is compared run by run, while StripRichText and the Text
 * widget are checked for the bare words a reader sees. ToHtmlColor is both a subject of the tests
 * and the colour printer for failing runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"

namespace hw {

// Readable failures for run lists.
void PrintTo(const TextRun& r, std::ostream* os) {
    *os << "{\"" << r.text << "\"";
    // Alpha is printed too, or two runs that differ in opacity alone would look equal in a failure
    // message.
    if (r.color) *os << " " << ToHtmlColor(*r.color, true);
    if (r.bold) *os << " b";
    if (r.italic) *os << " i";
    if (r.size) *os << " size=" << *r.size;
    *os << "}";
}

namespace {

// Dividing bytes by 255 gives the floats that a parsed hex pair is compared with: 0x80 is 128, or
// about 0.502.
Color Rgb(int r, int g, int b, int a = 255) {
    return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

TextRun Plain(std::string text) {
    return TextRun{std::move(text)};
}
TextRun Colored(std::string text, Color c) {
    return TextRun{std::move(text), c};
}
TextRun Bold(std::string text) {
    return TextRun{std::move(text), std::nullopt, true};
}
TextRun Italic(std::string text) {
    return TextRun{std::move(text), std::nullopt, false, true};
}

struct RichCase {
    const char* input;
    std::vector<TextRun> runs;
};

TEST(RichText, ParsesTagsAndKeepsAnythingElseAsTyped) {
    TextRun boldItalic{"both", std::nullopt, true, true};
    TextRun big{"big", std::nullopt, false, false, 40.0f};
    TextRun bigRed{"x", Rgb(255, 0, 0), true, false, 12.5f};
    // Expected runs stand in reading order. In the nested colour row the inner blue covers b alone
    // and red returns for c. A pair of tags with nothing between them yields no run.
    const RichCase cases[] = {
        {"Ping 80", {Plain("Ping 80")}},
        {"", {}},
        {"SCORED BY: \n<color=#307AFF>Nick</color>\n12 OVR",
         {Plain("SCORED BY: \n"), Colored("Nick", Rgb(0x30, 0x7a, 0xff)), Plain("\n12 OVR")}},
        {"<color=#30FF3A80>half</color>", {Colored("half", Rgb(0x30, 0xff, 0x3a, 0x80))}},
        {"<color=#FFF>w</color>", {Colored("w", Rgb(255, 255, 255))}},
        {"<color=orange>o</color><color=Grey>g</color>",
         {Colored("o", Rgb(255, 165, 0)), Colored("g", Rgb(128, 128, 128))}},
        {"<color=\"red\">q</color>", {Colored("q", Rgb(255, 0, 0))}},
        {"<b>bold <i>both</i></b> none", {Bold("bold "), boldItalic, Plain(" none")}},
        {"<size=40>big</size>", {big}},
        {"<color=red><b><size=12.5>x</size></b></color>", {bigRed}},
        {"<color=red>a<color=blue>b</color>c</color>",
         {Colored("a", Rgb(255, 0, 0)), Colored("b", Rgb(0, 0, 255)), Colored("c", Rgb(255, 0, 0))}},
        {"<b></b>", {}},
        // Unbalanced, misnested, unknown or malformed tags stay literal.
        {"<b>unclosed", {Plain("<b>unclosed")}},
        {"stray </b> close", {Plain("stray </b> close")}},
        {"<b><i>x</b></i>", {Plain("<b>"), Italic("x</b>")}},
        {"<foo>bar</foo>", {Plain("<foo>bar</foo>")}},
        {"<color=notacolour>x</color>", {Plain("<color=notacolour>x</color>")}},
        {"<size=-3>x</size>", {Plain("<size=-3>x</size>")}},
        {"<size=big>x</size>", {Plain("<size=big>x</size>")}},
        {"<b=1>x</b>", {Plain("<b=1>x</b>")}},
        {"<color>x</color>", {Plain("<color>x</color>")}},
        {"a < b > c", {Plain("a < b > c")}},
        {"1 < 2 <b>x</b>", {Plain("1 < 2 "), Bold("x")}},
        {"<color=#FFFFFF><3 you</color>", {Colored("<3 you", Rgb(255, 255, 255))}},
        {"tail <", {Plain("tail <")}},
    };
    for (const RichCase& c : cases) EXPECT_EQ(ParseRichText(c.input), c.runs) << c.input;
}

TEST(RichText, StrippingLeavesWhatThePlayerReads) {
    // The italic tag has no closing partner, so it counts as text and survives stripping.
    EXPECT_EQ(StripRichText("<color=#FF3A30>Red</color> <b>wins</b> <i>5 - 3"), "Red wins <i>5 - 3");

    Text label("notifText");
    label.text = "<b>GOAL</b>";
    EXPECT_EQ(label.PlainText(), "GOAL");
    label.richText = false;  // tags show as typed
    EXPECT_EQ(label.PlainText(), "<b>GOAL</b>");
    EXPECT_EQ(label.Runs(), std::vector<TextRun>{Plain("<b>GOAL</b>")});
}

TEST(HtmlColor, ParsesTheEngineForms) {
    struct Case {
        const char* text;
        std::optional<Color> color;
    };
    // In the short forms each digit is doubled, so a final 8 becomes alpha 0x88. Five digits, a
    // lacking # or a trailing space give no colour, while names match in either case.
    const Case cases[] = {
        {"#FF0000", Rgb(255, 0, 0)},
        {"#ff000080", Rgb(255, 0, 0, 0x80)},
        {"#F00", Rgb(255, 0, 0)},
        {"#F008", Rgb(255, 0, 0, 0x88)},
        {"#373737", Rgb(0x37, 0x37, 0x37)},
        {"yellow", Rgb(255, 255, 0)},
        {"GRAY", Rgb(128, 128, 128)},
        {"FF0000", std::nullopt},
        {"#GG0000", std::nullopt},
        {"#12345", std::nullopt},
        {"#", std::nullopt},
        {"", std::nullopt},
        {"reddish", std::nullopt},
        {"#FF0000 ", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseHtmlColor(c.text), c.color) << c.text;
}

TEST(HtmlColor, WritesUpperCaseHexThatParsesBack) {
    EXPECT_EQ(ToHtmlColor(Rgb(0x30, 0x7a, 0xff)), "#307AFF");
    EXPECT_EQ(ToHtmlColor(Rgb(0x30, 0x7a, 0xff, 0x40), true), "#307AFF40");
    // Channels are clamped, then rounded: 1.5 ends at FF, -0.2 at 00, and 0.5 * 255 = 127.5 goes
    // up to 80 hex.
    EXPECT_EQ(ToHtmlColor(Color(1.5f, -0.2f, 0.5f, 1.0f)), "#FF0080");
    EXPECT_EQ(ToHtmlColor(Color(std::nanf(""), 0.0f, 0.0f, 1.0f)), "#000000");
    // The round trip needs the alpha pair. The text is #0CC86307; without its last two digits the
    // 7 would be lost.
    const Color c = Rgb(12, 200, 99, 7);
    EXPECT_EQ(ParseHtmlColor(ToHtmlColor(c, true)), c);
}

}  // namespace
}  // namespace hw
