#pragma once
// The profile: the user's looks (hair model, its two colours and their gradient, glasses, skin,
// jersey number), the chosen celebrations, the career counters with the OVR they give, and the
// abilities. One instance, made with the menu scene; it edits and stores every choice, shows it
// on the preview character, and the user's character takes the looks when it spawns.
//
// Sections: [creation] [preview camera] [hair] [glasses] [skin] [jersey] [celebrations]
// [career and coins] [abilities].
#include <string>
#include <vector>

#include "common/AbilityFlags.h"
#include "common/Signal.h"
#include "platform/engine/Component.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Color.h"

namespace hw {

class InputField;
class Slider;
class Text;
class Toggle;
class Widget;
class World;
struct MatchEvents;
namespace anim {
class AnimatorBehaviour;
}

// One ability toggle of the profile screen and the ability it chooses.
struct ToggleAbilityPair {
    Toggle* toggle = nullptr;
    AbilityFlags ability = AbilityFlags::None;
};

class CustomizationManager : public Behaviour {
public:
    static CustomizationManager* Instance(World& world);

    // ---- skin and jersey
    std::vector<Color> curSkinColors;  // scene: the skin tones, light to dark
    int curSkinIndex = 0;
    render::MeshRenderer* playerGFXPreview = nullptr;  // scene: the preview's body, skin in slot 0
    InputField* JerseyNumberInptField = nullptr;       // scene
    int curJerseyNumber = 0;                           // 0..20
    render::MeshRenderer* jerseyNumberRenderer = nullptr;  // scene: the preview's number

    // ---- hair: one toggle, model and price per hair style, same order
    std::vector<Toggle*> hairToggles;
    std::vector<GameObject*> hairs;
    std::vector<int> prices;
    Text* priceText = nullptr;          // may be absent
    InputField* hexColorInput = nullptr;  // the hex colour of the slot being edited
    int selectedHairIndex = 0;
    bool isUpdatingToggle = false;  // the code itself is turning hair toggles
    static constexpr const char* HairIndexKey = "SelectedHairIndex";

    // ---- the preview camera's pose per customization screen, same order
    std::vector<GameObject*> camPosCustomizations;
    std::vector<Widget*> UICustomizationsScreens;
    GameObject* previewCam = nullptr;

    Color color1{55 / 255.0f, 55 / 255.0f, 55 / 255.0f, 1.0f};  // top, "373737"
    Color color2{55 / 255.0f, 55 / 255.0f, 55 / 255.0f, 1.0f};  // bottom
    int curHairSlot = 0;                                     // 0 top, 1 bottom
    Slider* gradientSlider = nullptr;

    // ---- celebrations: animator state names and their toggles, same order
    std::vector<std::string> celebrationNames;
    std::vector<Toggle*> CelebrationsToggles;
    std::vector<int> selectedCelebrationsIndex;  // in the order chosen
    static constexpr int maxCelebrations = 3;
    anim::AnimatorBehaviour* anim = nullptr;  // the preview character's

    // ---- glasses: preview models and toggles, same order
    std::vector<GameObject*> glassesPreviews;
    std::vector<Toggle*> glassesToggles;

    // ---- career
    int goals = 0;
    int assists = 0;
    int passes = 0;
    int intercepts = 0;
    int gkSaves = 0;
    int mvps = 0;
    Text *goalsText = nullptr, *assistsText = nullptr, *passesText = nullptr, *interceptsText = nullptr,
         *gkSavesText = nullptr, *ovrText = nullptr, *MVPText = nullptr;
    int curOVR = 0;

    // ---- abilities: the toggles in screen order; at most this many on at once
    std::vector<ToggleAbilityPair> abilityToggles;  // scene
    int maxAbilitySelections = 3;

    // [creation]
    void Awake() override;
    void Update() override;
    // A customization screen is open: the window looks through the preview camera.
    bool PreviewShown() const;
    // The game-end MVP mark of this client's own character pays out here.
    void Follow(MatchEvents& events);

    // [hair]
    int GetSelectedHairIndex() const { return selectedHairIndex; }
    int GetRandomHairIndex();
    void OnHairToggleChanged(int index);
    void ApplySavedHairColor();
    void CheckHexColor();
    void ApplyGradient(float centerY);
    void SelectCurHairColorSlot(int curSlot);

    // [glasses]
    void LoadGlassesSelection();
    void OnGlassesToggle(int selectedIndex);
    void PreviewGlassesToggle(const Toggle& toggle);

    // [skin]
    int GetRandomSkinColor();
    void SetSkinColor(int index);
    void LoadSkinColor();

    // [jersey]
    void OnJerseyNumberChanged();
    // The number strip's offset for `number` on the renderer's first material (and its "_Number").
    void ChangeJerseyNumberPreview(render::MeshRenderer* renderer, int number) const;

    // [celebrations]
    // Reads the stored choice: indices in range, in the stored order; with nothing stored, the
    // first three are chosen and stored.
    void LoadCelebrations();
    void OnCelebrationToggleChanged(int index, bool isOn);
    std::vector<int> GetSelectedCelebrations() const { return selectedCelebrationsIndex; }
    // One of the chosen celebrations at random; 0 with a warning when none is chosen.
    int GetRandomSelectedCelebration();
    void PreviewAnims(int index);
    void PreviewAnimsToggle(const Toggle& toggle);

    // [career and coins]
    void AddGoal();
    void AddAssist();
    void AddPass();
    void AddIntercerpts();
    void AddGKSave();
    void AddMVP();
    void AddOwnGoal();
    void AddIntercerptTeammate();
    // True in a single-player session, or with fewer than 2 active players in the session.
    bool CheckSinglePlayer() const;
    void AddMoneyChecker(int money);
    // Reloads the counters, refreshes the labels and computes curOVR.
    void CalculateOVR();
    // The rating the counters give: round(sqrt(10 mvp + 5 goals + 4 assists + passes + 2 int) * 2.5),
    // halves to even, keeper saves not counted.
    static int OvrOf(int mvps, int goals, int assists, int passes, int intercepts);

    // [abilities]
    // The chosen abilities in toggle order, and their OR: what the user's character carries.
    std::vector<AbilityFlags> GetSelectedAbilities() const;
    AbilityFlags GetCombinedAbilities() const;
    // Bound to every ability toggle: with the limit reached the toggles still off stop taking
    // clicks (those on can always be turned off); then the set is stored.
    void OnAbilityToggleChanged();
    void DeselectAllSkillsAndAbilities();
    void SaveAbilities();
    // Turns on every toggle whose ability is all in the stored set; nothing stored, no change.
    void LoadAbilities();

private:
    void SetUpHairToggles();
    void LoadHairSelection();
    void OnHairToggle(int index, bool on);
    render::Material* SelectedHairMaterial() const;
    void SetUpGlassesToggles();
    void NoGlassesCheck();
    void SetUpCelebrationToggles();
    void BindCelebrationToggles();
    void StoreCelebrations();
    void FinishCelebrate();
    void SetUpGradient();
    void SetUpJerseyNumber();
    void Positive(int coins, int& counter, const char* key);
    void Penalty(int coins);
    void FirstRunGlasses();
    void BindAbilityToggles();
    void OnAbilityToggle(std::size_t index, bool on);
    int AbilitiesOn() const;
    void FirstRunAbilities();

    bool loadingAbilities_ = false;  // a stored set may turn on more than the limit
    std::string hexInStore_[2];      // per hair slot: the colour text the store is known to hold

    Connections matchLinks_;
};

}  // namespace hw
