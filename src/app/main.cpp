// hoopwire: the game. The window build opens the start menu; --headless runs a session without one.
#include <cstdio>

#include "app/CommandLine.h"
#include "app/Headless.h"
#include "platform/http/Http.h"

int main(int argc, char** argv) {
    auto parsed = hw::app::ParseCommandLine(argc, argv);
    if (!parsed.options) return parsed.exitCode;
    const auto& opt = *parsed.options;
    hw::HttpGlobalInit();  // before any thread starts
    if (opt.headless) return hw::app::RunHeadless(opt);
    // The window build arrives with the renderer; until then the game plays headless.
    std::fprintf(stderr, "hoopwire: no window build yet; running headless\n");
    return hw::app::RunHeadless(opt);
}
