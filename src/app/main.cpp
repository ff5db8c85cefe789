// hoopwire: the game. The window build opens the start menu; --headless runs a session without one.
#include <cstdio>

#include "app/CommandLine.h"
#include "platform/engine/Engine.h"

int main(int argc, char** argv) {
    auto parsed = hw::app::ParseCommandLine(argc, argv);
    if (!parsed.options) return parsed.exitCode;
    const auto& opt = *parsed.options;

    hw::World world(hw::WorldConfig{"hoopwire", opt.seed});
    world.LoadScene();
    const double seconds = opt.seconds > 0 ? opt.seconds : 1.0;
    const int frames = static_cast<int>(seconds * 60.0 + 0.5);
    for (int i = 0; i < frames && !world.application().quitRequested; ++i) world.Frame(1.f / 60.f);
    std::printf("hoopwire: ran %d frames (%.2f simulated seconds)\n", frames, world.time().time);
    return 0;
}
