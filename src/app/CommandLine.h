#pragma once
// The game's command line: flags, their parsing, and the one-line error with exit status 2.
#include <cstdint>
#include <optional>
#include <string>

namespace hw::app {

struct Options {
    bool headless = false;
    std::string mode = "single";  // single | public | code | private
    std::string session;
    std::string region = "best";
    std::string relay;   // HOST:PORT, overrides the region's address
    double seconds = 0;  // 0: until the session ends
    bool realtime = false;
    std::uint64_t seed = 1;
    std::string profile;        // store path, ":memory:", or empty for the default
    std::string events;         // JSON-lines event log file, "-" for stdout
    std::string input;          // scripted input file
    std::string team = "blue";  // online: the side chosen at the team selection
    int frames = 0;             // window: render this many frames, then exit
    std::string screenshot;     // window: PNG written after the frames
    std::string screen = "menu";  // window: the menu screen shown at the start: menu | profile | ad
    std::string quality;        // window: auto | low | medium | high for this run; empty: the stored one
    // Single-player bots: allies and enemies, difficulties 0 easy, 1 medium, 2 hard.
    int allyBots = 2, enemyBots = 3;
    int allyDifficulty = 1, enemyDifficulty = 1;
    std::optional<int> autopilot;  // a bot brain of this difficulty drives the local character
    std::string audioWav;  // what the game's sound mixes to, written as a WAV file
    bool mute = false;     // window: open no sound device
    bool timeFirstFrame = false;  // window: say on standard error when the first frame was presented
    std::string style;  // the skill style the local character plays; empty: the stored one
    // A desktop invite link (hoopwire://join?roomId=..&region=..): start through "join a friend".
    // In a window a link that does not read is told at the menu; headless it stops the run.
    std::optional<std::string> join;

    // The window starts at the menu unless a session was asked for; it asks for a side only when
    // --team was given (otherwise the team selection shows).
    bool modeGiven = false;
    bool regionGiven = false;
    bool teamGiven = false;
    bool seedGiven = false;
};

// "2:3" into allies and enemies (0 to 2 and 0 to 3); false when it is not that.
bool ParseBots(const std::string& text, int& allies, int& enemies);
// "easy", "medium", "hard" for both sides, or "ALLY:ENEMY"; false when it is not that.
bool ParseDifficulty(const std::string& text, int& ally, int& enemy);

struct ParseResult {
    std::optional<Options> options;  // empty: exit with `exitCode` (help, version, or an error)
    int exitCode = 0;
};

ParseResult ParseCommandLine(int argc, char** argv);

}  // namespace hw::app
