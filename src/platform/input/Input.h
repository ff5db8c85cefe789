#pragma once
// The controls layer's public header: what game code and the app include to read and feed input.
// The SDL source is the window library's (platform/input/SdlInputSource.h).
#include "platform/input/Controls.h"
#include "platform/input/InputSource.h"
#include "platform/input/InputTypes.h"
#include "platform/input/Key.h"
#include "platform/input/ScriptedInput.h"
#include "platform/input/TouchControls.h"
