/*
 * Runs the built game as a child process and checks what a player or a script sees of it: the exit
 * status, the messages on standard error and the event log on standard output. Status 0 is a run
 * that ended as asked, 1 one that could not open its window or reach its relay, and 2 a command
 * line, script or log path it refuses. Where a test must act while the game plays, it passes
 * RunProgram a callback that gets the process id and the output so far, waits there for a sign of
 * progress, then sends a signal. Tests that change environment variables put them back before
 * checking results, because the later tests share this process.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "hoopwire/Version.h"
#include "support/Program.h"

namespace hw::test {
namespace {

std::string Game() {
    return ProgramPath("hoopwire");
}

TEST(GameProgram, HelpVersionAndBadFlagsExitAsDocumented) {
    auto help = RunProgram(Game(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    auto version = RunProgram(Game(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("hoopwire ") + kVersion + "\n");
    // The first entry spells out its type because the loop takes the list's element type from it;
    // the bare braces after it convert to that. Ports 70000 and 0 lie on either side of the valid
    // 1 to 65535, and "hard:" lacks its second half. The short --seconds bounds those relay runs
    // if the port were accepted.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--no-such-flag"},
                                         {"--seconds", "abc"},
                                         {"--mode", "arcade"},
                                         {"--relay", "nohost"},
                                         {"--relay", "localhost:70000", "--headless", "--seconds", "0.1"},
                                         {"--relay", "localhost:0", "--headless", "--seconds", "0.1"},
                                         {"--region", "moon"},
                                         {"--bots", "3:1"},
                                         {"--bots", "two"},
                                         {"--difficulty", "brutal"},
                                         {"--difficulty", "hard:"},
                                         {"--autopilot", "brutal"}}) {
        auto r = RunProgram(Game(), bad);
        EXPECT_EQ(r.status, 2) << bad[0];
        // Scripts and terminals get a single line that starts with the program's name, whatever
        // the mistake was.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        EXPECT_EQ(r.err.rfind("hoopwire: ", 0), 0u) << r.err;
    }
}

// The help reads as words a player types: value names and ranges, no parser types.
TEST(GameProgram, HelpNamesValuesAndRangesInPlainWords) {
    auto help = RunProgram(Game(), {"--help"});
    ASSERT_EQ(help.status, 0);
    // The search is case-sensitive, so "point" in a sentence passes while an upper-case
    // placeholder containing INT would fail. "e+0" catches a range limit printed in scientific
    // notation, and "in [" a range printed as an interval.
    for (const char* noise : {"FLOAT", "INT", "UINT", "TEXT", "POSITIVE", "e+0", "in ["})
        EXPECT_EQ(help.out.find(noise), std::string::npos) << noise << " in:\n" << help.out;
    for (const char* shown : {"--seconds SECONDS", "0 to 10000000", "--frames N", "1 or more", "--mode MODE",
                              "single, public, code or private", "--relay HOST:PORT", "--team SIDE"})
        EXPECT_NE(help.out.find(shown), std::string::npos) << shown << " missing from:\n" << help.out;
}

// A number out of range names the flag, the value and the range in one short line.
TEST(GameProgram, BadNumbersAreNamedWithTheirRangeInOneShortLine) {
    // Each text is compared with the start of the message, so one row per wording spells out the
    // range and the others stop after the rejected value. 2e7 is 20000000, twice the limit, and
    // nan has to be refused although it compares false with both ends of a range.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } rows[] = {
        {{"--frames", "0"}, "--frames: 0 is not a number of frames from 1 to 10000000"},
        {{"--frames", "-3"}, "--frames: -3 is not"},
        {{"--frames", "1.5"}, "--frames: 1.5 is not"},
        {{"--frames", "99999999999"}, "--frames: 99999999999 is not"},
        {{"--seconds", "-1"}, "--seconds: -1 is not a number of seconds from 0 to 10000000"},
        {{"--seconds", "nan"}, "--seconds: nan is not"},
        {{"--seconds", "2e7"}, "--seconds: 2e7 is not"},
        {{"--seed", "x"}, "--seed: x is not a whole number"},
        {{"--mode", "arcade"}, "--mode: arcade is not single, public, code or private"},
    };
    for (const auto& r : rows) {
        auto run = RunProgram(Game(), r.args);
        EXPECT_EQ(run.status, 2) << r.args[1];
        EXPECT_EQ(run.err.rfind(std::string("hoopwire: ") + r.says, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // The length counts the "hoopwire: " prefix and the newline too.
        EXPECT_LT(run.err.size(), 120u) << run.err;
    }
}

TEST(GameProgram, GoodNumbersAreAccepted) {
    // The seed is 2^64 - 1, the largest unsigned 64-bit number: parsing it as signed or through a
    // double would refuse or change it. The fractional --seconds shows that the duration, unlike
    // --frames, need not be whole.
    auto r = RunProgram(Game(),
                        {"--headless", "--seconds", "0.25", "--seed", "18446744073709551615", "--events", "-",
                         "--profile", ":memory:"},
                        60.0);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"ev\":\"left\""), std::string::npos) << r.out;
}

// Without --seconds a headless session may run for good: it says what it plays and how to stop.
TEST(GameProgram, HeadlessWithoutAnEndSaysWhatItPlaysAndHowToLeave) {
    auto r = RunProgram(Game(), {"--headless", "--events", "-", "--profile", ":memory:"}, 60.0,
                        [](pid_t pid, const std::string& out) {
                            // A state line proves the session is playing, so the interrupt tests
                            // leaving a match and not a start-up cut short.
                            if (out.find("\"ev\":\"player_state\"") == std::string::npos) return false;
                            kill(pid, SIGINT);
                            return true;
                        });
    // An interrupt is an ordinary way to leave, so it counts as success.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("single-player session"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Ctrl-C leaves"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--seconds"), std::string::npos) << r.err;
    auto timed = RunProgram(Game(), {"--headless", "--seconds", "0.5", "--profile", ":memory:"}, 60.0);
    EXPECT_EQ(timed.status, 0);
    EXPECT_EQ(timed.err.find("Ctrl-C"), std::string::npos) << "a run with an end stays quiet: " << timed.err;
}

// A player's window run with nowhere to show the window stops and points at --headless instead of
// drawing off-screen for good.
TEST(GameProgram, WindowWithoutADisplaySaysSoAndFails) {
    // An empty optional means the variable was not set, which differs from being set to an empty
    // string; only a variable that had a value is set again.
    struct SavedEnv {
        const char* name;
        std::optional<std::string> value;
    } saved[] = {{"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}};
    for (SavedEnv& e : saved) {
        if (const char* v = std::getenv(e.name)) e.value = v;
        unsetenv(e.name);
    }
    auto r = RunProgram(Game(), {"--profile", ":memory:"}, 60.0);
    // Put back before the checks, since the screenshot test below needs DISPLAY to run at all.
    for (const SavedEnv& e : saved)
        if (e.value) setenv(e.name, e.value->c_str(), 1);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("hoopwire: no display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("session_started"), std::string::npos);
}

TEST(GameProgram, ASessionNameOverItsLimitIsABadCommandLineNamingTheLimit) {
    // Seventy bytes is six over the limit of 64. The whole message is compared, so the actual
    // length and the limit must both appear.
    auto r = RunProgram(Game(), {"--headless", "--mode", "code", "--session", std::string(70, 's')});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "hoopwire: --session: the session name is 70 bytes, over its limit of 64 (see --help)\n");
    EXPECT_EQ(r.out, "");
}

TEST(GameProgram, AStyleIsOneOfTheTableOrABadCommandLineNamingThem) {
    auto bad = RunProgram(Game(), {"--headless", "--style", "Wizard"});
    EXPECT_EQ(bad.status, 2);
    // The list is compared word for word and in order, so adding, renaming or moving a style in
    // the game means changing this text as well.
    EXPECT_EQ(bad.err,
              "hoopwire: --style: Wizard is not a style; one of None, Breakthrough, Clutch, Wall, Sleight, "
              "Marksman, Playmaker, Trickster, Dunker, Phantom, AngkleBreaker, Fakeout, Anchor, DoubleTime, "
              "Zone (see --help)\n");
    auto good = RunProgram(Game(), {"--headless", "--seconds", "0.5", "--style", "Trickster", "--profile", ":memory:"},
                           60.0);
    EXPECT_EQ(good.status, 0) << good.err;
}

TEST(GameProgram, HeadlessSinglePlayerSessionReportsItsEvents) {
    auto r = RunProgram(
        Game(),
        {"--headless", "--mode", "single", "--seconds", "2", "--events", "-", "--profile", ":memory:"}, 60.0);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line, first, last;
    int count = 0;
    while (std::getline(lines, line)) {
        // Blank lines count neither as the first event nor as the last, so a trailing newline
        // cannot hide the closing line.
        if (line.empty()) continue;
        if (count == 0) first = line;
        last = line;
        ++count;
    }
    // The session's own line opens it, before its players, its sides and its start.
    EXPECT_NE(first.find("\"ev\":\"session_started\""), std::string::npos) << r.out;
    EXPECT_NE(first.find("\"mode\":\"single\""), std::string::npos) << r.out;
    EXPECT_NE(last.find("\"ev\":\"left\""), std::string::npos) << r.out;
    // The time is the session's own simulated clock, so the check holds however fast the machine
    // steps through the two seconds.
    EXPECT_NE(last.find("\"t\":2.0"), std::string::npos) << "stops after the simulated seconds: " << last;
}

// Every run names its guest afresh unless --seed makes it repeat.
TEST(GameProgram, DefaultNicknamesDifferBetweenRunsUnlessASeedIsGiven) {
    // Plays one short session and returns the nickname from its log. State lines come a second
    // apart, so 1.1 s is just long enough for the first one.
    auto nickname = [](std::vector<std::string> extra) {
        // No bots: the first nickname in the log is the local character's.
        std::vector<std::string> args = {"--headless", "--mode",   "single", "--bots",    "0:0",     "--seconds",
                                         "1.1",        "--events", "-",      "--profile", ":memory:"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = RunProgram(Game(), args, 60.0);
        EXPECT_EQ(r.status, 0) << r.err;
        const auto at = r.out.find("\"nickname\":\"");
        if (at == std::string::npos) {
            // ASSERT macros return nothing, which a lambda returning a string cannot do, so the
            // failure is recorded and an empty name returned.
            ADD_FAILURE() << "no nickname in " << r.out;
            return std::string();
        }
        // Twelve is the length of the searched text with its quotes and colon. With the match at
        // 100 the name starts at 112, and a closing quote at 120 gives 120 - 100 - 12 = 8
        // characters.
        return r.out.substr(at + 12, r.out.find('"', at + 12) - at - 12);
    };
    const std::string first = nickname({}), second = nickname({});
    EXPECT_EQ(first.rfind("Player", 0), 0u) << first;
    EXPECT_NE(first, second);
    EXPECT_EQ(nickname({"--seed", "9"}), nickname({"--seed", "9"}));
}

TEST(GameProgram, BotChoiceIsAcceptedForASinglePlayerRun) {
    // Covers the paired form of --difficulty, two levels joined by a colon, along with a side that
    // has no bots.
    auto r = RunProgram(
        Game(),
        {"--headless", "--seconds", "0.5", "--bots", "0:3", "--difficulty", "hard:easy", "--events", "-"},
        60.0);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("session_started"), std::string::npos) << r.out;
}

// A relay on another machine that never answers (a documentation address): nothing is hosted here.
TEST(GameProgram, OnlineStartWithNoRelayGivesUpAfterTheWaitAndFails) {
    // There is no --seconds here: the game's own connection wait has to end the run, and the 60 s
    // are only the test's limit.
    auto r = RunProgram(Game(),
                        {"--headless", "--mode", "code", "--session", "4711", "--relay", "192.0.2.1:9",
                         "--events", "-", "--profile", ":memory:"},
                        60.0);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out.find("session_started"), std::string::npos) << r.out;
    // Hosting a relay is kept for a configured address on this machine, so a silent relay
    // elsewhere must not lead to one.
    EXPECT_EQ(r.out.find("relay_hosted"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"ev\":\"left\",\"reason\":\"ConnectionTimeout\""), std::string::npos) << r.out;
}

TEST(GameProgram, EventLogThatCannotBeWrittenIsAnError) {
    // The parent folder does not exist, so opening the log fails even for a user whom file
    // permissions would not stop.
    auto r =
        RunProgram(Game(), {"--headless", "--seconds", "1", "--events", "/nonexistent/dir/events.jsonl"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("event log"), std::string::npos) << r.err;
}

TEST(GameProgram, InputScriptWithABadLineStopsTheRunNamingTheLine) {
    const OwnTempFile script("hoopwire-bad-input.txt",
                             "# warm up\n0.5 axis Vertical 1\n2.0 key NoSuchKey down\n");
    auto r = RunProgram(Game(), {"--headless", "--seconds", "1", "--input", script.Path()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("\n\n"), std::string::npos) << "no blank lines in the message: " << r.err;
    EXPECT_EQ(r.out.find("session_started"), std::string::npos) << "the run never started";
}

TEST(GameProgram, WindowBuildWritesAScreenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (./test.sh runs the tests under Xvfb)";
    const std::string png = OwnTempPath("hoopwire-window.png");
    // A picture left from an earlier run would pass the check below without the game having
    // written anything.
    std::remove(png.c_str());
    auto r = RunProgram(Game(), {"--frames", "5", "--screenshot", png, "--profile", ":memory:"}, 120.0);
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream f(png, std::ios::binary);
    // Zeroed first, so a missing or short file fails the comparison. A PNG file starts with one
    // non-text byte and then the letters PNG, hence the offset of 1.
    char magic[8] = {};
    f.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

// The window's libraries stay out of a headless session's address space, lazily loaded or not:
// the maps are read while the session plays.
TEST(GameProgram, HeadlessSessionLoadsNoWindowLibrary) {
    std::string maps;
    auto r = RunProgram(Game(),
                        {"--headless", "--mode", "single", "--seconds", "600", "--events", "-", "--profile", ":memory:"},
                        60.0, [&maps](pid_t pid, const std::string& out) {
                            // Wait for play to begin, so that libraries loaded during start-up are
                            // already in the map.
                            if (out.find("\"ev\":\"player_state\"") == std::string::npos) return false;
                            // Read before the signal, because the process's entry under /proc goes
                            // away with it. The 600 simulated seconds leave time for this, and
                            // SIGTERM ends the run early.
                            std::ifstream f("/proc/" + std::to_string(pid) + "/maps");
                            maps.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
                            kill(pid, SIGTERM);
                            return true;
                        });
    EXPECT_EQ(r.status, 0) << r.err;
    // Without this check a failed read would pass: no library name is found in an empty text. The
    // physics library is one that a playing session must have loaded.
    ASSERT_NE(maps.find("libBullet"), std::string::npos) << "read while the session played:\n" << maps;
    for (const char* lib : {"libSDL2", "libGL", "libEGL", "libepoxy", "libimgui", "libopenal", "libcurl",
                            "libhoopwire_window"})
        EXPECT_EQ(maps.find(lib), std::string::npos) << lib << " is mapped";
}

// A headless phone build with a sheet configured fetches it: libcurl comes in through the HTTP
// module for that run alone, and the sheet's version check runs as in the window.
TEST(GameProgram, HeadlessPhoneBuildFetchesTheConfiguredSheet) {
    namespace fs = std::filesystem;
    httplib::Server server;
    // Written by the server's thread and read by the callback, hence the mutex. It stays empty
    // until the game has asked for the sheet.
    std::string agent;
    std::mutex mutex;
    server.Get("/sheet.csv", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(mutex);
            agent = req.get_header_value("User-Agent");
        }
        // The first column of the tenth row carries the sheet's version; the rows above it only
        // fill the places before it. The value differs from the game's own version, so the
        // mismatch message must appear.
        res.set_content("1\n2\n3\n4\n5\n6\n7\n8\n9\n0.0.0-sheet,x\nWELCOME,No,100\n", "text/csv");
    });
    // Binding first makes the port known in time for the configuration file, and letting the
    // system choose it avoids clashes with other test runs.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });

    const fs::path home = OwnTempPath("phone-config");
    fs::create_directories(home / "hoopwire");
    // The unnamed stream is destroyed at the end of this statement, which writes the file out
    // before the game starts.
    std::ofstream(home / "hoopwire" / "hoopwire.json")
        << R"({"isPC": false, "sheetUrl": "http://127.0.0.1:)" << port << R"(/sheet.csv"})";
    const char* was = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because the pointer from getenv may no longer hold after setenv changes
    // the variable.
    const std::optional<std::string> previous = was ? std::optional<std::string>(was) : std::nullopt;
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);

    std::string maps;
    std::optional<std::chrono::steady_clock::time_point> answered;
    // Paced to the wall clock, so the run is still going when its maps are read however fast it steps.
    auto r = RunProgram(Game(), {"--headless", "--mode", "single", "--realtime", "--seconds", "600", "--profile", ":memory:"},
                        60.0,
                        [&](pid_t pid, const std::string&) {
                            {
                                std::lock_guard lock(mutex);
                                if (agent.empty()) return false;
                            }
                            // Answered on the loopback; the game reads it at its next frame.
                            const auto now = std::chrono::steady_clock::now();
                            // The clock starts at the first call that sees the request. If that is
                            // at 3.0 s, the calls up to 3.5 s return false and the first one after
                            // that reads the maps.
                            if (!answered) answered = now;
                            if (now - *answered < std::chrono::milliseconds(500)) return false;
                            std::ifstream f("/proc/" + std::to_string(pid) + "/maps");
                            maps.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
                            kill(pid, SIGTERM);
                            return true;
                        });
    // A variable that was not set before is removed again, not left empty.
    if (previous)
        setenv("XDG_CONFIG_HOME", previous->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    // The serving thread stays in its listen call until stop is called, so joining first would
    // never return. The handler refers to this test's locals and must have finished before they
    // go.
    server.stop();
    serving.join();
    fs::remove_all(home);

    EXPECT_EQ(r.status, 0) << r.err;
    // Read without the mutex, as the server's thread has ended by now.
    EXPECT_EQ(agent, std::string("hoopwire/") + kVersion);
    EXPECT_NE(r.err.find(std::string("Version mismatch! Sheet: 0.0.0-sheet, Current: ") + kVersion), std::string::npos)
        << r.err;
    // The module and libcurl must be present in this run, while the window's libraries still stay
    // out, so fetching a sheet does not bring in the rest.
    EXPECT_NE(maps.find("libhoopwire_http.so"), std::string::npos);
    EXPECT_NE(maps.find("libcurl"), std::string::npos);
    for (const char* lib : {"libSDL2", "libGL", "libopenal", "libhoopwire_window"})
        EXPECT_EQ(maps.find(lib), std::string::npos) << lib << " is mapped";
}

// A window run whose module is missing names what it looked for and how to play without it.
TEST(GameProgram, WindowWithoutItsModuleSaysSoAndFails) {
    namespace fs = std::filesystem;
    // Its own folder per run: other test runs on this machine copy the program too.
    const fs::path dir = fs::path(::testing::TempDir()) / ("hoopwire-no-window-" + std::to_string(::getpid()));
    // copy_file throws if its target exists, so a folder left by an earlier process with the same
    // id is cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path lone = dir / "hoopwire";
    // Only the program is copied, without the module that normally lies near it. The copy keeps
    // the file's permissions, so it can be executed.
    fs::copy_file(Game(), lone);
    auto r = RunProgram(lone.string(), {"--frames", "1", "--profile", ":memory:"}, 60.0);
    fs::remove_all(dir);
    EXPECT_EQ(r.status, 1) << r.err;
    // The message must name the copy's own folder, which shows that the search started from where
    // the program lies and not from the build folder.
    EXPECT_EQ(r.err.rfind("hoopwire: no window module (libhoopwire_window.so not found in " + dir.string(), 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find("--headless plays without a window"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace hw::test
