#pragma once
// The ad mediation of phone builds here: a stand-in that loads an ad in a second of the world's
// clock and plays a placeholder interstitial or rewarded ad, reporting "closed" at the end and
// "earned" when a rewarded ad was watched through. App-open ads load but never show. Every call
// is recorded for tests.
#include <array>
#include <optional>

#include "platform/sdk/AdMediation.h"
#include "platform/sdk/PlaceholderAd.h"

namespace hw {

class PlaceholderAdMediation : public AdMediation, public AdScreen {
public:
    static constexpr float kLoadSeconds = 1.0f;
    static constexpr float kInterstitialSeconds = 3.0f;
    static constexpr float kRewardedSeconds = 5.0f;
    static constexpr const char* kNotLoaded = "no ad loaded";
    static constexpr const char* kBusy = "an ad is already showing";

    bool available() const override { return true; }
    void Init(const AdPrivacy& privacy, std::function<void(bool ok)> done) override;
    AdLoadState loadState(AdFormat format) const override { return slots_[Index(format)].state; }
    // A load while one is loaded or loading changes nothing.
    void Load(AdFormat format) override;
    // Shows a loaded ad and uses it up; otherwise reports the show as failed at once.
    void Show(AdFormat format) override;
    void Advance(float dt) override;

    const PlaceholderAd* showing() const override { return showing_ ? &*showing_ : nullptr; }
    void Close() override;

    const std::deque<std::string>& calls() const { return record_.calls(); }

private:
    struct Slot {
        AdLoadState state = AdLoadState::NotLoaded;
        float loadLeft = 0.0f;
    };
    static std::size_t Index(AdFormat f) { return static_cast<std::size_t>(f); }
    void End(bool watched);

    std::array<Slot, 3> slots_{};
    std::optional<PlaceholderAd> showing_;
    AdFormat showingFormat_ = AdFormat::Interstitial;
    CallRecord record_;
};

}  // namespace hw
