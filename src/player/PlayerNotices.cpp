// Goal notices and their points, the scorer's celebration, quick chat and the music's intensity.
//
// Sections: [goal judgement] [notices] [celebration] [quick chat] [music intensity]
#include <fmt/format.h>

#include "bots/AIBot.h"
#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "player/Player.h"
#include "player/RootMotionHandler.h"
#include "presentation/AdaptiveMusicManager.h"
#include "profile/CustomizationManager.h"

namespace hw {

namespace {

constexpr float kNoticeSeconds = 4.0f;
constexpr float kCelebrationSeconds = 3.8f;
constexpr float kCommCooldown = 2.0f;
// Where the ball is along the court: beyond 12 either way it is deep in an end, the Blue
// attack's end at negative x.
constexpr float kEndLine = 12.0f;

enum NoticeKind { kScorer = 0, kAssist = 1, kBystander = 2, kOwnGoal = 3 };

}  // namespace

// ---------------------------------------------------------------------------[goal judgement]
// The first that applies: the scoring side's last toucher scores, its second-last toucher (on
// Blue also whoever passed within the last ten seconds) assists; the conceding side's last
// toucher put it in himself; everyone else hears who scored.
void Player::ScoredGoalCheck(bool blueScored) {
    const Ball* ball = gameManager ? gameManager->currentBall : nullptr;
    if (!ball) return;
    const Team team = TeamID;
    const bool blue = team == Team::Blue, red = team == Team::Red;
    if (blueScored && blue && ball->LastTouchedBlue.get() == this) {
        ScoredNotif(kScorer, ball->LastTouchedBlue.get());
        Celebrate();
    } else if (blueScored && blue && (ball->SecondLastTouchedBlue.get() == this || PassSuccessTimer > 0.0f)) {
        ScoredNotif(kAssist, ball->LastTouchedBlue.get());
    } else if (!blueScored && red && ball->LastTouchedRed.get() == this) {
        ScoredNotif(kScorer, ball->LastTouchedRed.get());
        Celebrate();
    } else if (!blueScored && red && ball->SecondLastTouchedRed.get() == this) {
        ScoredNotif(kAssist, ball->LastTouchedRed.get());
    } else if ((blueScored && red && ball->LastTouchedRed.get() == this) ||
               (!blueScored && blue && ball->LastTouchedBlue.get() == this)) {
        ScoredNotif(kOwnGoal, this);
    } else {
        ScoredNotif(kBystander, ball->LastTouched.get());
    }
}

// ----------------------------------------------------------------------------------[notices]
void Player::ScoredNotif(int i, const Player* goaler) {
    CustomizationManager* profile = isBot ? nullptr : CustomizationManager::Instance(world());
    if (profile) {
        profile->CalculateOVR();
        ovr = profile->curOVR;
    }
    if (!gameManager) return;
    const bool alone = Runner() && Runner()->IsSinglePlayer();
    if (i != kOwnGoal) {
        gameManager->Cheer();
        if (i == kAssist) {
            score = score + 300;
            gameManager->Notification("ASSIST +300\n\n" + GetScorerNotif(goaler), kNoticeSeconds, this);
            if (profile) profile->AddAssist();
        } else if (i == kBystander) {
            gameManager->Notification(GetScorerNotif(goaler), kNoticeSeconds, this);
        } else {
            gameManager->Notification(fmt::format("{} POINTER +400\n\n{}", currentGoalScore, GetScorerNotif(goaler)),
                                      kNoticeSeconds, this);
            score = score + 400;
            if (profile) profile->AddGoal();
        }
        return;
    }
    if (alone) return;  // against bots an own goal costs nothing
    score = score - 500;
    gameManager->Notification("SABOTAGE -500\n\n" + GetScorerNotif(goaler), kNoticeSeconds, this);
    if (profile) profile->AddOwnGoal();
}

std::string Player::GetScorerNotif(const Player* goaler) const {
    if (!goaler || !goaler->IsSpawned() || (Runner() && Runner()->IsSinglePlayer())) return "";
    const Team side = goaler->TeamID;
    const char* colour = side == Team::Blue ? "#307AFF" : side == Team::Red ? "#FF3A30" : "#FFFFFF";
    const std::string name = fmt::format("<color={0}>{1}</color>", colour, goaler->Nickname.Get());
    return fmt::format("SCORED BY: \n{0}\n{1} OVR", name, static_cast<int>(goaler->ovr));
}

// ------------------------------------------------------------------------------[celebration]
// The body model is set straight on its root first, so the clip's path starts from the feet.
void Player::Celebrate() {
    if (!anim) return;
    Transform& body = anim->transform();
    body.SetLocalPosition(Vec3(0.0f));
    body.SetLocalRotation(math::Identity());
    if (RM) world().Destroy(RM);  // a celebration cut short by the next one
    RM = anim->gameObject().AddComponent<RootMotionHandler>();
    Celebrating = true;
    std::string name;
    if (CustomizationManager* profile = CustomizationManager::Instance(world())) {
        const int pick = profile->GetRandomSelectedCelebration();
        if (pick >= 0 && pick < static_cast<int>(profile->celebrationNames.size()))
            name = profile->celebrationNames[static_cast<std::size_t>(pick)];
    }
    if (!name.empty()) PlayAnimation(name, 0.05f);
    CancelInvoke(&Player::FinishCelebrate);
    Invoke(&Player::FinishCelebrate, kCelebrationSeconds);
}

void Player::FinishCelebrate() {
    Celebrating = false;
    if (RM) world().Destroy(RM);
    RM = nullptr;
    PlayAnimation("NormalMovement", 0.2f);
}

// -------------------------------------------------------------------------------[quick chat]
// One cooldown test for all three keys: calls pressed together all go out in the same tick.
void Player::QuickChat(const GameplayInput& input) {
    commCD -= NetworkRunner::DeltaTime();
    if (commCD > 0.0f) return;
    if (input.A1) {
        commCD = kCommCooldown;
        RPC_Comm("PASS");
        if (Runner() && Runner()->IsSinglePlayer()) AskBotsPass();
    }
    if (input.A2) {
        commCD = kCommCooldown;
        RPC_Comm("NICE");
    }
    if (input.A3) {
        commCD = kCommCooldown;
        RPC_Comm("SORRY");
    }
}

void Player::AskBotsPass() {
    for (AIBot* bot : world().FindObjectsOfType<AIBot>(false)) bot->PlayerRequestPass();
}

// --------------------------------------------------------------------------[music intensity]
// Tension rises as the ball nears a hoop: the hoop this side attacks with the ball in its
// hands, its own hoop with the ball in the other side's.
void Player::MusicIntensityUpdate() {
    if (!gameManager || !gameManager->GameStarted) return;
    const Ball* ball = gameManager->currentBall;
    if (!ball) return;
    const float x = ball->transform().position().x;
    const Team team = TeamID;
    const Player* had = ball->lastPossesedByClientSide.get();
    const Team hadSide = had && had->IsSpawned() ? had->TeamID.Get() : Team::None;  // one who left has no side
    const bool own = team != Team::None && hadSide == team;
    const bool enemy = team != Team::None && hadSide != Team::None && hadSide != team;
    float target = 0.0f;
    // Towards negative x, then towards positive x.
    const bool towardsBlueAttack = (team == Team::Blue && own) || (team == Team::Red && enemy);
    const bool towardsRedAttack = (team == Team::Blue && enemy) || (team == Team::Red && own);
    if (towardsBlueAttack) target = x < -kEndLine ? 1.0f : x < kEndLine ? 0.5f : 0.0f;
    if (towardsRedAttack) target = x > kEndLine ? 1.0f : x > -kEndLine ? 0.5f : 0.0f;
    if (AdaptiveMusicManager* music = AdaptiveMusicManager::Instance(world())) music->SetIntensity(target);
}

}  // namespace hw
