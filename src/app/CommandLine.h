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
};

struct ParseResult {
    std::optional<Options> options;  // empty: exit with `exitCode` (help, version, or an error)
    int exitCode = 0;
};

ParseResult ParseCommandLine(int argc, char** argv);

}  // namespace hw::app
