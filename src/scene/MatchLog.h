#pragma once
// The match's lines of the JSON-lines event log: it listens to what the match announces and
// writes kickoff, game_started, notice, goal, restart and game_ended as this client sees them.
// A goal's line is written when the goal is taken in and carries the scores with it counted once:
// on a client other than the master the master's new score may arrive before the report or after
// it, so the line adds the goal to the scores last accounted for unless they have moved already.
// A report held up on a lossy link for longer than the scores wait finds them taken in already:
// the side's unexplained rise, if it is this goal's value, was this goal.
#include <optional>

#include "common/Signal.h"
#include "platform/engine/Component.h"

namespace hw {

struct MatchEvents;

class MatchLog : public Behaviour {
public:
    // Listens to `events` from now on (and to no earlier match).
    void Follow(MatchEvents& events);

private:
    struct Scores {
        int blue = 0, red = 0;
        bool operator==(const Scores&) const = default;
    };
    void TakeGoal(bool blueScored, int score, bool counted, Scores held);
    void HoldScores(Scores held);

    // The scores every goal logged so far adds up to; none before the first scores arrive.
    std::optional<Scores> accounted_;
    // Since when the held scores differ from those with no goal to explain it.
    std::optional<double> driftSince_;
    // What the scores rose by with no report to explain it since the last kick-off. A report
    // always comes before the master's kick-off that follows its goal (one reliable stream).
    Scores unexplained_;
    Connections links_;
};

}  // namespace hw
