#pragma once
// The bot brain. It drives a character through its input record, as a human's devices would:
// where to run (a target re-chosen at random intervals) and what to do (dash, dribble, shoot,
// pass, tackle), with chances from its difficulty record. A character with this component from
// its creation is a bot for every rule that asks (notices, team counts, pace); the autopilot
// puts a brain on the local human character, which stays human: the brain then steers through
// the stick's frame and aims through the look.
//
// Sections: [difficulty] [links] [interfaces] [decisions] [engine hooks] [local state]
#include <array>
#include <string_view>

#include "bots/AIDifficultySettings.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace hw {

class Ball;
class GameManager;
class Player;
class PlayerInput;
class Transform;
struct GameplayInput;

class AIBot : public Behaviour {
public:
    // -----------------------------------------------------------------------------[difficulty]
    float difficulty = 1.0f;  // 0 easy, 1 medium, 2 hard
    AIDifficultySettings easySettings, mediumSettings, hardSettings;
    AIDifficultySettings currentSettings;
    // Seconds between two action decisions, drawn uniformly in [lo, hi].
    struct Interval {
        float lo, hi;
    };
    static Interval ActionInterval(float difficulty);

    // ----------------------------------------------------------------------------------[links]
    PlayerInput* playerInput = nullptr;
    Player* player = nullptr;
    Ball* b = nullptr;
    GameManager* gameManager = nullptr;
    // A human character driven by this brain (--autopilot): it steers through the stick's frame,
    // aims through the look, passes with the pass key and ignores the human's calls.
    bool autopilot = false;

    // -----------------------------------------------------------------------------[interfaces]
    // The human character played `name` (single-player): the bots answer its pass moves.
    void PlayerAnimation(std::string_view name);
    // The human called for the ball (quick chat "PASS"): Blue bots answer it.
    void PlayerRequestPass();

    // ------------------------------------------------------------------------------[decisions]
    enum class DirKey { None, Up, Left, Right, Down };
    // Which direction key a draw `r` in [0, 1] picks with these weights.
    static DirKey DirectionKey(float up, float down, float left, float right, float r);
    // Clears the four direction keys, then holds the one a fresh draw picks.
    void DirectionRandom(float up, float down, float left, float right);
    void MovementDecision();
    void UpdateBallPrediction();
    void ActionDecision();
    void DribbleAction();
    void ShootAction();
    void PassAction();
    // The nearest character of another side (a character without one counts), or nullptr.
    Player* NearestOpponent() const;
    // The team-mate with the largest 0.5 x (distance to this bot) - (distance to its target hoop).
    Player* TeammateCloserToGoal() const;

    // ---------------------------------------------------------------------------[engine hooks]
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    // ----------------------------------------------------------------------------[local state]
    Vec3 moveDir{0.0f};
    float CheckMovementTimer = 0.0f, CheckActionTimer = 0.0f;
    Vec3 ballPredictPos{0.0f};
    float requestPass = 0.0f;
    float shootCooldown = 0.0f;
    bool shooting = false;
    Vec3 lookPos{0.0f};
    // Kept for the quick-chat code that asks every brain.
    bool passRequested = false;

private:
    bool Active() const;  // this client drives the character and the match scene is there
    GameplayInput& Input() const;
    bool HoldsBall() const;
    Player* Holder() const;
    bool OwnSideHolds() const;
    bool OpponentHolds() const;
    Vec3 AttackedGoal() const;  // the goal volume the bot scores in
    Vec3 Position() const;
    void RunTowards(Vec3 target);
    void LookAt(Vec3 target);
    void PressPass();
    void SetMoveInput();
    void TurnBotCamera();
    int pendingPass_ = 0;  // the autopilot presses the pass key once its look has turned
};

}  // namespace hw
