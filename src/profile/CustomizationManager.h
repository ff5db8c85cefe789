#pragma once
// The profile: the user's looks, career counters and abilities, edited between matches and handed
// to the user's character when it spawns. For now it holds what a spawning character reads and
// draws a jersey number; the profile screens, the store and the statistics grow here.
#include <string>
#include <vector>

#include "common/AbilityFlags.h"
#include "platform/render/MeshRenderer.h"
#include "platform/engine/Component.h"
#include "platform/ui/Color.h"

namespace hw {

class Random;
class World;

class CustomizationManager : public Behaviour {
public:
    static CustomizationManager* Instance(World& world);

    std::vector<Color> curSkinColors;  // scene: the skin tones, light to dark
    int curSkinIndex = 0;              // the saved choice when it names a tone
    int curJerseyNumber = 0;
    int selectedHairIndex = 0;
    Color color1{0.2156863f, 0.2156863f, 0.2156863f, 1.0f};  // "373737"
    Color color2{0.2156863f, 0.2156863f, 0.2156863f, 1.0f};
    int curOVR = 0;
    int hairStyleCount = 0;  // scene: how many hair styles a character can show
    AbilityFlags abilities = AbilityFlags::None;

    // The celebrations (animator state names, scene) and the chosen ones by index, in the
    // order chosen; at most three.
    std::vector<std::string> celebrationNames;
    std::vector<int> selectedCelebrationsIndex;

    // Career counters, counted for this run until the profile keeps its career in the store.
    int intercepts = 0;
    int gkSaves = 0;
    void AddIntercerpts() { ++intercepts; }
    void AddGKSave() { ++gkSaves; }

    AbilityFlags GetCombinedAbilities() const { return abilities; }
    // Reads the stored choice: indices of `celebrationNames` that parse and are in range; with
    // nothing stored, the first three are chosen and stored.
    void LoadCelebrations();
    // One of the chosen celebrations at random; 0 with a warning when none is chosen.
    int GetRandomSelectedCelebration();
    // A random look for a character without a profile (a bot): a hair style, a skin tone.
    int GetRandomHairIndex(Random& rng) const;
    int GetRandomSkinColor(Random& rng) const;
    // Draws `number` on a jersey-number renderer (its first material's "_Number").
    void ChangeJerseyNumberPreview(render::MeshRenderer* renderer, int number) const;

    void Awake() override;
};

}  // namespace hw
