#pragma once
// The ads the stand-in SDKs play: a few seconds of placeholder in the game's own UI, so the game's
// rhythm of ads can be seen and tested without an ad network. The game draws what `showing()`
// holds and offers a close button.
#include <deque>
#include <string>

namespace hw {

// Frame times summed in floats fall a hair short of whole seconds: this much short still counts.
inline constexpr float kAdClockSlack = 1e-4f;

struct PlaceholderAd {
    std::string kind;     // "midgame", "rewarded", "interstitial"
    float length = 0.0f;  // seconds
    float elapsed = 0.0f;
    bool rewarded = false;  // pays only when watched to the end
    float secondsLeft() const { return length > elapsed ? length - elapsed : 0.0f; }
    bool over() const { return elapsed + kAdClockSlack >= length; }
};

class AdScreen {
public:
    virtual ~AdScreen() = default;
    // The ad playing now, or nullptr.
    virtual const PlaceholderAd* showing() const = 0;
    // The player closed it: a rewarded ad closed before its end grants nothing.
    virtual void Close() = 0;
};

// What a stand-in was asked for, oldest first, at most kMax lines.
class CallRecord {
public:
    static constexpr std::size_t kMax = 1024;
    void Add(std::string call) {
        if (calls_.size() >= kMax) calls_.pop_front();
        calls_.push_back(std::move(call));
    }
    const std::deque<std::string>& calls() const { return calls_; }

private:
    std::deque<std::string> calls_;
};

}  // namespace hw
