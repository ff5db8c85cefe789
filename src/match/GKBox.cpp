/*
 * Turns a ball resting or passing in a hoop's volume into a goal report. Each physics step updates
 * two timers, then the gate checks match state, cooldowns and ball ownership. A passing step
 * schedules the report, and the ownership check runs again when it fires, since the ball may have
 * changed hands. The result leaves through GameManager's goal RPC.
 */
#include "match/GKBox.h"

#include <fmt/format.h>

#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/net/NetworkRunner.h"
#include "platform/physics/PhysicsScene.h"
#include "player/Player.h"

namespace hw {

namespace {
constexpr float kRearm = 2.0f;  // seconds before this hoop may schedule another report
}

// GameManager's ball slowdown calls this too, so a change here also shifts where the ball loses
// pace.
std::size_t GKBox::OverlapVolume(World& world, const GameObject& volume, LayerMask mask,
                                 std::vector<OverlapHit>& out) {
    const Transform& t = volume.transform();
    QueryFilter filter;
    filter.mask = mask;
    return PhysicsSystem::Of(world).physics().OverlapBox(t.position(), t.lossyScale() * 0.5f, t.rotation(),
                                                         filter, out);
}

GKBox::GKBox() = default;

void GKBox::Awake() {
    if (!gameManager) gameManager = world().FindObjectOfType<GameManager>(true);
}

// The timers must move before the gate reads them: one step inside already makes inGoalTimer
// positive, so no minimum stay is needed.
void GKBox::FixedUpdate() {
    const float dt = time().fixedDeltaTime;
    cooldownGoal -= dt;
    const Ball* ball = gameManager ? gameManager->currentBall : nullptr;
    const bool inside = inGoal && ball && box_.HoldsBall(world(), *inGoal, gameManager->ballLayer, *ball);
    inGoalTimer = inside ? inGoalTimer + dt : 0.0f;
    if (!ShouldReport()) return;
    cooldownGoal = kRearm;
    // Twice our round trip: time for a block or catch made on another screen to reach us.
    const NetworkRunner* runner = gameManager->Runner();
    // In seconds: a round trip of 0.08 delays the report by 0.16; without a runner it fires with
    // zero delay.
    const double rtt = runner ? runner->GetPlayerRtt(runner->LocalPlayer()) : 0.0;
    const float delay = static_cast<float>(rtt * 2.0);
    log().Info(fmt::format("goal volume of {} hoop: report in {:.3f} s", isBlue ? "Blue's" : "Red's", delay));
    Invoke(&GKBox::GoalScoredDelay, delay);
}

// Zero still blocks in both cooldowns; they must have run below it. Passing also guarantees a
// non-null gameManager, which the caller then dereferences.
bool GKBox::ShouldReport() const {
    if (!gameManager || !gameManager->SpawnedBool || !gameManager->GameStarted) return false;
    if (inGoalTimer <= 0.0f || gameManager->GoalScored || gameManager->GameEnded) return false;
    if (gameManager->goalCooldown >= 0.0f || cooldownGoal >= 0.0f) return false;
    return BallFreeAndOurs();
}

bool GKBox::BallFreeAndOurs() const {
    const Ball* ball = gameManager ? gameManager->currentBall : nullptr;
    return ball && ball->IsSpawned() && ball->HasStateAuthority() && !ball->curPossesor();
}

// Whether the ball is still inside is not asked again, so one that has dropped through counts. A
// cancelled report leaves cooldownGoal running.
void GKBox::GoalScoredDelay() {
    if (!BallFreeAndOurs()) return;  // caught, blocked or handed over in the meantime
    const Player* local = gameManager->localPlayer.get();
    const std::int32_t score = local ? local->currentGoalScore : 2;
    gameManager->RPC_GoalScoredAuthority(!isBlue, score);
}

}  // namespace hw
