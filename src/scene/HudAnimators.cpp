/*
 * Builds the state machines that time the score board and the speech bubble. Each layer pairs a
 * looping rest state with states that return to it, by themselves at their end or, for the notice,
 * when a bool clears.
 */
#include "scene/HudAnimators.h"

#include <string>

namespace hw {

namespace {

using anim::AnimatorController;
using anim::Condition;
using anim::Motion;
using anim::State;
using anim::Transition;

Motion Timed(const std::string& name, float seconds, bool loop) {
    return Motion::Of(std::make_shared<anim::Clip>(name, seconds, loop));
}

State Still(const std::string& name) {
    return State{name, Timed(name, 1.0f, true), 1.0f, {}};
}

// Plays once, then hands back to `back` at its end.
State Once(const std::string& name, float seconds, const std::string& back) {
    return State{name, Timed(name, seconds, false), 1.0f, {Transition{back, 0.1f, true, 1.0f, {}}}};
}

}  // namespace

std::shared_ptr<const anim::AnimatorController> BuildScoreBoardController() {
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("Notif");
    // MatchHud plays states by layer number, so the layers must be added in this order: 0 board, 1
    // notices, 2 transition.
    const int base = c->AddLayer("Board");
    c->AddState(base, Still("Idle"));
    // MatchHud shows the kick-off word while this state is current, so the clip's length sets how
    // long the word stays.
    c->AddState(base, Once("KickOff", 2.0f, "Idle"));
    c->AddState(base, Once("ScoreGoal", 3.5f, "Idle"));
    const int notices = c->AddLayer("Notices");
    c->AddState(notices, Still("Hidden"));
    // Leaves on the bool, not at the clip's end, so a notice can outlast its 0.5 seconds. Notif
    // must be true before this state is played, or the way back to Hidden is open at once.
    State banner{"Notification",
                 Timed("Notification", 0.5f, false),
                 1.0f,
                 {Transition{"Hidden", 0.2f, false, 1.0f, {Condition::IfFalse("Notif")}}}};
    c->AddState(notices, std::move(banner));
    const int transition = c->AddLayer("Transition");
    c->AddState(transition, Still("None"));
    c->AddState(transition, Once("Transition", 1.5f, "None"));
    return c;
}

std::shared_ptr<const anim::AnimatorController> BuildCommsController() {
    auto c = std::make_shared<AnimatorController>();
    const int base = c->AddLayer("Bubble");
    c->AddState(base, Still("Idle"));
    c->AddState(base, Once("PlayComm", 2.0f, "Idle"));
    return c;
}

}  // namespace hw
