#pragma once
// The ad mediation of a build without it (the desktop): not available, nothing ever loads, every
// call a no-op that is recorded for tests. Init and loads report failure at once, a show reports
// "unavailable" at once, so a rewarded ad never grants its reward and nothing waits.
#include <array>
#include <cstddef>
#include <deque>
#include <string>

#include "platform/sdk/AdMediation.h"

namespace hw {

class AbsentAdMediation : public AdMediation {
public:
    static constexpr std::size_t kMaxRecordedCalls = 1024;
    static constexpr const char* kUnavailable = "ads unavailable";

    bool available() const override { return false; }
    void Init(const AdPrivacy& privacy, std::function<void(bool ok)> done) override;
    AdLoadState loadState(AdFormat format) const override;
    // A load or show asked from inside one of their own answers is recorded only.
    void Load(AdFormat format) override;
    void Show(AdFormat format) override;

    // What the game asked for, oldest first ("Load interstitial", "Show rewarded").
    const std::deque<std::string>& calls() const { return calls_; }

private:
    void Record(std::string call);

    std::deque<std::string> calls_;
    std::array<AdLoadState, 3> states_{AdLoadState::NotLoaded, AdLoadState::NotLoaded,
                                       AdLoadState::NotLoaded};
    bool answering_ = false;
};

}  // namespace hw
