#pragma once
// The seam between the program and its window module (libhoopwire_window.so, which alone links SDL,
// GL, ImGui, OpenAL and libcurl): one C entry point, looked up by name after dlopen, handed the
// parsed command line. The module resolves the game and the engine against the program itself, so
// both must come from one build; the entry checks that before it runs.
#include <cstddef>
#include <string>
#include <vector>

#include "app/CommandLine.h"

extern "C" {

struct HoopwireWindowRun {
    int abi;                  // hw::app::kWindowAbi of the program
    const char* version;      // the program's version
    std::size_t optionsSize;  // sizeof(hw::app::Options) in the program
    const hw::app::Options* options;
};

// Runs the window; returns the process exit status.
int hoopwire_window_run(const HoopwireWindowRun* run);
}

namespace hw::app {

inline constexpr int kWindowAbi = 1;
inline constexpr const char* kWindowModuleFile = "libhoopwire_window.so";
inline constexpr const char* kWindowEntry = "hoopwire_window_run";

// Where the program's modules are looked for: next to the program first (a build tree, an
// unpacked archive), then where `install` puts them.
std::vector<std::string> ModuleDirs();

// Loads the window module, from the program's own directory and then the installed library
// directory, and runs the window. Without it, says why and returns 1.
int RunWindowModule(const Options& options);

}  // namespace hw::app
