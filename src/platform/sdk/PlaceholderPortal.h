#pragma once
// The portal of the desktop build: a stand-in that behaves as the web portal does for the game.
// It is available and initialised at once, plays placeholder midgame and rewarded ads on the
// world's clock, keeps the invite button (on the desktop a hoopwire://join link the menu shows),
// hands back the parameters of the link this run was started from, and has no user accounts.
// Every call is recorded for tests.
#include <optional>
#include <string>
#include <string_view>

#include "platform/sdk/PlaceholderAd.h"
#include "platform/sdk/Portal.h"

namespace hw {

class PlaceholderPortal : public Portal, public AdScreen {
public:
    static constexpr float kMidgameSeconds = 3.0f;
    static constexpr float kRewardedSeconds = 5.0f;
    static constexpr const char* kBusy = "an ad is already showing";
    static constexpr const char* kClosedEarly = "closed before the end";

    // `inviteProblem`: why the link this run was started with could not be read (empty: none was
    // given, or it was fine).
    explicit PlaceholderPortal(InviteParams invite = {}, std::string inviteProblem = {},
                               bool instantMultiplayer = false);

    bool available() const override { return true; }
    void Init(std::function<void()> onInitialised) override;
    bool initialised() const override { return initialised_; }
    // One ad at a time: a request while one plays is answered `error` at once.
    void RequestAd(PortalAdType type, PortalAdCallbacks callbacks) override;
    void GameplayStart() override;
    void GameplayStop() override;
    void HappyTime() override { record_.Add("HappyTime"); }
    void ShowInviteButton(const InviteParams& params) override;
    void HideInviteButton() override;
    std::optional<std::string> InviteParam(std::string_view name) const override;
    bool IsInstantMultiplayer() const override { return instant_; }
    void GetUser(std::function<void(std::optional<PortalUser>)> done) override;
    void Advance(float dt) override;

    const PlaceholderAd* showing() const override { return showing_ ? &*showing_ : nullptr; }
    // A midgame ad closed early still counts as shown; a rewarded one grants nothing.
    void Close() override;

    const std::deque<std::string>& calls() const { return record_.calls(); }
    bool inviteButtonShown() const { return inviteShown_; }
    const InviteParams& inviteButtonParams() const { return shownInvite_; }
    bool gameplayOn() const { return gameplay_; }
    const std::string& inviteProblem() const { return inviteProblem_; }
    void ForgetInviteProblem() { inviteProblem_.clear(); }  // once told, it is not told again

private:
    void End(bool watched);

    InviteParams invite_;
    std::string inviteProblem_;
    bool instant_;
    bool initialised_ = false;
    bool gameplay_ = false;
    bool inviteShown_ = false;
    InviteParams shownInvite_;
    std::optional<PlaceholderAd> showing_;
    PortalAdCallbacks callbacks_;
    CallRecord record_;
};

}  // namespace hw
