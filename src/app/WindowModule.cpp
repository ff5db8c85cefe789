/*
 * Finds the window module on disk, loads it into this process and hands it the parsed options.
 * RunWindowModule tries the directories in ModuleDirs order, and RunFrom loads the file and calls
 * its entry, whose return value becomes the result. A missing file, a failed load or a missing
 * entry prints the reason to stderr and gives 1.
 */
#include "app/WindowModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "hoopwire/Version.h"

#ifndef HOOPWIRE_MODULE_DIR
#define HOOPWIRE_MODULE_DIR "/usr/local/lib/hoopwire"
#endif

namespace hw::app {

namespace {

std::string ProgramDir() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    // readlink adds no terminating null, so the length comes from n.
    const std::string exe(path, static_cast<std::size_t>(n));
    const auto slash = exe.rfind('/');
    // "/opt/game/hoopwire" gives "/opt/game"; a program directly under "/" gives an empty string,
    // which ModuleDirs leaves out.
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

}  // namespace

std::vector<std::string> ModuleDirs() {
    std::vector<std::string> dirs;
    if (std::string own = ProgramDir(); !own.empty()) dirs.push_back(std::move(own));
    dirs.emplace_back(HOOPWIRE_MODULE_DIR);
    return dirs;
}

namespace {

using Entry = int (*)(const HoopwireWindowRun*);

int RunFrom(const std::string& path, const Options& options) {
    // Everything resolved now: a library missing on this machine is named here, not mid-game.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "hoopwire: cannot load the window (%s); --headless plays without one\n", dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<Entry>(dlsym(module, kWindowEntry));
    if (!entry) {
        std::fprintf(stderr, "hoopwire: %s has no %s; install the program and its window module together\n",
                     path.c_str(), kWindowEntry);
        return 1;
    }
    // The entry compares the first three fields with its own before it follows the options
    // pointer, which stays the caller's.
    const HoopwireWindowRun run{kWindowAbi, kVersion, sizeof(Options), &options};
    // The module stays loaded to the end: its libraries tidy up at exit.
    return entry(&run);
}

}  // namespace

int RunWindowModule(const Options& options) {
    std::string looked;
    for (const std::string& dir : ModuleDirs()) {
        const std::string path = dir + "/" + kWindowModuleFile;
        // Existence alone decides: a module that is present but fails to load ends the search,
        // with no try at the next directory.
        if (access(path.c_str(), F_OK) == 0) return RunFrom(path, options);
        looked += (looked.empty() ? "" : ", ") + dir;
    }
    std::fprintf(stderr, "hoopwire: no window module (%s not found in %s); --headless plays without a window\n",
                 kWindowModuleFile, looked.c_str());
    return 1;
}

}  // namespace hw::app
