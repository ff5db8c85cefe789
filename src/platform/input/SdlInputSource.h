#pragma once
// Keyboard, mouse, game controllers and touch screens through SDL. The window loop hands it
// every SDL event it polls; this source never polls, and never owns the window. SDL's headers
// stay in the .cpp.
//
// Game controller mapping (see README.md): left stick moves, right stick looks, right trigger
// Fire1, left trigger Fire2, A Space (Jump), B Fire3, X the Q key, Y the E key, left shoulder
// LeftShift, right shoulder the X key, Start P, Back N, left stick click T, right stick click Y,
// d-pad up/left/right keys 1/2/3, d-pad down F.
#include <memory>

#include "platform/input/InputSource.h"

union SDL_Event;

namespace hw {

struct GamepadSettings {
    float stickDeadZone = 0.2f;       // radial, of full deflection; the rest is rescaled to 0..1
    float triggerPress = 0.5f;        // a trigger counts as held from here...
    float triggerRelease = 0.35f;     // ...until it falls below this, so a resting finger cannot chatter
    float lookUnitsPerSecond = 60.f;  // "Mouse X" per second at full right-stick deflection
};

class SdlInputSource : public InputSource {
public:
    SdlInputSource();
    ~SdlInputSource() override;  // closes the controllers it opened
    SdlInputSource(const SdlInputSource&) = delete;
    SdlInputSource& operator=(const SdlInputSource&) = delete;

    // Takes one event from the window loop; true when it was an input event this source used.
    bool HandleEvent(const SDL_Event& event);
    void Sample(const InputContext& context, InputFrame& frame) override;

    // Lets go of every key, button and finger (the window lost focus): the next frame reads
    // them released, so nothing stays stuck down.
    void ReleaseAll();

    GamepadSettings& gamepadSettings();
    int gamepadCount() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace hw
