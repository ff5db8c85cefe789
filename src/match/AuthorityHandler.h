#pragma once
// Runs an action on the ball as soon as this client owns it. Whoever picks up, shoots, blocks or
// resets the ball asks here; the action runs at once when the ball is already ours, on the first
// tick after the grant otherwise, and is dropped when no grant comes within a second. During a
// goal sequence only the restart's bypass gets through. The master client also takes over a ball
// whose owner has left the session.
#include <functional>
#include <vector>

#include "platform/net/Net.h"

namespace hw {

class Ball;

class AuthorityHandler : public NetworkBehaviour {
    HW_NETWORK_BEHAVIOUR(AuthorityHandler)
public:
    using Action = std::function<void()>;

    Networked<bool> isAuthorityChanging{this};

    // Refused (the action dropped) while a goal is being celebrated. `ignoreIframe` is taken for
    // the keeper's save and changes nothing.
    void RequestAuthority(bool ignoreIframe, Action _OnAuthorityGranted);
    // The restart's way in: never refused.
    void RequestAuthorityBypass(Action _OnAuthorityGranted);
    // Takes over a ball whose owner has no character any more (master client, once a second).
    void MCCheck();

    std::size_t PendingCount() const { return OnAuthorityGranted.size(); }

    AuthorityHandler();
    void Awake() override;
    void Spawned() override;
    void FixedUpdateNetwork() override;
    void Render() override;
    void StateAuthorityChanged() override;

    Ball* ball = nullptr;
    std::vector<Action> OnAuthorityGranted;  // run in the order they were asked for
    double timeRequested = 0.0;              // simulation time of the last request; 0: none
    bool SpawnedBool = false;

private:
    void Request();
    void RunPending();
};

}  // namespace hw
