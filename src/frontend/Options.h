#pragma once
// The build profile and the options screen. Other components read the build flags (found by
// type): IsPC marks desktop and web builds (mouse and keyboard, the web portal, no touch HUD),
// otherwise the build is a phone build; the scene sets IsPC, IsIOS and IsBeta come from the
// configuration. The screen edits look sensitivity, the render resolution (phones other than
// iOS), the window's drawing quality, shadows and the crowd, all kept in the store, and shows the
// one-time review request.
//
// Sections: [build flags and links] [operations] [engine hooks]
#include <optional>
#include <vector>

#include "platform/engine/World.h"
#include "platform/kits/OffScreenIndicator.h"
#include "platform/render/RenderQuality.h"

namespace hw {

class Dropdown;
class Slider;
class InputField;
class Store;
class Toggle;
class Widget;

struct Resolution {
    int width = 0;
    int height = 0;
};

class Options : public Behaviour {
public:
    // -----------------------------------------------------------------[build flags and links]
    float sensX = 0.0f;
    float sensY = 0.0f;
    std::optional<OffScreenIndicator> offscreen;  // made at creation, on the world's screen
    InputField* inputfieldX = nullptr;
    InputField* inputfieldY = nullptr;
    Widget* showReviewPrompt = nullptr;
    bool IsIOS = false;
    bool IsPC = false;
    bool IsBeta = false;
    std::vector<Widget*> PCObjects;
    std::vector<Widget*> MobileObjects;
    Dropdown* resolutionDropdown = nullptr;
    Widget* resolutionRow = nullptr;  // the choice with its label; hidden with it
    Toggle* shadowsToggle = nullptr;
    Dropdown* qualityDropdown = nullptr;  // auto, low, medium, high
    std::vector<Resolution> resolutionOptions16by9{{640, 360}, {960, 540}, {1280, 720}};
    std::vector<Resolution> resolutionOptions18by9{{640, 320}, {960, 480}, {1280, 640}};
    std::vector<Resolution> resolutionOptions;
    Toggle* CrowdToggle = nullptr;
    Toggle* relayNetworkToggle = nullptr;
    // Master, music and effects volumes, 0..1, applied to the mixer at once.
    Slider* masterSlider = nullptr;
    Slider* musicSlider = nullptr;
    Slider* effectsSlider = nullptr;

    // What the window draws, as last set (the store holds the same).
    bool shadowsOn = true;
    render::QualityLevel quality = render::QualityLevel::Auto;
    bool crowdOn = true;
    // A relay this game hosts for itself (no relay at a configured address on this machine)
    // listens on the local network too, not only on the loopback.
    bool relayOnNetwork = false;
    float volumes[3] = {1.0f, 1.0f, 1.0f};  // master, music, effects

    // ----------------------------------------------------------------------------[operations]
    // "Low (640x360)"-style labels of a list, in dropdown order.
    static std::vector<std::string> ResolutionLabels(const std::vector<Resolution>& list);
    // The list for a screen: 16:9 when nearer to it than to 2:1, else 18:9 (a tie picks 18:9).
    static bool Prefers16by9(int width, int height);
    // A sensitivity field's text as a number; text that is not one gives 0.
    static float ParseSensitivity(const std::string& text);
    // The plain text form a field shows ("3", "2.5").
    static std::string SensitivityText(float value);
    // Whether the scene's build profile is a desktop one (no profile: a phone build).
    static bool Desktop(const World& world);

    void UpdateSens();
    void UpdateNewSens();
    void SetResolution(int index);
    void SetShadows(bool enabled);
    // A dropdown index: 0 auto, 1 low, 2 medium, 3 high; others are refused.
    void SetQuality(int level);
    static std::vector<std::string> QualityLabels();
    void SetCrowd(bool enabled);
    void SetRelayOnNetwork(bool allowed);
    enum class Volume { Master, Music, Effects };
    // Clamped to 0..1 (NaN keeps the last), stored, and heard at once.
    void SetVolume(Volume which, float value);
    float volume(Volume which) const;
    void ReviewGame();

    // --------------------------------------------------------------------------[engine hooks]
    void Awake() override;
    void Start() override;

private:
    void SetUpResolution();
    void LoadSettings();
    void GrantCoins(int coins);
    Store& store() const;
};

}  // namespace hw
