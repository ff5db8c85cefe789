/*
 * Requests queue their action, then either run the queue at once or ask for state authority and
 * leave it waiting. FixedUpdateNetwork drains the queue after a grant, and Render clears it when
 * the wait runs out. All waiting actions share the one timeRequested, so a later request also
 * extends the wait of earlier ones.
 */
#include "match/AuthorityHandler.h"

#include "match/Ball.h"
#include "match/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"

namespace hw {

namespace {
constexpr double kGrantTimeout = 1.0;  // seconds a request may wait for its grant
}

AuthorityHandler::AuthorityHandler() = default;

void AuthorityHandler::Awake() {
    ball = GetComponent<Ball>();
}

void AuthorityHandler::Spawned() {
    SpawnedBool = true;
    InvokeRepeating(&AuthorityHandler::MCCheck, 1.0f, 1.0f);
}

void AuthorityHandler::RequestAuthority(bool /*ignoreIframe*/, Action _OnAuthorityGranted) {
    const GameManager* gm = world().Instance<GameManager>();
    if (gm && gm->GoalScored) return;
    RequestAuthorityBypass(std::move(_OnAuthorityGranted));
}

void AuthorityHandler::RequestAuthorityBypass(Action _OnAuthorityGranted) {
    if (_OnAuthorityGranted) OnAuthorityGranted.push_back(std::move(_OnAuthorityGranted));
    if (HasStateAuthority()) return RunPending();
    if (!Runner()) return;
    timeRequested = Runner()->SimulationTime();
    Request();
}

void AuthorityHandler::Request() {
    isAuthorityChanging = true;
    Object()->RequestStateAuthority();
}

void AuthorityHandler::StateAuthorityChanged() {
    if (isAuthorityChanging) isAuthorityChanging = false;
}

// An action may itself ask for more (a pick-up that shoots at once); those wait for the next round.
void AuthorityHandler::RunPending() {
    // Emptied before the loop because an action that asks again pushes to OnAuthorityGranted,
    // which would upset iterating it; a nested run also finds only the new actions.
    std::vector<Action> actions;
    actions.swap(OnAuthorityGranted);
    for (Action& action : actions) action();
}

void AuthorityHandler::FixedUpdateNetwork() {
    if (OnAuthorityGranted.empty() || !HasStateAuthority()) return;
    RunPending();
    timeRequested = 0.0;
}

void AuthorityHandler::Render() {
    // A request made at 12.0 s is dropped on the first frame past 13.0 s. With 0 stored, this
    // clears an already empty queue.
    if (!Runner() || Runner()->SimulationTime() <= timeRequested + kGrantTimeout) return;
    timeRequested = 0.0;
    OnAuthorityGranted.clear();
    if (isAuthorityChanging) isAuthorityChanging = false;
}

void AuthorityHandler::MCCheck() {
    if (!SpawnedBool || !Runner()) return;
    NetworkRunner& runner = *Runner();
    if (runner.IsSinglePlayer() || !runner.IsSharedModeMasterClient() || HasStateAuthority()) return;
    NetworkObject* owner = nullptr;
    if (!runner.TryGetPlayerObject(Object()->StateAuthority(), owner)) Object()->RequestStateAuthority();
}

}  // namespace hw
