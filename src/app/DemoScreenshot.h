#pragma once
// The showcase still-life rendered in a hidden window: the window library's own smoke test of
// drawing, used by the render tests.
#include <string>

#include "scene/models/Showcase.h"

namespace hw::render {

// Opens a hidden window, renders `frames` frames of the showcase (1/60 s apart) and writes
// the last one to `png`. False, with the reason on stderr, when no window opens or the file
// cannot be written.
bool RunDemoScreenshot(int frames, const std::string& png);
bool RunDemoScreenshot(int frames, const std::string& png, const ShowcaseOptions& options,
                       std::string* error);

}  // namespace hw::render
