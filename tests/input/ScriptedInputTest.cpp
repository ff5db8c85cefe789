/*
 * Checks the text script format and its playback as input. The parsing tests turn script text into
 * events or errors and compare them with tables. The playback tests hand the parsed events to a
 * ScriptedInput source, step a World in 1/60 s frames and read the outcome through Controls. For
 * most of them Play records one Seen per frame and FramesWhere turns that record into frame
 * numbers, so a script time multiplied by 60 gives the frame to expect.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"

namespace hw {
namespace {

constexpr float kFrame = 1.f / 60.f;

// One script line and the event it should give. The test compares just the fields that the line's
// kind uses, so a row can leave the trailing ones at their defaults.
struct GoodLine {
    const char* text;
    double time;
    ScriptKind kind;
    float value;  // axis value or pitch
    float yaw;
    bool down;
    Axis axis = Axis::Horizontal;
    InputButton button = InputButton::Jump;
    Key key = Key::Space;
};

TEST(ParseScript, ReadsEveryKindOfLine) {
    const GoodLine table[] = {
        {"0.5 axis Vertical 1", 0.5, ScriptKind::Axis, 1.f, 0, false, Axis::Vertical},
        {"2 axis Horizontal -0.25", 2, ScriptKind::Axis, -0.25f, 0, false, Axis::Horizontal},
        {"1 axis MouseX 2.5", 1, ScriptKind::Axis, 2.5f, 0, false, Axis::MouseX},
        {"1 axis \"Mouse X\" -4", 1, ScriptKind::Axis, -4.f, 0, false, Axis::MouseX},
        {"1 axis Mouse Y 3", 1, ScriptKind::Axis, 3.f, 0, false, Axis::MouseY},
        {"3.0 look 0 90", 3, ScriptKind::Look, 0.f, 90.f, false},
        {"3.0 look -12.5 450   # turned past a full circle", 3, ScriptKind::Look, -12.5f, 450.f, false},
        {"3.0 button Fire1 down", 3, ScriptKind::InputButton, 0, 0, true, Axis::Horizontal, InputButton::Fire1},
        {"3.8 BUTTON fire1 UP", 3.8, ScriptKind::InputButton, 0, 0, false, Axis::Horizontal, InputButton::Fire1},
        {"4 button Jump down", 4, ScriptKind::InputButton, 0, 0, true, Axis::Horizontal, InputButton::Jump},
        {"4.0 key Q down", 4, ScriptKind::Key, 0, 0, true, Axis::Horizontal, InputButton::Jump, Key::Q},
        {"\t4.2  key LeftShift up  ", 4.2, ScriptKind::Key, 0, 0, false, Axis::Horizontal, InputButton::Jump,
         Key::LeftShift},
        {"5 key 1 up", 5, ScriptKind::Key, 0, 0, false, Axis::Horizontal, InputButton::Jump, Key::Alpha1},
        {"5 key Alpha2 down\r", 5, ScriptKind::Key, 0, 0, true, Axis::Horizontal, InputButton::Jump, Key::Alpha2},
    };
    for (const GoodLine& g : table) {
        SCOPED_TRACE(g.text);
        const ParsedScript p = ParseScript(g.text);
        ASSERT_TRUE(p.ok()) << p.ErrorText();
        ASSERT_EQ(p.events.size(), 1u);
        const ScriptEvent& e = p.events[0];
        EXPECT_DOUBLE_EQ(e.time, g.time);
        EXPECT_EQ(e.kind, g.kind);
        EXPECT_EQ(e.line, 1);
        switch (g.kind) {
            case ScriptKind::Axis:
                EXPECT_EQ(e.axis, g.axis);
                EXPECT_FLOAT_EQ(e.value, g.value);
                break;
            // A look event carries its pitch in value. The row with 450 shows that yaw is kept as
            // written and not wrapped to 90.
            case ScriptKind::Look:
                EXPECT_FLOAT_EQ(e.value, g.value);
                EXPECT_FLOAT_EQ(e.yaw, g.yaw);
                break;
            case ScriptKind::InputButton:
                EXPECT_EQ(e.button, g.button);
                EXPECT_EQ(e.down, g.down);
                break;
            case ScriptKind::Key:
                EXPECT_EQ(e.key, g.key);
                EXPECT_EQ(e.down, g.down);
                break;
            // Failing here keeps a pointer row that is added to this table from passing without
            // its finger and point being compared.
            case ScriptKind::Touch:
            case ScriptKind::Tap:
                ADD_FAILURE() << "pointer lines have their own table";
                break;
        }
    }
    struct PointerLine {
        const char* text;
        ScriptKind kind;
        int finger;
        bool down;
        Vec2 point;
    };
    // An up line names no position and leaves the point at (0, 0). A tap reports finger 0 and down
    // as false, although it does carry a point.
    for (const PointerLine& g : {PointerLine{"1 touch 0 1126 504", ScriptKind::Touch, 0, true, {1126, 504}},
                                 PointerLine{"1 TOUCH 3 12.5 0", ScriptKind::Touch, 3, true, {12.5f, 0}},
                                 PointerLine{"1 touch 3 up", ScriptKind::Touch, 3, false, {0, 0}},
                                 PointerLine{"1 tap 770 60", ScriptKind::Tap, 0, false, {770, 60}}}) {
        SCOPED_TRACE(g.text);
        const ParsedScript p = ParseScript(g.text);
        ASSERT_TRUE(p.ok()) << p.ErrorText();
        const ScriptEvent& e = p.events.at(0);
        EXPECT_EQ(e.kind, g.kind);
        EXPECT_EQ(e.finger, g.finger);
        EXPECT_EQ(e.down, g.down);
        EXPECT_EQ(e.point, g.point);
    }
}

TEST(ParseScript, ABadLineIsAnErrorNamingItsNumberAndText) {
    // Two unquoted words are read together as one axis name, which is why Mouse Z is reported
    // whole. The -1..1 limit applies to Vertical here, while the table of good lines accepts 2.5
    // for MouseX. Words such as nan and inf are refused even though C number parsing would take
    // them.
    const std::pair<const char*, const char*> table[] = {
        {"abc axis Vertical 1", "bad time"},
        {"1.0s axis Vertical 1", "bad time"},
        {"-1 axis Vertical 1", "negative time"},
        {"1", "expected TIME KIND ARGS"},
        {"1 wiggle Q", "unknown kind"},
        {"1 axis Vertical", "expected TIME axis NAME VALUE"},
        {"1 axis Sideways 1", "unknown axis \"Sideways\""},
        {"1 axis Mouse Z 1", "unknown axis \"Mouse Z\""},
        {"1 axis Vertical 1.5", "outside -1..1"},
        {"1 axis Vertical one", "bad axis value"},
        {"1 axis Vertical nan", "bad axis value"},
        {"1 axis \"Mouse X 1", "unterminated quote"},
        {"1 look 10", "expected TIME look PITCH YAW"},
        {"1 look x 10", "bad pitch"},
        {"1 look 10 inf", "bad yaw"},
        {"1 button Fire4 down", "unknown button \"Fire4\""},
        {"1 button Fire1 pressed", "expected down or up"},
        {"1 button Fire1", "expected TIME button NAME down|up"},
        {"1 key Shift down", "unknown key \"Shift\""},
        {"1 key Q down now", "expected TIME key NAME down|up"},
        {"1 touch 0", "expected TIME touch FINGER X Y or TIME touch FINGER up"},
        {"1 touch 0 down", "expected up or X Y"},
        {"1 touch 10 5 5", "bad finger"},
        {"1 touch -1 5 5", "bad finger"},
        {"1 touch 0 5 y", "bad y"},
        {"1 touch 0 -5 5", "point outside the screen"},
        {"1 tap 5", "expected TIME tap X Y"},
        {"1 tap x 5", "bad x"},
        {"1 tap 5 inf", "bad y"},
    };
    for (const auto& [line, reason] : table) {
        SCOPED_TRACE(line);
        // The comment, the empty line and the good key line put the tested line at number 4, which
        // proves that skipped lines still count. The good key line also gives the parser an event
        // that it must drop once an error turns up.
        const ParsedScript p = ParseScript(std::string("# my script\n\n0 key W down\n") + line + "\n");
        ASSERT_EQ(p.errors.size(), 1u);
        EXPECT_EQ(p.errors[0].line, 4);
        EXPECT_EQ(p.errors[0].text, line);
        EXPECT_NE(p.errors[0].reason.find(reason), std::string::npos) << p.errors[0].reason;
        const std::string message = p.errors[0].Message();
        // With a start position of 0, rfind can match just at the beginning, so this is a
        // starts-with test.
        EXPECT_EQ(message.rfind("line 4: ", 0), 0u) << message;
        EXPECT_NE(message.find(line), std::string::npos) << message;
        EXPECT_TRUE(p.events.empty()) << "a broken script is never half played";
    }

    // Every bad line is reported, in order.
    const ParsedScript p = ParseScript("1 key Q down\n1 key Q sideways\n# fine\n2 look 1\n3 key Q up\n");
    ASSERT_EQ(p.errors.size(), 2u);
    EXPECT_EQ(p.errors[0].line, 2);
    EXPECT_EQ(p.errors[1].line, 4);
    EXPECT_EQ(p.ErrorText(), p.errors[0].Message() + "\n" + p.errors[1].Message() + "\n");
}

TEST(ParseScript, SortsByTimeKeepingFileOrderForEqualTimes) {
    const ParsedScript p = ParseScript(
        "2 key Q down\n"
        "   # a comment line\n"
        "1 axis Vertical 1\n"
        "\n"
        "2 key Q up\n"
        "1 axis Vertical 0\n"
        "0.5 look 0 0\n");
    ASSERT_TRUE(p.ok()) << p.ErrorText();
    std::vector<int> lines;
    for (const auto& e : p.events) lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<int>{7, 3, 6, 1, 5}));
    EXPECT_TRUE(ParseScript("").ok());
    EXPECT_TRUE(ParseScript("# nothing\n\n   \n").events.empty());
}

TEST(ParseScript, LoadsFilesAndReportsOnesThatCannotBeRead) {
    const auto path = std::filesystem::temp_directory_path() / "hoopwire_input_script_test.txt";
    {
        // The enclosing block destroys the stream, which flushes and closes the file before it is
        // loaded.
        std::ofstream out(path);
        out << "0.5 axis Vertical 1\n1 key Q down\n";
    }
    const ParsedScript p = LoadScriptFile(path.string());
    // Removed ahead of the assertions, because a failed ASSERT returns from the test and would
    // leave the file behind. The same path then serves as the file that cannot be read.
    std::filesystem::remove(path);
    ASSERT_TRUE(p.ok()) << p.ErrorText();
    EXPECT_EQ(p.events.size(), 2u);

    const ParsedScript missing = LoadScriptFile(path.string());
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_NE(missing.errors[0].Message().find("cannot read"), std::string::npos);
    EXPECT_NE(missing.errors[0].Message().find(path.string()), std::string::npos);
}

// What the game saw in one frame.
struct Seen {
    double time;
    float vertical, mouseX;
    bool fireDown, fireHeld, fireUp, qDown, qHeld, qUp, jumpHeld;
    std::optional<LookOverride> look;
    bool lookChanged;
};

// Reads the controls after each frame has run, so entry i describes frame i + 1 of this call. No
// frame goes unread, which is what catches down and up edges that last a single frame. A second
// call carries on from the world's current time but numbers its entries from 0 again.
std::vector<Seen> Play(World& world, Controls& c, int frames) {
    std::vector<Seen> seen;
    for (int i = 0; i < frames; ++i) {
        world.Frame(kFrame);
        // The values follow the order of Seen's members. Most of them are bools, so a swapped pair
        // would still compile and just record the wrong thing.
        seen.push_back({world.time().time, c.GetAxisRaw("Vertical"), c.GetAxis("Mouse X"),
                        c.GetButtonDown("Fire1"), c.GetButton("Fire1"), c.GetButtonUp("Fire1"),
                        c.GetKeyDown(Key::Q), c.GetKey(Key::Q), c.GetKeyUp(Key::Q), c.GetButton(InputButton::Jump),
                        c.lookOverride(), c.lookOverrideChanged()});
    }
    return seen;
}

// Returns the frames whose record satisfies pred, in rising order. Index 29 is returned as 30, the
// frame at 0.5 s when the recording began at time zero.
template <class Pred>
std::vector<int> FramesWhere(const std::vector<Seen>& seen, Pred pred) {
    std::vector<int> out;
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (pred(seen[i])) out.push_back(static_cast<int>(i) + 1);  // 1-based frame numbers
    return out;
}

TEST(ScriptedInput, PlaysBackOnTheWorldsClock) {
    const ParsedScript p = ParseScript(R"(
0.5 axis Vertical 1
2.5 axis Vertical 0
3.0 look 0 90
3.0 button Fire1 down
3.8 button Fire1 up
4.0 key Q down
4.0 key Q up          # a tap: pressed and released at once
1.0 axis MouseX 2
1.5 axis "Mouse X" 0
4.5 key Space down
)");
    ASSERT_TRUE(p.ok()) << p.ErrorText();
    World world;
    Controls& c = Controls::Install(world);
    auto& script = c.AddSource(std::make_unique<ScriptedInput>(p.events));
    const auto seen = Play(world, c, 300);  // frame n runs at n/60 s

    // Vertical is 1 from 0.5 s, frame 30, until 2.5 s, frame 150, where it already reads 0. That
    // leaves frames 30 to 149, and the count of 120 shows there is no gap between them.
    const auto moving = FramesWhere(seen, [](const Seen& s) { return s.vertical == 1.f; });
    ASSERT_FALSE(moving.empty());
    EXPECT_EQ(moving.front(), 30);
    EXPECT_EQ(moving.back(), 149);
    EXPECT_EQ(moving.size(), 120u);

    // 3.0 s is frame 180 and 3.8 s is frame 228. The release frame no longer counts as held, so
    // held covers 180 to 227, which is 48 frames.
    EXPECT_EQ(FramesWhere(seen, [](const Seen& s) { return s.fireDown; }), std::vector<int>{180});
    EXPECT_EQ(FramesWhere(seen, [](const Seen& s) { return s.fireUp; }), std::vector<int>{228});
    EXPECT_EQ(FramesWhere(seen, [](const Seen& s) { return s.fireHeld; }).size(), 48u);

    // Both edges have to show in frame 240 although Q never reads as held, so a press shorter than
    // a frame still reaches the game.
    EXPECT_EQ(FramesWhere(seen, [](const Seen& s) { return s.qDown && s.qUp; }), std::vector<int>{240});
    EXPECT_TRUE(FramesWhere(seen, [](const Seen& s) { return s.qHeld; }).empty());

    // Mouse X is 2 from 1.0 s to 1.5 s, frames 60 to 89, hence 30 frames of 2. These lines stand
    // after later ones in the script, so the result also depends on the events being sorted.
    float mouseTotal = 0.f;
    for (const Seen& s : seen) mouseTotal += s.mouseX;
    EXPECT_FLOAT_EQ(mouseTotal, 2.f * 30) << "a held Mouse X moves the same amount every frame";

    // Index 178 is frame 179, the last one before 3.0 s, and index 179 is frame 180.
    EXPECT_FALSE(seen[178].look);
    ASSERT_TRUE(seen[179].look);
    EXPECT_EQ(seen[179].look->pitch, 0.f);
    EXPECT_EQ(seen[179].look->yaw, 90.f);
    // The changed flag marks one frame, while the override itself stays in place to the end.
    EXPECT_EQ(FramesWhere(seen, [](const Seen& s) { return s.lookChanged; }), std::vector<int>{180});
    EXPECT_TRUE(seen.back().look) << "the look holds until changed";

    EXPECT_EQ(FramesWhere(seen, [](const Seen& s) { return s.jumpHeld; }).front(), 270)
        << "a scripted Space key presses Jump through the keyboard binding";
    // The last event is at 4.5 s and 300 frames reach 5 s, so nothing is left to play.
    EXPECT_TRUE(script.finished());
}

// A finger begins, moves or stays, ends once, and is gone; a finger lifted in the frame it came
// down still begins first. Taps wait for whoever runs the UI.
TEST(ScriptedInput, TouchesAndTaps) {
    const ParsedScript p = ParseScript(R"(
0.1 touch 0 100 200
0.2 touch 0 150 220
0.2 touch 1 900 300
0.2 touch 1 up
0.3 touch 0 up
0.3 tap 770 60
0.3 tap 10 10
)");
    ASSERT_TRUE(p.ok()) << p.ErrorText();
    World world;
    Controls& c = Controls::Install(world);
    auto& script = c.AddSource(std::make_unique<ScriptedInput>(p.events));
    struct Frame {
        int finger;
        TouchPhase phase;
        Vec2 at, delta;
    };
    std::vector<std::vector<Frame>> seen;
    std::vector<std::size_t> tapsAt;
    for (int i = 0; i < 24; ++i) {
        world.Frame(kFrame);
        std::vector<Frame> now;
        for (const Touch& t : c.touches()) now.push_back({t.fingerId, t.phase, t.position, t.deltaPosition});
        seen.push_back(now);
        // The size of seen, taken after the push, is the 1-based number of the current frame.
        // TakeTaps has to empty the queue, or frame 19 and later would be recorded as well.
        if (!script.TakeTaps().empty()) tapsAt.push_back(seen.size());
    }
    // Takes a 1-based frame number, while seen is indexed from 0: phases(6) and seen[5] describe
    // the same frame, the one at 0.1 s.
    auto phases = [&](std::size_t frame) {
        std::vector<std::pair<int, TouchPhase>> out;
        for (const Frame& f : seen[frame - 1]) out.emplace_back(f.finger, f.phase);
        return out;
    };
    using P = std::vector<std::pair<int, TouchPhase>>;
    EXPECT_TRUE(seen[4].empty());
    EXPECT_EQ(phases(6), (P{{0, TouchPhase::Began}}));
    EXPECT_EQ(seen[5][0].at, Vec2(100, 200));
    EXPECT_EQ(seen[5][0].delta, Vec2(0, 0));
    EXPECT_EQ(phases(7), (P{{0, TouchPhase::Stationary}}));
    EXPECT_EQ(phases(12), (P{{0, TouchPhase::Moved}, {1, TouchPhase::Began}}));
    // From (100, 200) to (150, 220) the finger moved by (50, 20).
    EXPECT_EQ(seen[11][0].delta, Vec2(50, 20));
    // Finger 1 was lifted at 0.2 s too, but a touch shows one phase per frame, so its end is put
    // off from frame 12 to frame 13.
    EXPECT_EQ(phases(13), (P{{0, TouchPhase::Stationary}, {1, TouchPhase::Ended}}));
    EXPECT_EQ(phases(18), (P{{0, TouchPhase::Ended}}));
    EXPECT_TRUE(seen[18].empty());
    EXPECT_EQ(tapsAt, std::vector<std::size_t>{18}) << "both taps of 0.3 s, in one frame";
}

TEST(ScriptedInput, TimeZeroIsTheOriginSetAtTheSessionStart) {
    const ParsedScript p = ParseScript("0.5 key Q down\n");
    ASSERT_TRUE(p.ok());
    World world;
    Controls& c = Controls::Install(world);
    auto& script = c.AddSource(std::make_unique<ScriptedInput>(p.events));
    // Forty frames pass the event at 0.5 s, which falls in frame 30, so Q is held when the origin
    // moves.
    for (int i = 0; i < 40; ++i) world.Frame(kFrame);
    ASSERT_TRUE(c.GetKey(Key::Q));

    script.SetOrigin(world.time().frameTime);  // the session starts now, at 40/60 s
    const auto seen = Play(world, c, 60);
    EXPECT_FALSE(seen[0].qHeld) << "starting over releases what the script held";
    EXPECT_TRUE(seen[0].qUp);
    // The second recording starts at world frame 41, so its frame 30 is world frame 70. That is
    // 70/60 s, which lies 0.5 s after the new origin at 40/60 s.
    EXPECT_EQ(FramesWhere(seen, [](const Seen& s) { return s.qDown; }), std::vector<int>{30});
}

}  // namespace
}  // namespace hw
