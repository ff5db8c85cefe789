#pragma once
// The portal of a build that runs outside the web portal (the desktop): not available, never
// initialised, every call a no-op that is recorded for tests. Ad requests fail at once, so no
// reward is granted and nothing waits. The invite link can still be simulated: its parameters
// come from the command line or HOOPWIRE_INVITE (see Sdks).
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "platform/sdk/Portal.h"

namespace hw {

class Log;

class AbsentPortal : public Portal {
public:
    static constexpr std::size_t kMaxRecordedCalls = 1024;
    static constexpr const char* kUnavailable = "portal unavailable";

    explicit AbsentPortal(Log& log, InviteParams invite = {}, bool instantMultiplayer = false);
    // Parses an invite link or query; malformed text is reported in the log (naming `source`) and
    // ignored, and `problem` says what is wrong with it.
    static InviteParams InviteFromText(Log& log, std::string_view text, std::string_view source,
                                       std::string* problem = nullptr);

    bool available() const override { return false; }
    void Init(std::function<void()> onInitialised) override;
    bool initialised() const override { return false; }
    // Answers `error` at once. A request made from inside that answer is recorded only.
    void RequestAd(PortalAdType type, PortalAdCallbacks callbacks) override;
    void GameplayStart() override { Record("GameplayStart"); }
    void GameplayStop() override { Record("GameplayStop"); }
    void HappyTime() override { Record("HappyTime"); }
    void ShowInviteButton(const InviteParams& params) override;
    void HideInviteButton() override;
    std::optional<std::string> InviteParam(std::string_view name) const override;
    bool IsInstantMultiplayer() const override { return instant_; }
    // Answers "no user" at once.
    void GetUser(std::function<void(std::optional<PortalUser>)> done) override;

    // What the game asked for, oldest first ("ShowInviteButton region=eu roomId=4711").
    const std::deque<std::string>& calls() const { return calls_; }
    bool inviteButtonShown() const { return inviteShown_; }
    const InviteParams& inviteButtonParams() const { return shownInvite_; }

private:
    void Record(std::string call);

    InviteParams invite_;
    bool instant_;
    std::deque<std::string> calls_;
    bool inviteShown_ = false;
    InviteParams shownInvite_;
    bool answering_ = false;
};

}  // namespace hw
