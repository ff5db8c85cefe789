#pragma once
// The small kits' public header: camera shake, off-screen indicator, stadium crowd.
#include "platform/kits/CameraShaker.h"
#include "platform/kits/Crowd.h"
#include "platform/kits/OffScreenIndicator.h"
