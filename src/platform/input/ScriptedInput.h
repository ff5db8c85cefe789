#pragma once
// Scripted input: a timeline of changes for tests and `hoopwire --headless --input FILE`.
// One change per line, `TIME KIND ARGS`, time in simulated seconds from the session start,
// `#` starts a comment, blank lines (and a UTF-8 byte-order mark) are skipped, and a value holds
// until changed:
//
//   0.5 axis Vertical 1        # Horizontal, Vertical (-1..1), MouseX, MouseY ("Mouse X" too)
//   3.0 look 0 90              # the look angles: pitch, yaw in degrees
//   3.0 button Fire1 down      # Jump, Fire1, Fire2, Fire3
//   4.0 key Q down             # any key name of Key.h
//   5.0 touch 0 1126 504       # finger 0 down at (or moved to) a pixel, from the top-left, y down
//   5.5 touch 0 up             # finger 0 lifted
//   6.0 tap 770 60             # a tap on the UI at a pixel: the control there is clicked
//
// Lines may come in any time order; changes at the same time keep their file order.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input/InputSource.h"

namespace hw {

enum class ScriptKind : std::uint8_t { Axis, Look, InputButton, Key, Touch, Tap };

struct ScriptEvent {
    double time = 0.0;  // seconds from the script's origin
    ScriptKind kind = ScriptKind::Axis;
    Axis axis = Axis::Horizontal;
    InputButton button = InputButton::Jump;
    Key key = Key::Space;
    float value = 0.f;  // an axis value, or the look pitch
    float yaw = 0.f;    // the look yaw
    bool down = false;  // button, key and touch (false: the finger lifts)
    int finger = 0;     // touch
    Vec2 point{0.f};    // touch and tap: pixels from the top-left, y down
    int line = 0;       // 1-based line in the text it came from
};

struct ScriptError {
    int line = 0;
    std::string text;    // the line as written
    std::string reason;  // what is wrong with it
    // "line 3: unknown button "Fire4": 3.0 button Fire4 down"
    std::string Message() const;
};

struct ParsedScript {
    std::vector<ScriptEvent> events;  // sorted by time; empty when there are errors
    std::vector<ScriptError> errors;  // every bad line, in file order
    bool ok() const { return errors.empty(); }
    std::string ErrorText() const;  // the messages, one per line (the first 20, then how many more)
};

// Never throws: a line that does not parse becomes an error naming its number and text.
ParsedScript ParseScript(std::string_view text);
// Reads and parses a file; a file that cannot be read is an error on line 0.
ParsedScript LoadScriptFile(const std::string& path);

class ScriptedInput : public InputSource {
public:
    explicit ScriptedInput(std::vector<ScriptEvent> events);

    // Starts the script over with its time 0 at this world time (the session start).
    void SetOrigin(double worldTime);
    void Sample(const InputContext& context, InputFrame& frame) override;

    bool finished() const { return next_ >= events_.size(); }
    // The taps that came due since the last call, oldest first; whoever runs the UI clicks them.
    std::vector<Vec2> TakeTaps() { return std::exchange(taps_, {}); }
    std::size_t appliedCount() const { return next_; }

private:
    struct Latch {
        bool held = false;
        bool pressedSinceSample = false;
    };
    void Apply(const ScriptEvent& e);
    static void Set(Latch& latch, bool down);
    void ResetState();

    std::vector<ScriptEvent> events_;
    std::size_t next_ = 0;
    double origin_ = 0.0;
    float axes_[kAxisCount] = {};
    Latch buttons_[kButtonCount] = {};
    Latch keys_[kKeyCount] = {};
    std::optional<LookOverride> look_;
    std::uint32_t lookSerial_ = 0;
    struct Finger {
        int id = 0;
        Vec2 position{0.f};
        Vec2 sampled{0.f};  // where the last sample saw it
        bool began = true;  // not sampled yet
        bool lifted = false;
        bool gone = false;  // its end was reported
    };
    std::vector<Finger> fingers_;
    std::vector<Vec2> taps_;
};

}  // namespace hw
