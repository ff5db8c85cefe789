/*
 * Builds a match's bots from the menu and gives the local character a brain for the autopilot.
 * Spawned starts the bots, reading each side's count and calling SpawnBot once per bot, with
 * botIndex shared by both sides. The autopilot path is separate: Follow must be called first, and
 * the brain is attached when a joined event arrives.
 */
#include "bots/SpawnBots.h"

#include <fmt/format.h>

#include "bots/AIBot.h"
#include "common/TextLabel.h"
#include "match/GameManager.h"
#include "match/MatchEvents.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/ui/Dropdown.h"
#include "player/Player.h"
#include "player/PlayerInput.h"
#include "profile/CustomizationManager.h"

namespace hw {

void SpawnBots::Spawned() {
    if (!gameManager) gameManager = GameManager::Instance(world());
    if (Runner()->IsSinglePlayer() && GameMode == 0) StartNormal();
}

int SpawnBots::CountOf(const Dropdown* drop) const {
    const std::string text = drop ? drop->captionText() : std::string("0");
    // Digits only and at most two of them, so stoi cannot throw and the largest count is 99. A
    // missing drop-down reads as "0" without a warning.
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) {
        log().Warning(fmt::format("SpawnBots: \"{}\" is not a number of bots; none spawned", text));
        return 0;
    }
    return std::stoi(text);
}

void SpawnBots::StartNormal() {
    const int allies = CountOf(allyNumberDropDown);
    for (int i = 0; i < allies; ++i) SpawnBot(Team::Blue);
    const int enemies = CountOf(enemyNumberDropDown);
    for (int i = 0; i < enemies; ++i) SpawnBot(Team::Red);
}

Player* SpawnBots::SpawnBot(Team team) {
    NetworkRunner* runner = Runner();
    Random& rng = random();
    const Vec2 c = rng.insideUnitCircle();
    const float r = gameManager ? gameManager->SpawnRadius : 0.0f;
    const Vec3 at = transform().position() + Vec3(r * c.x, transform().position().y, r * c.y);
    NetworkObject* o = runner->Spawn(AIBot, at, math::Identity(), runner->LocalPlayer());
    Player* p = o ? o->GetComponent<Player>() : nullptr;
    // The qualified name is needed because the string member AIBot hides the class here.
    hw::AIBot* brain = o ? o->GetComponent<hw::AIBot>() : nullptr;
    if (!p || !brain) {
        log().Error(fmt::format("SpawnBots: template {} did not build a bot", AIBot));
        return nullptr;
    }
    p->TeamID = team;
    p->Nickname = fmt::format("Bot {}", botIndex);
    if (p->NameTag) p->NameTag->gameObject().SetActive(true);
    p->glassesIndex = rng.Range(-1, 4);
    CustomizationManager* profile = CustomizationManager::Instance(world());
    p->hairIndex = profile ? profile->GetRandomHairIndex() : 0;
    const Vec4 hair = rng.ColorHSV(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    p->hairColor = Color(hair.x, hair.y, hair.z, 1.0f);
    p->hairColor2 = p->hairColor.Get();
    p->skinColor = profile ? profile->GetRandomSkinColor() : 0;
    p->jerseyNumber = rng.Range(0, 10);
    p->Customize();
    const Dropdown* level = team == Team::Red ? enemyDifficultyDrop : team == Team::Blue ? allyDifficultyDrop : nullptr;
    // With no drop-down, or a team that is neither side, the bot is still counted and returned,
    // but keeps its present difficulty and gets no posTemp.
    if (!level) {
        ++botIndex;
        return p;
    }
    brain->difficulty = static_cast<float>(level->value());
    ++botIndex;
    const std::vector<GameObject*>* spawns = nullptr;
    if (gameManager) spawns = team == Team::Blue ? &gameManager->team1Spawns : &gameManager->team2Spawns;
    if (spawns && !spawns->empty()) {
        // botIndex has already been advanced: counting from 0, the first bot is named 0 but takes
        // point 1, and with four points the fourth wraps to 0. As the count runs across sides, Red
        // goes on where Blue stopped.
        const GameObject* point = (*spawns)[static_cast<std::size_t>(botIndex) % spawns->size()];
        if (point) p->posTemp = point->transform().position();
    }
    return p;
}

void SpawnBots::Follow(MatchEvents& events) {
    matchLinks_.Clear();
    matchLinks_ += events.joined.Connect([this](const SessionInfo&, bool) { AttachAutopilot(); });
}

// The local character stays a human one: the brain comes after its creation, so nothing takes it
// for a bot, and steers it through its own input record.
void SpawnBots::AttachAutopilot() {
    if (!autopilot || !gameManager) return;
    Player* local = gameManager->localPlayer.get();
    // If joined fires again, the existing brain ends the call, so a second one is not added.
    if (!local || local->GetComponent<hw::AIBot>()) return;
    auto* brain = local->gameObject().AddComponent<hw::AIBot>();
    brain->autopilot = true;
    if (local->playerInput) local->playerInput->driven = true;
    // This brain does not come from the template, so its records are filled from here, and this
    // must happen before its Start picks one of them.
    brain->difficulty = static_cast<float>(*autopilot);
    brain->easySettings = easySettings;
    brain->mediumSettings = mediumSettings;
    brain->hardSettings = hardSettings;
    log().Info(fmt::format("autopilot on at difficulty {}", *autopilot));
}

}  // namespace hw
