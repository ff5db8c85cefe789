/*
 * Plays one placeholder ad at a time and keeps the requester's callbacks until it finishes.
 * RequestAd starts the ad, Advance runs it on the caller's clock, and both running out and Close
 * lead to End, which answers either finished or error. The invite and gameplay calls only update
 * state that can be read back.
 */
#include "platform/sdk/PlaceholderPortal.h"

#include <fmt/format.h>

namespace hw {

PlaceholderPortal::PlaceholderPortal(InviteParams invite, std::string inviteProblem, bool instantMultiplayer)
    : invite_(std::move(invite)), inviteProblem_(std::move(inviteProblem)), instant_(instantMultiplayer) {}

void PlaceholderPortal::Init(std::function<void()> onInitialised) {
    record_.Add("Init");
    // Set before the callback, which may already ask initialised().
    initialised_ = true;
    if (onInitialised) onInitialised();
}

void PlaceholderPortal::RequestAd(PortalAdType type, PortalAdCallbacks callbacks) {
    record_.Add(fmt::format("RequestAd {}", ToString(type)));
    if (showing_) {
        if (callbacks.error) callbacks.error(kBusy);
        return;
    }
    const bool rewarded = type == PortalAdType::Rewarded;
    showing_ = PlaceholderAd{ToString(type), rewarded ? kRewardedSeconds : kMidgameSeconds, 0.0f, rewarded};
    callbacks_ = std::move(callbacks);
    // The ad and its callbacks are stored by now, so a request from inside started is refused as
    // busy. A copy is called because the handler may call Close, which moves callbacks_ away while
    // it runs.
    if (auto started = callbacks_.started) started();
}

void PlaceholderPortal::Advance(float dt) {
    if (!showing_ || !(dt > 0.0f)) return;
    showing_->elapsed += dt;
    if (showing_->over()) End(true);
}

void PlaceholderPortal::Close() {
    if (!showing_) return;
    record_.Add("CloseAd");
    // A midgame ad passes true and is answered with finished; a rewarded one passes false and gets
    // kClosedEarly.
    End(!showing_->rewarded);
}

// The callbacks are taken out first: an answer may ask for the next ad.
void PlaceholderPortal::End(bool watched) {
    PortalAdCallbacks answer = std::move(callbacks_);
    // A moved-from std::function has an unspecified value, so the members are emptied explicitly.
    callbacks_ = {};
    // Must precede the answer, or a request made from it would be refused as busy.
    showing_.reset();
    if (watched) {
        if (answer.finished) answer.finished();
    } else if (answer.error) {
        answer.error(kClosedEarly);
    }
}

void PlaceholderPortal::GameplayStart() {
    record_.Add("GameplayStart");
    gameplay_ = true;
}

void PlaceholderPortal::GameplayStop() {
    record_.Add("GameplayStop");
    gameplay_ = false;
}

void PlaceholderPortal::ShowInviteButton(const InviteParams& params) {
    std::string call = "ShowInviteButton";
    for (const auto& [k, v] : params) call += fmt::format(" {}={}", k, v);
    record_.Add(std::move(call));
    inviteShown_ = true;
    shownInvite_ = params;
}

void PlaceholderPortal::HideInviteButton() {
    record_.Add("HideInviteButton");
    inviteShown_ = false;
}

std::optional<std::string> PlaceholderPortal::InviteParam(std::string_view name) const {
    const auto it = invite_.find(name);
    if (it == invite_.end()) return std::nullopt;
    return it->second;
}

void PlaceholderPortal::GetUser(std::function<void(std::optional<PortalUser>)> done) {
    record_.Add("GetUser");
    if (done) done(std::nullopt);
}

}  // namespace hw
