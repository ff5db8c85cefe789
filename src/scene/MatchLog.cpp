#include "scene/MatchLog.h"

#include "match/MatchEvents.h"
#include "platform/Services.h"

namespace hw {

void MatchLog::Follow(MatchEvents& events) {
    links_.Clear();
    goal_.reset();
    auto line = [this](std::string_view ev) { return Services::Of(world()).events().Make(time().time, ev); };
    links_ += events.kickOffTaken.Connect([line](const std::string& text) { line("kickoff").Add("text", text).Emit(); });
    links_ += events.gameStarted.Connect([line] { line("game_started").Emit(); });
    links_ += events.notice.Connect([line](const std::string& text, float seconds) {
        line("notice").Add("text", text).Add("seconds", seconds).Emit();
    });
    links_ += events.goalTaken.Connect([this](bool blueScored, int score, bool counted, int blue, int red) {
        TakeGoal(blueScored, score, counted, blue, red);
    });
    links_ += events.scoresHeld.Connect([this](int blue, int red) { FlushGoal(blue, red); });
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

void MatchLog::TakeGoal(bool blueScored, int score, bool counted, int blue, int red) {
    goal_ = PendingGoal{blueScored, score, blue + red, time().time + 2.0};
    if (counted) {
        goal_->until = time().time;
        goal_->totalSeen = -1;
    }
    FlushGoal(blue, red);
}

void MatchLog::FlushGoal(int blue, int red) {
    if (!goal_) return;
    if (blue + red == goal_->totalSeen && time().time < goal_->until) return;
    Services::Of(world())
        .events()
        .Make(time().time, "goal")
        .Add("blueScored", goal_->blueScored)
        .Add("score", goal_->score)
        .Add("scoreBlue", blue)
        .Add("scoreRed", red)
        .Emit();
    goal_.reset();
}

}  // namespace hw
