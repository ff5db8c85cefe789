// hoopwire: the game. The window build opens the start menu; --headless runs a session without one.
#include <cstdio>

#include "app/CommandLine.h"
#include "app/Headless.h"
#include "app/WindowApp.h"
#include "platform/http/Http.h"

int main(int argc, char** argv) {
    auto parsed = hw::app::ParseCommandLine(argc, argv);
    if (!parsed.options) return parsed.exitCode;
    const auto& opt = *parsed.options;
    hw::HttpGlobalInit();  // before any thread starts
    if (opt.headless) return hw::app::RunHeadless(opt);
    return hw::app::RunWindow(opt);
}
