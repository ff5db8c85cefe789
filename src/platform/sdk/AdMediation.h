#pragma once
// The mobile ad mediation SDK as the game's ad wrapper calls it: interstitial, rewarded and
// app-open ads, each with a load state, load, show and events. Each event has one handler per
// format, and setting one replaces the last, so a handler is never subscribed twice. Events are
// delivered on the main thread.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace hw {

enum class AdFormat : std::uint8_t { Interstitial, Rewarded, AppOpen };
enum class AdLoadState : std::uint8_t { NotLoaded, Loading, Loaded, Failed };

// Start-up privacy answers, used when the SDK's own consent dialog is switched off.
struct AdPrivacy {
    bool consentDialog = false;
    bool childDirected = false;
    bool consentGiven = true;
    bool doNotSell = false;
};

class AdMediation {
public:
    using LoadHandler = std::function<void(bool loaded)>;
    using Handler = std::function<void()>;
    using FailHandler = std::function<void(const std::string& error)>;

    virtual ~AdMediation() = default;

    virtual bool available() const = 0;
    // Once per run; `done` says whether the SDK is ready.
    virtual void Init(const AdPrivacy& privacy, std::function<void(bool ok)> done) = 0;
    virtual AdLoadState loadState(AdFormat format) const = 0;
    bool IsLoaded(AdFormat format) const { return loadState(format) == AdLoadState::Loaded; }
    virtual void Load(AdFormat format) = 0;
    virtual void Show(AdFormat format) = 0;
    // The SDK's own time passing (loads, ads playing), stepped by the world each frame.
    virtual void Advance(float /*dt*/) {}

    // An empty function removes the handler.
    void OnLoaded(AdFormat format, LoadHandler h) { slots_[Index(format)].loaded = std::move(h); }
    void OnClosed(AdFormat format, Handler h) { slots_[Index(format)].closed = std::move(h); }
    void OnShowFailed(AdFormat format, FailHandler h) { slots_[Index(format)].showFailed = std::move(h); }
    // The rewarded ad was watched through: grant the reward.
    void OnEarned(Handler h) { earned_ = std::move(h); }

protected:
    // Backends deliver events through these (a missing handler is skipped).
    void EmitLoaded(AdFormat format, bool loaded);
    void EmitClosed(AdFormat format);
    void EmitShowFailed(AdFormat format, const std::string& error);
    void EmitEarned();

private:
    struct Slots {
        LoadHandler loaded;
        Handler closed;
        FailHandler showFailed;
    };
    static std::size_t Index(AdFormat f) { return static_cast<std::size_t>(f); }
    std::array<Slots, 3> slots_;
    Handler earned_;
};

const char* ToString(AdFormat format);

}  // namespace hw
