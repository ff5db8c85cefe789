#pragma once
#include "app/CommandLine.h"

namespace hw::app {

// Runs a session without a window until it ends or --seconds have been simulated.
// Returns the process exit status: 0 after a session, 1 when it could not start.
int RunHeadless(const Options& options);

}  // namespace hw::app
