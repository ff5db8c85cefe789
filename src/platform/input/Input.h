#pragma once
// The controls layer's public header: what game code and the app include to read and feed input.
#include "platform/input/Controls.h"
#include "platform/input/InputSource.h"
#include "platform/input/InputTypes.h"
#include "platform/input/Key.h"
#include "platform/input/ScriptedInput.h"
#include "platform/input/SdlInputSource.h"
#include "platform/input/TouchControls.h"
