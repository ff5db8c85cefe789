#include "scene/BotTemplate.h"

#include "bots/AIBot.h"
#include "platform/engine/GameObject.h"
#include "scene/PlayerTemplate.h"

namespace hw {

namespace {

// Aim error Y and X (metres), then the chances per action check of shooting, dribbling,
// passing, tackling and dashing, then the longest wait between movement decisions (seconds).
constexpr AIDifficultySettings kEasy{0.9f, 0.8f, 0.35f, 0.15f, 0.35f, 0.3f, 0.1f, 2.5f};
constexpr AIDifficultySettings kMedium{0.5f, 0.45f, 0.7f, 0.3f, 0.3f, 0.4f, 0.2f, 2.0f};
constexpr AIDifficultySettings kHard{0.25f, 0.2f, 0.7f, 0.4f, 0.5f, 0.7f, 0.3f, 1.5f};

}  // namespace

const AIDifficultySettings& BotDifficulty(int difficulty) {
    if (difficulty <= 0) return kEasy;
    if (difficulty == 1) return kMedium;
    return kHard;
}

void SetSceneDifficulties(AIBot& brain) {
    brain.easySettings = kEasy;
    brain.mediumSettings = kMedium;
    brain.hardSettings = kHard;
}

GameObject* BuildBotTemplate(World& world, std::optional<SkillStyle> style) {
    GameObject* root = BuildPlayerTemplate(world, style);
    SetSceneDifficulties(*root->AddComponent<AIBot>());
    return root;
}

}  // namespace hw
