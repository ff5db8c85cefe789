#pragma once
#include "app/CommandLine.h"

namespace hw::app {

// The window build: the world drawn each frame, the controls fed from the window's events.
// Without a display it says so and plays the session headless.
int RunWindow(const Options& options);

}  // namespace hw::app
