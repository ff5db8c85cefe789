#pragma once
// The bot character template ("BotTemplate"): the character template with a bot brain, and the
// scene's three difficulty records the brains play by.
#include <optional>

#include "bots/AIDifficultySettings.h"
#include "skills/SkillStyle.h"

namespace hw {

class AIBot;
class GameObject;
class World;

// 0 easy, 1 medium, 2 hard (anything above is hard).
const AIDifficultySettings& BotDifficulty(int difficulty);
// Gives a brain the scene's three records.
void SetSceneDifficulties(AIBot& brain);

GameObject* BuildBotTemplate(World& world, std::optional<SkillStyle> style = std::nullopt);

}  // namespace hw
