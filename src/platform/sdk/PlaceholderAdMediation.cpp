/*
 * Simulates ads on the clock that Advance receives. Load starts a countdown in the format's slot,
 * Advance finishes it, and Show spends the loaded ad and starts the single one playing. Both
 * Advance and Close finish through End, which sends the final events.
 */
#include "platform/sdk/PlaceholderAdMediation.h"

#include <fmt/format.h>

namespace hw {

void PlaceholderAdMediation::Init(const AdPrivacy& p, std::function<void(bool ok)> done) {
    record_.Add(fmt::format("Init consentDialog={} childDirected={} consent={} doNotSell={}", p.consentDialog,
                            p.childDirected, p.consentGiven, p.doNotSell));
    if (done) done(true);
}

void PlaceholderAdMediation::Load(AdFormat format) {
    record_.Add(fmt::format("Load {}", ToString(format)));
    Slot& s = slots_[Index(format)];
    // A repeated request does not restart the countdown.
    if (s.state == AdLoadState::Loaded || s.state == AdLoadState::Loading) return;
    s.state = AdLoadState::Loading;
    s.loadLeft = kLoadSeconds;
}

void PlaceholderAdMediation::Show(AdFormat format) {
    record_.Add(fmt::format("Show {}", ToString(format)));
    Slot& s = slots_[Index(format)];
    const char* refused = showing_ ? kBusy : s.state != AdLoadState::Loaded ? kNotLoaded : nullptr;
    if (!refused && format == AdFormat::AppOpen) refused = "app-open ads are not shown here";
    if (refused) {
        EmitShowFailed(format, refused);
        return;
    }
    // The ad is spent as it starts, so another Show of this format needs a new Load.
    s.state = AdLoadState::NotLoaded;
    const bool rewarded = format == AdFormat::Rewarded;
    showing_ =
        PlaceholderAd{ToString(format), rewarded ? kRewardedSeconds : kInterstitialSeconds, 0.0f, rewarded};
    showingFormat_ = format;
}

void PlaceholderAdMediation::Advance(float dt) {
    // Written this way round so that NaN is turned away too.
    if (!(dt > 0.0f)) return;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (s.state != AdLoadState::Loading) continue;
        s.loadLeft -= dt;
        if (s.loadLeft > kAdClockSlack) continue;
        s.state = AdLoadState::Loaded;
        EmitLoaded(static_cast<AdFormat>(i), true);
    }
    // A load handler above may have called Show; that ad then receives this same dt.
    if (!showing_) return;
    showing_->elapsed += dt;
    if (showing_->over()) End(true);
}

void PlaceholderAdMediation::Close() {
    if (!showing_) return;
    record_.Add("CloseAd");
    End(!showing_->rewarded);
}

void PlaceholderAdMediation::End(bool watched) {
    const bool rewarded = showing_ && showing_->rewarded;
    const AdFormat format = showingFormat_;
    // Cleared before the events so a handler can show the next ad. The format was copied first,
    // since that Show overwrites showingFormat_ before the closed event goes out.
    showing_.reset();
    if (watched && rewarded) EmitEarned();
    EmitClosed(format);
}

}  // namespace hw
