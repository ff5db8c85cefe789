#pragma once
// A character's input record and the operations others call on it (reset by the tick step,
// pointed at a spot by a teleport), sampled from the world's controls every frame for humans.
#include "platform/engine/Component.h"
#include "player/GameplayInput.h"

namespace hw {

class Controls;
class Player;

class PlayerInput : public Behaviour {
public:
    GameplayInput _input;
    Vec3 movedir{0.0f};
    Player* p = nullptr;
    float sensX = 0.0f;
    float sensY = 0.0f;
    // A brain writes the record (the autopilot): the devices and scripts are not read.
    bool driven = false;
    // Hold timers, seconds, counted down every frame.
    float qholdTimer = 0, eholdTimer = 0, spaceholdTimer = 0, xholdTimer = 0, rclickUptimer = 0,
          tackupUpTimer = 0;

    GameplayInput CurrentInput() const { return _input; }
    // Clears the move direction and every flag; the look angles stay.
    void ResetInput();
    static Vec2 ClampLookRotation(Vec2 look);
    // Points the look angles at a world point (pitch clamped to [-30, 30]).
    void SetLookAt(Vec3 target);

    void Start() override;
    // Samples the controls into the record; bots sample nothing.
    void Update() override;

private:
    void SampleLook(const Controls& c);
    void SampleMove(const Controls& c);
    void SampleHoldKeys(const Controls& c, bool desktop);
    void SampleLatches(const Controls& c);
    void CountDownTimers(float dt);
    bool IsDesktop() const;
};

}  // namespace hw
