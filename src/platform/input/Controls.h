#pragma once
// The controls layer: one per world. Samples every input source at step 1 of the frame and
// serves the result under the names the game reads (axes "Horizontal", "Vertical", "Mouse X",
// "Mouse Y"; buttons "Jump", "Fire1", "Fire2", "Fire3"; keys by name; touches).
//
// Sections: settings - sources - axes - buttons - keys - pointer and touches - look override.
#include <array>
#include <bitset>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/World.h"
#include "platform/input/InputSource.h"

namespace hw {

struct ControlsSettings {
    // Keyboard move axes ramp like the engines players know: towards the pressed side at
    // `sensitivity` units per second, back to 0 at `gravity`, and through 0 at once on a reversal.
    float axisSensitivity = 3.f;
    float axisGravity = 3.f;
    bool axisSnap = true;
    float mouseUnitsPerPixel = 0.1f;  // "Mouse X" per pixel of mouse motion

    std::vector<Key> leftKeys{Key::A, Key::LeftArrow};
    std::vector<Key> rightKeys{Key::D, Key::RightArrow};
    std::vector<Key> forwardKeys{Key::W, Key::UpArrow};
    std::vector<Key> backKeys{Key::S, Key::DownArrow};
    // Indexed by InputButton: Jump, Fire1, Fire2, Fire3.
    std::array<std::vector<Key>, kButtonCount> buttonKeys{
        {{Key::Space}, {Key::Mouse0}, {Key::Mouse1}, {Key::Mouse2}}};
};

class Controls : public WorldSystem {
public:
    explicit Controls(World& world);
    // The world's controls, added on first use.
    static Controls& Install(World& world);

    ControlsSettings& settings() { return settings_; }

    // --- sources ---------------------------------------------------------------------------
    // Sources are sampled devices first, then overlays, each group in the order added.
    template <class T>
    T& AddSource(std::unique_ptr<T> source) {
        T& ref = *source;
        AddSourceImpl(std::move(source));
        return ref;
    }
    template <class T>
    T* GetSource() const {
        for (const auto& s : sources_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    void RemoveSource(const InputSource* source);

    // Step 1 of the frame: sample every source and derive this frame's state.
    void OnInput() override;

    // --- axes --------------------------------------------------------------------------------
    float GetAxis(Axis axis) const;
    float GetAxisRaw(Axis axis) const;
    // Unknown names read 0 and are reported once in the world's log.
    float GetAxis(std::string_view name) const;
    float GetAxisRaw(std::string_view name) const;

    // --- buttons -----------------------------------------------------------------------------
    // Down and Up hold for exactly the frame in which the change was sampled.
    bool GetButton(InputButton button) const { return buttonsHeld_.test(Index(button)); }
    bool GetButtonDown(InputButton button) const { return buttonsDown_.test(Index(button)); }
    bool GetButtonUp(InputButton button) const { return buttonsUp_.test(Index(button)); }
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;

    // --- keys --------------------------------------------------------------------------------
    bool GetKey(Key key) const { return keysHeld_.test(Index(key)); }
    bool GetKeyDown(Key key) const { return keysDown_.test(Index(key)); }
    bool GetKeyUp(Key key) const { return keysUp_.test(Index(key)); }
    bool GetKey(std::string_view name) const;
    bool GetKeyDown(std::string_view name) const;
    bool GetKeyUp(std::string_view name) const;
    // Any key or button held (or pressed this frame, for anyKeyDown).
    bool anyKey() const { return keysHeld_.any() || buttonsHeld_.any(); }
    bool anyKeyDown() const { return keysDown_.any() || buttonsDown_.any(); }

    // --- pointer and touches ----------------------------------------------------------------
    Vec2 mousePosition() const { return mousePosition_; }  // pixels from the top-left, y down
    Vec2 mouseDelta() const { return mouseDelta_; }        // pixels this frame
    int touchCount() const { return static_cast<int>(touches_.size()); }
    // Out-of-range indices read as a cancelled touch of finger -1, so a missed count check acts on nothing.
    Touch GetTouch(int index) const;
    const std::vector<Touch>& touches() const { return touches_; }

    // --- look override ------------------------------------------------------------------------
    const std::optional<LookOverride>& lookOverride() const { return lookOverride_; }
    // True in the frame a new override arrived.
    bool lookOverrideChanged() const { return lookOverrideChanged_; }

private:
    std::optional<Axis> AxisNamed(std::string_view name) const;
    std::optional<InputButton> ButtonNamed(std::string_view name) const;
    std::optional<Key> KeyNamed(std::string_view name) const;
    void AddSourceImpl(std::unique_ptr<InputSource> source);
    void UpdateKeys(const InputFrame& frame);
    void UpdateButtons(const InputFrame& frame);
    void UpdateAxes(const InputFrame& frame, float dt);
    bool AnyHeld(const std::vector<Key>& keys, const InputFrame& frame) const;
    bool AnyTapped(const std::vector<Key>& keys, const InputFrame& frame) const;
    float Smooth(float value, float target, float dt) const;
    void ReportUnknown(const char* what, std::string_view name) const;

    World& world_;
    ControlsSettings settings_;
    std::vector<std::unique_ptr<InputSource>> sources_;

    std::bitset<kKeyCount> keysHeld_, keysDown_, keysUp_;
    std::bitset<kButtonCount> buttonsHeld_, buttonsDown_, buttonsUp_;
    Vec2 digitalRaw_{0.f};     // keyboard move, -1, 0 or 1 per axis
    Vec2 digitalSmooth_{0.f};  // keyboard move after ramping
    Vec2 analogMove_{0.f};     // sticks, touch joystick, scripts
    Vec2 look_{0.f};           // "Mouse X", "Mouse Y"
    Vec2 mousePosition_{0.f};
    Vec2 mouseDelta_{0.f};
    std::vector<Touch> touches_;
    std::optional<LookOverride> lookOverride_;
    bool lookOverrideChanged_ = false;
    mutable std::set<std::string, std::less<>> reported_;  // unknown names already logged
};

}  // namespace hw
