/*
 * Turns argv into a checked Options value, or into no options plus the exit code to leave with: 0
 * after help or version, 2 after a bad argument. CLI11 does the first pass and tests the fixed
 * word lists. Numbers and pairs are taken as text and go through the small parsers here, which
 * write their outputs only on success, so a default survives until a whole value has been
 * accepted. Checks that involve several options come after that, and the first failure ends the
 * run with one line on standard error.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hoopwire/Version.h"
#include "platform/config/Config.h"
#include "platform/net/Protocol.h"
#include "platform/sdk/InviteLink.h"
#include "skills/SkillStyle.h"

namespace hw::app {

namespace {

bool ParseInt(const std::string& text, int lo, int hi, int& out) {
    // The two-character limit keeps std::stoi from overflowing, and the digit test keeps it from
    // throwing. It also caps what this can read at 99; 07 is read as 7.
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int v = std::stoi(text);
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

// The position in the list is the level's number: easy 0, medium 1, hard 2. The match is exact, so
// Hard is refused.
bool ParseLevel(const std::string& text, int& out) {
    static const char* const kLevels[] = {"easy", "medium", "hard"};
    for (int i = 0; i < 3; ++i)
        if (text == kLevels[i]) {
            out = i;
            return true;
        }
    return false;
}

// The choices of a flag as the player reads them; the help already lists them.
CLI::Validator OneOf(std::vector<std::string> choices) {
    // CLI11 takes an empty string from a validator as acceptance and anything else as the error
    // text.
    return CLI::Validator(
        [choices](std::string& value) -> std::string {
            for (const std::string& c : choices)
                if (value == c) return {};
            // Joins the choices as a sentence would: blue, red, none becomes "blue, red or none".
            // The first entry gets no separator, even when it is also the last.
            std::string list;
            for (std::size_t i = 0; i < choices.size(); ++i)
                list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
            return value + " is not " + list;
        },
        "");
}

// Shared by the range check of --frames and its error message, so the two cannot disagree.
constexpr int kMaxFrames = 10'000'000;

// Digits only, no sign or spaces, within [lo, hi].
bool ParseWhole(const std::string& text, int lo, int hi, int& out) {
    int v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // from_chars reads a leading minus for a signed type, so the sign is refused here; otherwise
    // -0 would pass wherever lo is 0. It stops at the first character it can't use, so ptr != end
    // catches 12x, and ec catches a number too big for int.
    if (text.empty() || text[0] == '-' || ec != std::errc() || ptr != end || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool ParseSeed(const std::string& text, std::uint64_t& out) {
    std::uint64_t v = 0;
    const char* end = text.data() + text.size();
    // For an unsigned type from_chars accepts no minus, so -1 fails without a test of its own.
    // 18446744073709551615 is the largest seed; one more is reported as out of range.
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end) return false;
    out = v;
    return true;
}

bool ParseSeconds(const std::string& text, double& out) {
    double v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // from_chars also reads inf and nan. NaN compares false with both bounds and would slip
    // through them, hence the isfinite test. Exponents are allowed: 1e3 is 1000 seconds.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v) || v < 0.0 || v > 1e7)
        return false;
    out = v;
    return true;
}

}  // namespace

// Splits at the first colon, so 2:3 gives 2 allies and 3 enemies, while 2:3:1 fails because its
// second half is 3:1. A missing half is empty and fails too.
bool ParseBots(const std::string& text, int& allies, int& enemies) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    int a = 0, e = 0;
    if (!ParseInt(text.substr(0, colon), 0, 2, a) || !ParseInt(text.substr(colon + 1), 0, 3, e)) return false;
    // Written only once both halves have passed: 2:9 leaves both counts as they were.
    allies = a;
    enemies = e;
    return true;
}

bool ParseDifficulty(const std::string& text, int& ally, int& enemy) {
    const auto colon = text.find(':');
    int a = 0, e = 0;
    // A single level serves both sides: hard gives 2 and 2, while hard:easy gives 2 for the allies
    // and 0 for the enemies.
    if (colon == std::string::npos) {
        if (!ParseLevel(text, a)) return false;
        e = a;
    } else if (!ParseLevel(text.substr(0, colon), a) || !ParseLevel(text.substr(colon + 1), e)) {
        return false;
    }
    ally = a;
    enemy = e;
    return true;
}

ParseResult ParseCommandLine(int argc, char** argv) {
    Options o;
    CLI::App cli{"Hoopwire: arcade basketball, alone or online through a relay.", "hoopwire"};
    cli.set_version_flag("--version", std::string("hoopwire ") + kVersion);
    cli.get_formatter()->column_width(26);
    cli.add_flag("--headless", o.headless, "run a session without a window; exits when it ends");
    // The option handles are kept so that count() can tell after the parse whether the player gave
    // the option. The value alone can't show that: --mode single looks the same as the default.
    auto* mode =
        cli.add_option("--mode", o.mode, "session kind: single, public, code or private (default single)")
            ->type_name("MODE")
            ->check(OneOf({"single", "public", "code", "private"}));
    cli.add_option("--session", o.session, "session name or code (at most 64 bytes)")->type_name("NAME");
    auto* region =
        cli.add_option("--region", o.region, "relay region: asia, us, eu, sa or best (default best)")
            ->type_name("REGION")
            ->check(OneOf({"asia", "us", "eu", "sa", "best"}));
    cli.add_option("--relay", o.relay, "address of a relay, overriding the region's")->type_name("HOST:PORT");
    // Bound as text so that the strict parsers above decide what counts as a number and the
    // messages can quote what was typed. CLI11 keeps references to these locals and to o, so they
    // must outlive cli.parse.
    std::string seconds, frames, seedText;
    cli.add_option("--seconds", seconds,
                   "stop after SECONDS simulated seconds, 0 to 10000000 (default 0: at the session's end)")
        ->type_name("SECONDS");
    cli.add_flag("--realtime", o.realtime, "pace the simulation to the wall clock");
    auto* seed = cli.add_option("--seed", seedText, "seed of every random draw, a whole number from 0")
                     ->type_name("N");
    cli.add_option("--profile", o.profile, "persistent store file, or :memory:")->type_name("FILE");
    cli.add_option("--events", o.events, "JSON-lines event log: a file, or - for standard output")
        ->type_name("FILE");
    cli.add_option("--frames", frames, "(window) render this many frames, 1 or more, then exit")
        ->type_name("N");
    cli.add_option("--screenshot", o.screenshot, "(window) write a PNG after the frames")->type_name("FILE");
    cli.add_option("--screen", o.screen,
                   "(window) the menu screen shown at the start: menu, profile, or ad (the rewarded ad playing)")
        ->type_name("menu|profile|ad")
        ->check(OneOf({"menu", "profile", "ad"}));
    std::string join;
    auto* joinOption =
        cli.add_option("--join", join, "start from a friend's invite link: hoopwire://join?roomId=CODE&region=REGION")
            ->type_name("LINK");
    cli.add_option("--quality", o.quality, "(window) drawing quality for this run in place of the stored one")
        ->type_name("auto|low|medium|high")
        ->check(OneOf({"auto", "low", "medium", "high"}));

    cli.add_option("--audio-wav", o.audioWav, "write the game's mixed sound to a WAV file (mono, 44.1 kHz)")
        ->type_name("FILE");
    cli.add_flag("--mute", o.mute, "(window) play no sound");
    cli.add_flag("--time-first-frame", o.timeFirstFrame,
                 "(window) say on standard error how long after the launch the first frame was presented");
    cli.add_option("--input", o.input, "scripted input for the local character")->type_name("FILE");
    auto* team =
        cli.add_option("--team", o.team, "the side chosen at the team selection online: blue, red or none")
            ->type_name("SIDE")
            ->check(OneOf({"blue", "red", "none"}));
    cli.add_option("--style", o.style, "skill style of the local character in place of the stored one")
        ->type_name("STYLE");
    std::string bots, difficulty;
    cli.add_option("--bots", bots, "single-player bots: 0-2 allies and 0-3 enemies, e.g. 2:3")
        ->type_name("ALLIES:ENEMIES");
    cli.add_option("--difficulty", difficulty,
                   "bot difficulty: easy, medium or hard, or ALLY:ENEMY, e.g. hard:easy")
        ->type_name("LEVEL");
    std::string autopilot;
    auto* pilot = cli.add_option("--autopilot", autopilot,
                                 "a bot brain drives the local character: easy, medium (the default) or hard")
                      ->type_name("[LEVEL]");
    // The level may be left out: a bare --autopilot still counts as given but leaves the text
    // empty.
    pilot->expected(0, 1);
    try {
        // Help and version requests arrive as exceptions derived from ParseError, so their
        // handlers must stand before the general one, or they would end as errors with code 2.
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(cli.help().c_str(), stdout);
        return {std::nullopt, 0};
    } catch (const CLI::CallForVersion&) {
        std::printf("hoopwire %s\n", kVersion);
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "hoopwire: %s (see --help)\n", e.what());
        return {std::nullopt, 2};
    }
    o.modeGiven = mode->count() > 0;
    o.regionGiven = region->count() > 0;
    o.teamGiven = team->count() > 0;
    o.seedGiven = seed->count() > 0;
    // An option that was not given leaves its text empty, and the default in o stands. The same
    // pattern guards the checks of frames, seed, bots and difficulty below.
    if (!seconds.empty() && !ParseSeconds(seconds, o.seconds)) {
        std::fprintf(stderr,
                     "hoopwire: --seconds: %s is not a number of seconds from 0 to 10000000 (see --help)\n",
                     seconds.c_str());
        return {std::nullopt, 2};
    }
    if (!frames.empty() && !ParseWhole(frames, 1, kMaxFrames, o.frames)) {
        std::fprintf(stderr, "hoopwire: --frames: %s is not a number of frames from 1 to %d (see --help)\n",
                     frames.c_str(), kMaxFrames);
        return {std::nullopt, 2};
    }
    if (!seedText.empty() && !ParseSeed(seedText, o.seed)) {
        std::fprintf(stderr, "hoopwire: --seed: %s is not a whole number from 0 to %llu (see --help)\n",
                     seedText.c_str(), static_cast<unsigned long long>(UINT64_MAX));
        return {std::nullopt, 2};
    }
    if (!bots.empty() && !ParseBots(bots, o.allyBots, o.enemyBots)) {
        std::fprintf(
            stderr,
            "hoopwire: --bots: %s is not ALLIES:ENEMIES with 0-2 allies and 0-3 enemies (see --help)\n",
            bots.c_str());
        return {std::nullopt, 2};
    }
    if (!difficulty.empty() && !ParseDifficulty(difficulty, o.allyDifficulty, o.enemyDifficulty)) {
        std::fprintf(stderr,
                     "hoopwire: --difficulty: %s is not easy, medium, hard or ALLY:ENEMY (see --help)\n",
                     difficulty.c_str());
        return {std::nullopt, 2};
    }
    if (pilot->count() > 0) {
        // Medium, the level a bare --autopilot gets. Without the flag o.autopilot is not touched.
        int level = 1;
        if (!autopilot.empty() && !ParseLevel(autopilot, level)) {
            std::fprintf(stderr, "hoopwire: --autopilot: %s is not easy, medium or hard (see --help)\n",
                         autopilot.c_str());
            return {std::nullopt, 2};
        }
        o.autopilot = level;
    }
    // Only checks that the name is known; o.style stays text. An empty one leaves the choice to
    // the stored style.
    if (!o.style.empty() && !ParseSkillStyle(o.style)) {
        std::fprintf(stderr, "hoopwire: --style: %s is not a style; one of %s (see --help)\n", o.style.c_str(),
                     SkillStyleNames().c_str());
        return {std::nullopt, 2};
    }
    // The relay could not read a longer name; say so now rather than fail the start later.
    if (const std::string why = TextProblem("the session name", o.session, kMaxSessionName); !why.empty()) {
        std::fprintf(stderr, "hoopwire: --session: %s (see --help)\n", why.c_str());
        return {std::nullopt, 2};
    }
    if (joinOption->count() > 0) {
        // The link names its own session, so an explicit mode or session name would compete with
        // it. This relies on modeGiven having been set above.
        if (o.modeGiven || !o.session.empty()) {
            std::fprintf(stderr,
                         "hoopwire: --join: the link chooses the session; drop --mode and --session (see --help)\n");
            return {std::nullopt, 2};
        }
        // Without a window there is no menu to tell it at, so the run stops here.
        std::string why;
        if (o.headless && !ParseInviteLink(join, &why)) {
            std::fprintf(stderr, "hoopwire: --join: %s is not an invite link we can read: %s (see --help)\n",
                         join.c_str(), why.c_str());
            return {std::nullopt, 2};
        }
        // The link is handed on as raw text. In a windowed run it has not been checked, so whoever
        // reads o.join must parse it and cope with failure.
        o.join = join;
    }
    if (!o.relay.empty()) {
        // Splits at the last colon, so a host that itself contains colons still gets past this
        // shape test.
        const auto colon = o.relay.rfind(':');
        // Refuses a missing colon, an empty host as in :9000, a port with other characters as in
        // relay:90a, and an empty port as in relay:. The last needs its own test because searching
        // an empty tail finds nothing wrong.
        if (colon == std::string::npos || colon == 0 ||
            o.relay.find_first_not_of("0123456789", colon + 1) != std::string::npos ||
            colon + 1 == o.relay.size()) {
            std::fprintf(stderr, "hoopwire: --relay: %s is not HOST:PORT (see --help)\n", o.relay.c_str());
            return {std::nullopt, 2};
        }
        // Runs after the shape test, so that a failure here can be reported as a port out of
        // range, as with relay:70000. The parsed address is dropped; o.relay keeps the text.
        if (RelayAddress parsed; !Config::ParseHostPort(o.relay, parsed)) {
            std::fprintf(stderr, "hoopwire: --relay: %s: the port must be 1 to 65535 (see --help)\n",
                         o.relay.c_str());
            return {std::nullopt, 2};
        }
    }
    return {o, 0};
}

}  // namespace hw::app
