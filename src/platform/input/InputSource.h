#pragma once
// The one interface every input device sits behind. Once a frame the controls layer asks each
// source, in order, to add what it saw since the previous frame to one shared InputFrame.
#include <bitset>
#include <optional>
#include <vector>

#include "platform/input/InputTypes.h"
#include "platform/input/Key.h"

namespace hw {

// The world's clock and screen at the moment of sampling.
struct InputContext {
    double time = 0.0;      // the world's frame time, seconds
    float deltaTime = 0.f;  // this frame's time, seconds
    Vec2 screenSize{1280.f, 720.f};
    bool cursorLocked = false;
};

// Everything the sources reported for one frame, merged.
struct InputFrame {
    std::bitset<kKeyCount> keys;        // held at sampling time
    std::bitset<kKeyCount> keyTaps;     // went down since the last sample but are up again
    std::bitset<kButtonCount> buttons;  // held at sampling time (beyond the keys bound to them)
    std::bitset<kButtonCount> buttonTaps;
    Vec2 move{0.f};        // analogue move, x right, y forward, -1..1: per axis the strongest wins
    Vec2 look{0.f};        // "Mouse X" / "Mouse Y" units from sticks, touch and scripts, summed
    Vec2 mouseDelta{0.f};  // pixels, x right, y down
    std::optional<Vec2> mousePosition;
    std::vector<Touch> touches;
    std::optional<LookOverride> lookOverride;

    void HoldKey(Key k) { keys.set(Index(k)); }
    void TapKey(Key k) { keyTaps.set(Index(k)); }
    bool KeyHeld(Key k) const { return keys.test(Index(k)); }
    // Takes a key away from the devices, e.g. a mouse press that landed on a touch control.
    void ClaimKey(Key k) {
        keys.reset(Index(k));
        keyTaps.reset(Index(k));
    }
    void HoldButton(InputButton b) { buttons.set(Index(b)); }
    void TapButton(InputButton b) { buttonTaps.set(Index(b)); }
    void AddMove(Vec2 v);
    void AddLook(Vec2 v) { look += v; }
};

// Devices come first; overlays (the on-screen touch controls) read what devices reported.
enum class SourceStage : std::uint8_t { Device = 0, Overlay = 1 };

class InputSource {
public:
    virtual ~InputSource() = default;
    // Adds this frame's state. Called once per frame at step 1 of the frame loop.
    virtual void Sample(const InputContext& context, InputFrame& frame) = 0;
    virtual SourceStage stage() const { return SourceStage::Device; }
};

}  // namespace hw
