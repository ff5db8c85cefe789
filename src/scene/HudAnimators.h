#pragma once
// The small animators of the HUD and the character's speech bubble: which states and parameters
// the match plays on them. Their clips only time the states; the window build draws the looks.
#include <memory>

#include "platform/anim/AnimatorController.h"

namespace hw {

// Layer 0: "Idle", "KickOff", "ScoreGoal"; layer 1: "Hidden", "Notification" (held while the
// bool "Notif" is set); layer 2: "None", "Transition".
std::shared_ptr<const anim::AnimatorController> BuildScoreBoardController();
// "Idle" and "PlayComm" (the bubble pops up, then fades back to idle).
std::shared_ptr<const anim::AnimatorController> BuildCommsController();

}  // namespace hw
