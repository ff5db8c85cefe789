// Sections: parsing - playback.
#include "platform/input/ScriptedInput.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace hw {
namespace {

// ---- parsing ------------------------------------------------------------------------------------

// Whitespace-separated words; a double-quoted word may hold spaces ("Mouse X").
bool Tokenise(std::string_view line, std::vector<std::string>& words, std::string& reason) {
    // Each pass skips one blank, takes one quoted word or takes one bare word. A quote also ends a
    // bare word, so a"b c"d yields the three words a, b c and d.
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '"') {
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) {
                reason = "unterminated quote";
                return false;
            }
            // The quotes themselves are dropped, and an empty pair still yields an empty word, so
            // it counts towards the word totals the parsers check.
            words.emplace_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') ++i;
        words.emplace_back(line.substr(start, i - start));
    }
    return true;
}

template <class T>
std::optional<T> ParseNumber(std::string_view text) {
    // from_chars does not accept a leading plus, so it is removed first and "+1" reads as 1.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole word must be the number: "1.5x" fails, and so does "1.5" read as an int.
    // from_chars also accepts "inf" and "nan" for floating types, which the finite check turns
    // away.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<bool> ParseState(std::string_view word) {
    if (InputNameEquals(word, "down")) return true;
    if (InputNameEquals(word, "up")) return false;
    return std::nullopt;
}

// What a message echoes of the file: control bytes (a binary file, a terminal escape) as '?',
// and a long line cut, so every message stays one readable line.
std::string Shown(std::string_view s) {
    constexpr std::size_t kMaxShown = 60;
    bool cut = false;
    if (s.size() > kMaxShown) {
        // s[n] is the first byte to be dropped. If it is a UTF-8 continuation byte, the cut moves
        // back to the character's start: with a two-byte character at bytes 59 and 60, n becomes
        // 59 and the whole character goes.
        std::size_t n = kMaxShown;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;  // not inside a character
        s = s.substr(0, n);
        cut = true;
    }
    std::string out(s);
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, count as
    // below 0x20 and turn UTF-8 text into question marks.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return cut ? out + "..." : out;
}

// fmt rather than operator+: GCC 12 at -O3 reports a false overlap in string concatenation.
std::string Quoted(std::string_view s) {
    return fmt::format("\"{}\"", Shown(s));
}

// Fills `e` from the words after TIME; returns the reason when they do not fit.
std::optional<std::string> ParseAxis(const std::vector<std::string>& w, ScriptEvent& e) {
    std::string name;
    std::size_t valueAt = 0;
    // The name may be quoted or not: 1 axis "Mouse X" 2 has four words, while 1 axis Mouse X 2 has
    // five and its name is joined again here.
    if (w.size() == 4) {
        name = w[2];
        valueAt = 3;
    } else if (w.size() == 5 && InputNameEquals(w[2], "Mouse")) {
        name = "Mouse " + w[3];
        valueAt = 4;
    } else {
        return "expected TIME axis NAME VALUE";
    }
    const auto axis = AxisFromName(name);
    if (!axis) return fmt::format("unknown axis {}", Quoted(name));
    const auto value = ParseNumber<float>(w[valueAt]);
    if (!value) return fmt::format("bad axis value {}", Quoted(w[valueAt]));
    // Only the move axes are limited. Look values are amounts per frame and may be any finite
    // number.
    const bool move = *axis == Axis::Horizontal || *axis == Axis::Vertical;
    if (move && std::fabs(*value) > 1.f) return "move axis value outside -1..1: " + w[valueAt];
    e.kind = ScriptKind::Axis;
    e.axis = *axis;
    e.value = *value;
    return std::nullopt;
}

std::optional<std::string> ParseLook(const std::vector<std::string>& w, ScriptEvent& e) {
    if (w.size() != 4) return "expected TIME look PITCH YAW";
    const auto pitch = ParseNumber<float>(w[2]);
    const auto yaw = ParseNumber<float>(w[3]);
    if (!pitch) return fmt::format("bad pitch {}", Quoted(w[2]));
    if (!yaw) return fmt::format("bad yaw {}", Quoted(w[3]));
    // An event has no pitch field of its own: `value` carries the pitch for this kind, and Apply
    // reads it back from there.
    e.kind = ScriptKind::Look;
    e.value = *pitch;
    e.yaw = *yaw;
    return std::nullopt;
}

std::optional<std::string> ParsePress(const std::vector<std::string>& w, ScriptEvent& e, bool isKey) {
    if (w.size() != 4) return isKey ? "expected TIME key NAME down|up" : "expected TIME button NAME down|up";
    const auto state = ParseState(w[3]);
    if (!state) return fmt::format("expected down or up, got {}", Quoted(w[3]));
    e.down = *state;
    if (isKey) {
        const auto key = KeyFromName(w[2]);
        if (!key) return fmt::format("unknown key {}", Quoted(w[2]));
        e.kind = ScriptKind::Key;
        e.key = *key;
    } else {
        const auto button = ButtonFromName(w[2]);
        if (!button) return fmt::format("unknown button {}", Quoted(w[2]));
        e.kind = ScriptKind::InputButton;
        e.button = *button;
    }
    return std::nullopt;
}

// A pixel of the screen: x and y from the top-left, y down.
std::optional<std::string> ParsePoint(const std::string& xs, const std::string& ys, Vec2& out) {
    const auto x = ParseNumber<float>(xs);
    const auto y = ParseNumber<float>(ys);
    if (!x) return fmt::format("bad x {}", Quoted(xs));
    if (!y) return fmt::format("bad y {}", Quoted(ys));
    // The real screen size is not known while parsing, so this is only a coarse bound of 0 to
    // 100000 pixels on each axis.
    if (*x < 0.f || *y < 0.f || *x > 1e5f || *y > 1e5f) return "point outside the screen: " + xs + " " + ys;
    out = Vec2(*x, *y);
    return std::nullopt;
}

std::optional<std::string> ParseTouch(const std::vector<std::string>& w, ScriptEvent& e) {
    if (w.size() != 4 && w.size() != 5) return "expected TIME touch FINGER X Y or TIME touch FINGER up";
    const auto finger = ParseNumber<int>(w[2]);
    if (!finger || *finger < 0 || *finger > 9) return fmt::format("bad finger {} (0..9)", Quoted(w[2]));
    e.kind = ScriptKind::Touch;
    e.finger = *finger;
    // The word count picks the form: four words can only be a lift, five put the finger down or
    // move it. Which of those two it is depends on the fingers already down, so Apply decides it.
    if (w.size() == 4) {
        if (!InputNameEquals(w[3], "up")) return fmt::format("expected up or X Y, got {}", Quoted(w[3]));
        e.down = false;
        return std::nullopt;
    }
    e.down = true;
    return ParsePoint(w[3], w[4], e.point);
}

std::optional<std::string> ParseTap(const std::vector<std::string>& w, ScriptEvent& e) {
    if (w.size() != 4) return "expected TIME tap X Y";
    e.kind = ScriptKind::Tap;
    return ParsePoint(w[2], w[3], e.point);
}

// One non-blank line without its comment.
std::optional<std::string> ParseLine(std::string_view line, ScriptEvent& e) {
    // An empty result means success and a string is the reason for failure. After a failure `e`
    // may be partly filled, and ParseScript drops it.
    std::vector<std::string> w;
    std::string reason;
    if (!Tokenise(line, w, reason)) return reason;
    if (w.size() < 2) return "expected TIME KIND ARGS";
    const auto time = ParseNumber<double>(w[0]);
    if (!time) return fmt::format("bad time {}", Quoted(w[0]));
    if (*time < 0.0) return "negative time " + w[0];
    e.time = *time;
    if (InputNameEquals(w[1], "axis")) return ParseAxis(w, e);
    if (InputNameEquals(w[1], "look")) return ParseLook(w, e);
    if (InputNameEquals(w[1], "button")) return ParsePress(w, e, false);
    if (InputNameEquals(w[1], "key")) return ParsePress(w, e, true);
    if (InputNameEquals(w[1], "touch")) return ParseTouch(w, e);
    if (InputNameEquals(w[1], "tap")) return ParseTap(w, e);
    return "unknown kind " + Quoted(w[1]) + " (axis, look, button, key, touch, tap)";
}

std::string_view StripComment(std::string_view line) {
    // The comment is cut before the line is split into words, so a '#' starts one even between
    // quotes.
    const std::size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line;
}

}  // namespace

std::string ScriptError::Message() const {
    // The reason comes first and the offending line after it, shortened by Shown; an error without
    // a source line, such as an unreadable file, ends after the reason.
    return "line " + std::to_string(line) + ": " + reason + (text.empty() ? "" : ": " + Shown(text));
}

std::string ParsedScript::ErrorText() const {
    constexpr std::size_t kMaxListed = 20;  // a file that is no script at all is not listed whole
    std::string out;
    // With 25 errors, 20 are listed and the closing line says "and 5 more bad lines".
    for (std::size_t i = 0; i < errors.size() && i < kMaxListed; ++i) out += errors[i].Message() + "\n";
    if (errors.size() > kMaxListed) out += fmt::format("and {} more bad lines\n", errors.size() - kMaxListed);
    return out;
}

ParsedScript ParseScript(std::string_view text) {
    ParsedScript result;
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";  // what some editors put first
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        // Without a newline nl is npos and substr takes all that is left, so a last line that
        // lacks one is still parsed.
        std::string_view raw = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // Blank and comment lines are counted too, so the numbers in messages match those an
        // editor shows.
        ++lineNumber;
        const std::string_view line = StripComment(raw);
        if (line.empty()) continue;
        ScriptEvent e;
        e.line = lineNumber;
        if (auto reason = ParseLine(line, e)) {
            // The message quotes the line with its comment and indentation; only the carriage
            // return of a Windows line ending goes, which Shown would otherwise print as '?'.
            if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            result.errors.push_back({lineNumber, std::string(raw), *reason});
            continue;
        }
        result.events.push_back(e);
    }
    // Parsing goes on after a bad line so that all errors are reported together, but then no
    // events are handed out and half a script cannot be played.
    if (!result.ok()) result.events.clear();
    // Lines may stand in any order in the file. The sort is stable because events at the same time
    // must keep file order: a key's down and up at 1.0 would otherwise swap and leave it held.
    std::stable_sort(result.events.begin(), result.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
    return result;
}

ParsedScript LoadScriptFile(const std::string& path) {
    auto failed = [&path](std::string_view why) {
        ParsedScript f;
        f.errors.push_back({0, "", fmt::format("cannot read input script \"{}\"{}", path, why)});
        return f;
    };
    // A folder opens like a file here and reads as empty: it would play as a script with no lines.
    std::error_code ec;
    // The error_code form does not throw for a missing path; it returns false, and the open below
    // then reports the failure.
    if (std::filesystem::is_directory(path, ec)) return failed(": it is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) return failed("");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return failed("");
    return ParseScript(text.str());
}

// ---- playback -----------------------------------------------------------------------------------

ScriptedInput::ScriptedInput(std::vector<ScriptEvent> events) : events_(std::move(events)) {
    // Sample stops at the first event that is not yet due, so the list must be in time order even
    // when it was not built by ParseScript.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
}

void ScriptedInput::SetOrigin(double worldTime) {
    // Event times count from this origin: with an origin of 10, an event at 2.5 is due at world
    // time 12.5. Playback also rewinds to the first event with everything released.
    origin_ = worldTime;
    next_ = 0;
    ResetState();
}

void ScriptedInput::ResetState() {
    // lookSerial_ is left alone on purpose of its contract: serials must keep growing, so a look
    // set after a rewind still differs from the last one before it.
    std::fill(std::begin(axes_), std::end(axes_), 0.f);
    std::fill(std::begin(buttons_), std::end(buttons_), Latch{});
    std::fill(std::begin(keys_), std::end(keys_), Latch{});
    look_.reset();
    fingers_.clear();
    taps_.clear();
}

void ScriptedInput::Set(Latch& latch, bool down) {
    // Only a change from up to down counts as a press. Down and up between two samples leave
    // `held` false and this flag true, which Sample reports as a tap, so short presses are not
    // lost.
    if (down && !latch.held) latch.pressedSinceSample = true;
    latch.held = down;
}

void ScriptedInput::Apply(const ScriptEvent& e) {
    switch (e.kind) {
        case ScriptKind::Axis:
            // The value stays until another event sets the axis; a script returns it to 0 with a
            // line of its own.
            axes_[Index(e.axis)] = e.value;
            break;
        case ScriptKind::Look:
            look_ = LookOverride{e.value, e.yaw, ++lookSerial_};
            break;
        case ScriptKind::InputButton:
            Set(buttons_[Index(e.button)], e.down);
            break;
        case ScriptKind::Key:
            Set(keys_[Index(e.key)], e.down);
            break;
        case ScriptKind::Touch: {
            auto it = std::find_if(fingers_.begin(), fingers_.end(), [&e](const Finger& f) { return f.id == e.finger; });
            if (!e.down) {
                // The finger is only marked here. It has to stay in the list until Sample has
                // reported its end.
                if (it != fingers_.end()) it->lifted = true;
            } else if (it == fingers_.end() || it->lifted) {
                if (it != fingers_.end()) fingers_.erase(it);  // lifted and put down within one frame
                fingers_.push_back(Finger{e.finger, e.point, e.point});
            } else {
                // `sampled` keeps the position last reported, so several moves within one frame
                // add up to one delta.
                it->position = e.point;
            }
            break;
        }
        case ScriptKind::Tap:
            taps_.push_back(e.point);
            break;
    }
}

void ScriptedInput::Sample(const InputContext& context, InputFrame& frame) {
    // A microsecond of slack: frame times summed from float steps must not miss a change by rounding.
    while (next_ < events_.size() && origin_ + events_[next_].time <= context.time + 1e-6)
        Apply(events_[next_++]);

    // Moves compete with other sources by strength while look is summed. A "Mouse X" of 2
    // therefore adds 2 in every frame until the script changes it.
    frame.AddMove(Vec2(axes_[Index(Axis::Horizontal)], axes_[Index(Axis::Vertical)]));
    frame.AddLook(Vec2(axes_[Index(Axis::MouseX)], axes_[Index(Axis::MouseY)]));
    for (std::size_t b = 0; b < kButtonCount; ++b) {
        if (buttons_[b].held)
            frame.buttons.set(b);
        else if (buttons_[b].pressedSinceSample)
            frame.buttonTaps.set(b);
        // Cleared after each sample, so a tap shows in one frame only.
        buttons_[b].pressedSinceSample = false;
    }
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        if (keys_[k].held)
            frame.keys.set(k);
        else if (keys_[k].pressedSinceSample)
            frame.keyTaps.set(k);
        keys_[k].pressedSinceSample = false;
    }
    // The override is sent again every frame until ResetState, with an unchanged serial, and
    // replaces one set by an earlier source.
    if (look_) frame.lookOverride = look_;
    for (Finger& f : fingers_) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.position;
        // A finger last sampled at (100, 200) and now at (110, 200) gets a delta of (10, 0) and
        // the phase Moved.
        t.deltaPosition = f.began ? Vec2(0.f) : f.position - f.sampled;
        // The order of the tests matters: a finger put down and lifted before one sample is Began
        // now and Ended in the next frame.
        t.phase = f.began    ? TouchPhase::Began
                  : f.lifted ? TouchPhase::Ended
                  : f.position != f.sampled ? TouchPhase::Moved
                                            : TouchPhase::Stationary;
        frame.touches.push_back(t);
        // This must read `began` before the next line clears it; otherwise a finger lifted in its
        // first frame would be removed without ever being reported as ended.
        f.gone = !f.began && f.lifted;
        f.began = false;
        f.sampled = f.position;
    }
    // A lifted finger is reported ended once (the frame after it began, at the soonest), then goes.
    std::erase_if(fingers_, [](const Finger& f) { return f.gone; });
}

}  // namespace hw
