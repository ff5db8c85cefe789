#pragma once
// The OpenAL Soft output, part of the window library: a headless run never loads OpenAL.
#include <memory>

#include "platform/audio/AudioOutput.h"

namespace hw {

// Null when no device opens; the reason is logged. Fits an AudioDeviceOpener.
std::unique_ptr<AudioOutput> OpenOpenAlOutput(Log& log);

}  // namespace hw
