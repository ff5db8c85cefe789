/*
 * Stands in for the portal by logging calls and answering at once, while still serving the invite
 * parameters passed to the constructor. InviteFromText turns raw text into such parameters and can
 * run before any portal exists, as it is static.
 */
#include "platform/sdk/AbsentPortal.h"

#include <fmt/format.h>

#include "platform/engine/Log.h"
#include "platform/sdk/InviteLink.h"

namespace hw {

AbsentPortal::AbsentPortal(Log&, InviteParams invite, bool instantMultiplayer)
    : invite_(std::move(invite)), instant_(instantMultiplayer) {}

InviteParams AbsentPortal::InviteFromText(Log& log, std::string_view text, std::string_view source,
                                          std::string* problem) {
    // Empty text means no invite was given: nothing is logged and `problem` is left untouched.
    if (text.empty()) return {};
    std::string why;
    if (auto params = ParseInviteText(text, &why)) {
        // The at() cannot throw, because parsing succeeds only when a non-empty roomId is present.
        log.Info(
            fmt::format("Invite link from {}: roomId {}", source, params->at(std::string(kInviteRoomId))));
        return *params;
    }
    log.Warning(fmt::format("Ignoring the invite link from {} ('{}'): {}", source, text, why));
    if (problem) *problem = why;
    return {};
}

void AbsentPortal::Record(std::string call) {
    if (calls_.size() >= kMaxRecordedCalls) calls_.pop_front();
    calls_.push_back(std::move(call));
}

void AbsentPortal::Init(std::function<void()> /*onInitialised*/) {
    Record("Init");  // there is no portal to report back
}

void AbsentPortal::RequestAd(PortalAdType type, PortalAdCallbacks callbacks) {
    Record(fmt::format("RequestAd {}", ToString(type)));
    // Without an error callback there is nothing to answer; started and finished are not called
    // here.
    if (answering_ || !callbacks.error) return;
    answering_ = true;
    callbacks.error(kUnavailable);
    answering_ = false;
}

void AbsentPortal::ShowInviteButton(const InviteParams& params) {
    std::string call = "ShowInviteButton";
    for (const auto& [k, v] : params) call += fmt::format(" {}={}", k, v);
    Record(std::move(call));
    inviteShown_ = true;
    shownInvite_ = params;
}

void AbsentPortal::HideInviteButton() {
    Record("HideInviteButton");
    // Only the flag changes: inviteButtonParams() still returns the last parameters, so
    // inviteButtonShown() tells whether they are current.
    inviteShown_ = false;
}

std::optional<std::string> AbsentPortal::InviteParam(std::string_view name) const {
    const auto it = invite_.find(name);
    if (it == invite_.end()) return std::nullopt;
    return it->second;
}

void AbsentPortal::GetUser(std::function<void(std::optional<PortalUser>)> done) {
    Record("GetUser");
    if (done) done(std::nullopt);
}

}  // namespace hw
