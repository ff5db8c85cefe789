#pragma once
// The match's lines of the JSON-lines event log: it listens to what the match announces and
// writes kickoff, game_started, notice, goal, restart and game_ended as this client sees them.
// A goal's line carries the scores this client holds with the goal counted: on a client other
// than the master it waits for the master's new score to arrive (or for the board's redraw two
// seconds on, when it writes what it holds then).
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
    struct PendingGoal {
        bool blueScored = false;
        int score = 0;
        int totalSeen = 0;  // Blue + Red when the goal was taken in; -1 when they count it already
        double until = 0.0;
    };
    void TakeGoal(bool blueScored, int score, bool counted, int blue, int red);
    void FlushGoal(int blue, int red);

    std::optional<PendingGoal> goal_;
    Connections links_;
};

}  // namespace hw
