#include <gtest/gtest.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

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
    for (std::vector<std::string> bad : {std::vector<std::string>{"--no-such-flag"},
                                         {"--seconds", "abc"},
                                         {"--mode", "arcade"},
                                         {"--relay", "nohost"},
                                         {"--region", "moon"},
                                         {"--bots", "3:1"},
                                         {"--bots", "two"},
                                         {"--difficulty", "brutal"},
                                         {"--difficulty", "hard:"},
                                         {"--autopilot", "brutal"}}) {
        auto r = RunProgram(Game(), bad);
        EXPECT_EQ(r.status, 2) << bad[0];
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        EXPECT_EQ(r.err.rfind("hoopwire: ", 0), 0u) << r.err;
    }
}

TEST(GameProgram, ASessionNameOverItsLimitIsABadCommandLineNamingTheLimit) {
    auto r = RunProgram(Game(), {"--headless", "--mode", "code", "--session", std::string(70, 's')});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "hoopwire: --session: the session name is 70 bytes, over its limit of 64 (see --help)\n");
    EXPECT_EQ(r.out, "");
}

TEST(GameProgram, AStyleIsOneOfTheTableOrABadCommandLineNamingThem) {
    auto bad = RunProgram(Game(), {"--headless", "--style", "Wizard"});
    EXPECT_EQ(bad.status, 2);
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
        if (line.empty()) continue;
        if (count == 0) first = line;
        last = line;
        ++count;
    }
    // The session's own line opens it, before its players, its sides and its start.
    EXPECT_NE(first.find("\"ev\":\"session_started\""), std::string::npos) << r.out;
    EXPECT_NE(first.find("\"mode\":\"single\""), std::string::npos) << r.out;
    EXPECT_NE(last.find("\"ev\":\"left\""), std::string::npos) << r.out;
    EXPECT_NE(last.find("\"t\":2.0"), std::string::npos) << "stops after the simulated seconds: " << last;
}

TEST(GameProgram, BotChoiceIsAcceptedForASinglePlayerRun) {
    auto r = RunProgram(
        Game(),
        {"--headless", "--seconds", "0.5", "--bots", "0:3", "--difficulty", "hard:easy", "--events", "-"},
        60.0);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("session_started"), std::string::npos) << r.out;
}

// A relay on another machine that never answers (a documentation address): nothing is hosted here.
TEST(GameProgram, OnlineStartWithNoRelayGivesUpAfterTheWaitAndFails) {
    auto r = RunProgram(Game(),
                        {"--headless", "--mode", "code", "--session", "4711", "--relay", "192.0.2.1:9",
                         "--events", "-", "--profile", ":memory:"},
                        60.0);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out.find("session_started"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("relay_hosted"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"ev\":\"left\",\"reason\":\"ConnectionTimeout\""), std::string::npos) << r.out;
}

TEST(GameProgram, EventLogThatCannotBeWrittenIsAnError) {
    auto r =
        RunProgram(Game(), {"--headless", "--seconds", "1", "--events", "/nonexistent/dir/events.jsonl"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("event log"), std::string::npos) << r.err;
}

TEST(GameProgram, InputScriptWithABadLineStopsTheRunNamingTheLine) {
    const std::string path = OwnTempPath("hoopwire-bad-input.txt");
    {
        std::ofstream f(path);
        f << "# warm up\n0.5 axis Vertical 1\n2.0 key NoSuchKey down\n";
    }
    auto r = RunProgram(Game(), {"--headless", "--seconds", "1", "--input", path});
    std::remove(path.c_str());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("\n\n"), std::string::npos) << "no blank lines in the message: " << r.err;
    EXPECT_EQ(r.out.find("session_started"), std::string::npos) << "the run never started";
}

TEST(GameProgram, WindowBuildWritesAScreenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (./test.sh runs the tests under Xvfb)";
    const std::string png = OwnTempPath("hoopwire-window.png");
    std::remove(png.c_str());
    auto r = RunProgram(Game(), {"--frames", "5", "--screenshot", png, "--profile", ":memory:"}, 120.0);
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream f(png, std::ios::binary);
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
                            if (out.find("\"ev\":\"player_state\"") == std::string::npos) return false;
                            std::ifstream f("/proc/" + std::to_string(pid) + "/maps");
                            maps.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
                            kill(pid, SIGTERM);
                            return true;
                        });
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_NE(maps.find("libBullet"), std::string::npos) << "read while the session played:\n" << maps;
    for (const char* lib : {"libSDL2", "libGL", "libEGL", "libepoxy", "libimgui", "libopenal", "libcurl",
                            "libhoopwire_window"})
        EXPECT_EQ(maps.find(lib), std::string::npos) << lib << " is mapped";
}

// A window run whose module is missing names what it looked for and how to play without it.
TEST(GameProgram, WindowWithoutItsModuleSaysSoAndFails) {
    namespace fs = std::filesystem;
    // Its own folder per run: other test runs on this machine copy the program too.
    const fs::path dir = fs::path(::testing::TempDir()) / ("hoopwire-no-window-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path lone = dir / "hoopwire";
    fs::copy_file(Game(), lone);
    auto r = RunProgram(lone.string(), {"--frames", "1", "--profile", ":memory:"}, 60.0);
    fs::remove_all(dir);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.rfind("hoopwire: no window module (libhoopwire_window.so not found in " + dir.string(), 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find("--headless plays without a window"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace hw::test
