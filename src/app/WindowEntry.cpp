// The window module's entry: checks that the program is of this build, then runs the window.
#include <cstdio>
#include <cstring>

#include "app/WindowApp.h"
#include "app/WindowModule.h"
#include "hoopwire/Version.h"
#include "platform/http/CurlHttpBackend.h"

extern "C" __attribute__((visibility("default"))) int hoopwire_window_run(const HoopwireWindowRun* run) {
    using namespace hw;
    if (!run || run->abi != app::kWindowAbi || !run->version || std::strcmp(run->version, kVersion) != 0 ||
        run->optionsSize != sizeof(app::Options) || !run->options) {
        std::fprintf(stderr, "hoopwire: %s is from another build of the game (it is %s); install both together\n",
                     app::kWindowModuleFile, kVersion);
        return 1;
    }
    CurlGlobalInit();  // before the window's session starts any thread
    return app::RunWindow(*run->options);
}
