/*
 * Lets a test push synthetic SDL events through the input path and step the world by fixed frames.
 * The event builders zero-fill an SDL_Event and set just the fields named here. Send hands the
 * event to the source at once and Frame then advances the world, so a test sends first, steps next
 * and reads the controls last.
 */
#pragma once
// A world with its controls fed by a real SDL source, plus hand-built SDL events (no SDL_Init
// needed: the source only reads the structs).
#include <SDL2/SDL.h>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInputSource.h"

namespace hw::test {

inline constexpr float kFrame = 1.f / 60.f;

struct InputRig {
    World world;
    // Members initialise in declaration order, so world has to stay above controls, and controls
    // above sdl, whose initialiser calls AddSource on it.
    Controls& controls = Controls::Install(world);
    SdlInputSource& sdl = controls.AddSource(std::make_unique<SdlInputSource>());

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    void Send(const SDL_Event& e) { sdl.HandleEvent(e); }
};

inline SDL_Event KeyEvent(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    return e;
}

// The relative motion is passed on as given and not worked out from earlier positions, so the
// caller keeps it consistent with x and y.
inline SDL_Event MouseMotion(int x, int y, int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    return e;
}

inline SDL_Event MouseButton(Uint8 button, bool down, int x = 0, int y = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

inline SDL_Event PadAxis(SDL_JoystickID pad, SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    return e;
}

inline SDL_Event PadButton(SDL_JoystickID pad, SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = static_cast<Uint8>(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

inline SDL_Event PadRemoved(SDL_JoystickID pad) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = pad;
    return e;
}

// A finger at screen pixels (x, y) of the default 1280 x 720 screen.
inline SDL_Event FingerEvent(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    // SDL reports finger coordinates as fractions of the window, hence the division: pixel (640,
    // 180) becomes (0.5, 0.25).
    e.tfinger.x = x / 1280.f;
    e.tfinger.y = y / 720.f;
    return e;
}

inline SDL_Event FocusLost() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    return e;
}

}  // namespace hw::test
