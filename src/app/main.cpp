// hoopwire: the game. The window build opens the start menu; --headless runs a session without one.
// The window lives in a module loaded only when a window is wanted, so a headless run never loads
// SDL, GL, OpenAL or libcurl.
#include "app/CommandLine.h"
#include "app/Headless.h"
#include "app/WindowModule.h"

int main(int argc, char** argv) {
    auto parsed = hw::app::ParseCommandLine(argc, argv);
    if (!parsed.options) return parsed.exitCode;
    const auto& opt = *parsed.options;
    if (opt.headless) return hw::app::RunHeadless(opt);
    return hw::app::RunWindowModule(opt);
}
