#pragma once
// Watches one hoop's goal volume every physics step. The client that owns the ball reports a
// free ball found inside, after twice its round trip so a late block or catch can still cancel
// it; every client runs the test so each can take over as reporter when the ball comes to it.
#include <cstddef>
#include <vector>

#include "match/VolumeBox.h"
#include "platform/engine/Component.h"
#include "platform/physics/Layer.h"
#include "platform/physics/PhysicsWorld.h"

namespace hw {

class GameManager;
class GameObject;
class World;

class GKBox : public Behaviour {
public:
    GameManager* gameManager = nullptr;  // found at creation when the scene leaves it empty
    GameObject* inGoal = nullptr;        // the goal volume: its pose and world scale
    bool isBlue = false;                 // Blue's hoop, attacked by Red: a goal here is Red's

    float inGoalTimer = 0.0f;   // seconds the ball has been inside without a break
    float cooldownGoal = 0.0f;  // local re-arm delay after a report was scheduled

    // The volume test: colliders of `mask` overlapping the oriented box of `volume` (centre at
    // its position, half of its world scale, its rotation). Clears `out`; returns its size.
    static std::size_t OverlapVolume(World& world, const GameObject& volume, LayerMask mask,
                                     std::vector<OverlapHit>& out);

    GKBox();
    void Awake() override;
    void FixedUpdate() override;
    // The delayed report: sent only if the ball is still free and still ours.
    void GoalScoredDelay();

private:
    bool ShouldReport() const;
    bool BallFreeAndOurs() const;

    VolumeBox box_;
};

}  // namespace hw
