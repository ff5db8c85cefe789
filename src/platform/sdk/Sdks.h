#pragma once
// The outside SDKs of one world: the web portal and the mobile ad mediation, reached by the
// game's two ad wrappers. This build has neither, so both are stand-ins that play placeholder
// ads (the desktop's portal also makes its invite links); a test can put its own in place, for
// example the absent ones of a platform without the SDK.
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/World.h"
#include "platform/sdk/AdMediation.h"
#include "platform/sdk/PlaceholderAd.h"
#include "platform/sdk/Portal.h"

namespace hw {

struct SdkOptions {
    // The invite link (or its bare query) this run starts from; unset: read from HOOPWIRE_INVITE.
    std::optional<std::string> invite;
    bool instantMultiplayer = false;  // simulate a portal start straight into a match
};

class Sdks : public WorldSystem {
public:
    static constexpr const char* kInviteVariable = "HOOPWIRE_INVITE";

    Sdks(World& world, const SdkOptions& options);

    Portal& portal() { return *portal_; }
    AdMediation& ads() { return *ads_; }
    void SetPortal(std::unique_ptr<Portal> portal);
    void SetAds(std::unique_ptr<AdMediation> ads);
    // The placeholder ad one of the SDKs plays now, or nullptr.
    AdScreen* ShowingAd();

    // Installs the SDKs on a world (once; later calls return the installed ones).
    static Sdks& Install(World& world, const SdkOptions& options = {});
    // The world's SDKs; installs the defaults on first use.
    static Sdks& Of(World& world) { return Install(world); }

    void OnFrameEnd(float dt) override;

private:
    std::unique_ptr<Portal> portal_;
    std::unique_ptr<AdMediation> ads_;
};

}  // namespace hw
