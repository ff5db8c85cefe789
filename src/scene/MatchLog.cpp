#include "scene/MatchLog.h"

#include <algorithm>

#include "match/MatchEvents.h"
#include "platform/Services.h"

namespace hw {

void MatchLog::Follow(MatchEvents& events) {
    links_.Clear();
    accounted_.reset();
    driftSince_.reset();
    unexplained_ = {};
    auto line = [this](std::string_view ev) { return Services::Of(world()).events().Make(time().time, ev); };
    links_ += events.kickOffTaken.Connect([line](const std::string& text) { line("kickoff").Add("text", text).Emit(); });
    links_ += events.kickOff.Connect([this](const std::string&, bool) { unexplained_ = {}; });
    links_ += events.gameStarted.Connect([line] { line("game_started").Emit(); });
    links_ += events.notice.Connect([line](const std::string& text, float seconds) {
        line("notice").Add("text", text).Add("seconds", seconds).Emit();
    });
    links_ += events.goalTaken.Connect([this](bool blueScored, int score, bool counted, int blue, int red) {
        TakeGoal(blueScored, score, counted, Scores{blue, red});
    });
    links_ += events.scoresHeld.Connect([this](int blue, int red) { HoldScores(Scores{blue, red}); });
    links_ += events.restartServed.Connect([line](bool blueScored, PlayerRef receiver, const std::string& nickname) {
        line("restart")
            .Add("blueScored", blueScored)
            .Add("player", static_cast<std::int64_t>(receiver.raw))
            .Add("nickname", nickname)
            .Emit();
    });
    links_ += events.result.Connect([line](const MatchResult& r) {
        line("game_ended")
            .Add("text", r.text)
            .Add("scoreBlue", r.scoreBlue)
            .Add("scoreRed", r.scoreRed)
            .Add("mvp", r.mvps)
            .Emit();
    });
}

// A master counts the goal before announcing it. Elsewhere the scores held have moved past the
// accounted ones only when the master's count came first (one goal at a time: the cooldown).
void MatchLog::TakeGoal(bool blueScored, int score, bool counted, Scores held) {
    Scores logged = held;
    if (!counted && (!accounted_ || held == *accounted_)) {
        int& rise = blueScored ? unexplained_.blue : unexplained_.red;
        if (rise == score)
            rise = 0;  // counted already: its report is late
        else
            (blueScored ? logged.blue : logged.red) += score;
    }
    accounted_ = logged;
    driftSince_.reset();
    Services::Of(world())
        .events()
        .Make(time().time, "goal")
        .Add("blueScored", blueScored)
        .Add("score", score)
        .Add("scoreBlue", logged.blue)
        .Add("scoreRed", logged.red)
        .Emit();
}

// Scores that move with no goal heard (a client joining mid-match, a report lost with its
// sender) are taken as they stand once they have held for longer than a report takes to come.
void MatchLog::HoldScores(Scores held) {
    if (!accounted_ || held == *accounted_) {
        accounted_ = held;
        driftSince_.reset();
        return;
    }
    if (!driftSince_) driftSince_ = time().time;
    if (time().time - *driftSince_ >= 2.0) {
        unexplained_.blue += std::max(0, held.blue - accounted_->blue);
        unexplained_.red += std::max(0, held.red - accounted_->red);
        accounted_ = held;
        driftSince_.reset();
    }
}

}  // namespace hw
