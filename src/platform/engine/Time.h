#pragma once
#include <cstdint>

namespace hw {

// The three clocks. Inside FixedUpdate and physics steps, deltaTime reads the fixed step.
struct Time {
    float deltaTime = 0.f;
    float fixedDeltaTime = 1.f / 60.f;
    float maximumDeltaTime = 1.f / 3.f;  // a longer frame is cut to this, bounding steps per frame
    double time = 0.0;                   // sum of frame times (fixedTime inside a fixed step)
    double frameTime = 0.0;              // sum of frame times, whatever the phase
    double fixedTime = 0.0;
    std::uint64_t frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace hw
