#pragma once
// The web game portal's SDK as the game's portal wrapper calls it: start-up, midgame and rewarded
// ads, gameplay start and stop, the invite button and the invite link's parameters, the user.
// Callbacks are delivered on the main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace hw {

enum class PortalAdType : std::uint8_t { Midgame, Rewarded };

struct PortalAdCallbacks {
    std::function<void()> started;
    std::function<void(const std::string& error)> error;  // no ad, nothing granted
    std::function<void()> finished;                       // rewarded: watched through, grant it
};

struct PortalUser {
    std::string username;
};

// The invite link's parameters: "roomId" (the session name) and "region" (its region code).
using InviteParams = std::map<std::string, std::string, std::less<>>;
inline constexpr std::string_view kInviteRoomId = "roomId";
inline constexpr std::string_view kInviteRegion = "region";
InviteParams MakeInviteParams(std::string roomId, std::string region);

class Portal {
public:
    virtual ~Portal() = default;

    // Whether the portal runs this build at all (false on the desktop).
    virtual bool available() const = 0;
    virtual void Init(std::function<void()> onInitialised) = 0;
    virtual bool initialised() const = 0;

    virtual void RequestAd(PortalAdType type, PortalAdCallbacks callbacks) = 0;
    virtual void GameplayStart() = 0;
    virtual void GameplayStop() = 0;
    virtual void HappyTime() = 0;

    virtual void ShowInviteButton(const InviteParams& params) = 0;
    virtual void HideInviteButton() = 0;
    // A parameter of the link this run was started from; none when absent.
    virtual std::optional<std::string> InviteParam(std::string_view name) const = 0;
    // The portal started the game straight into a multiplayer match.
    virtual bool IsInstantMultiplayer() const = 0;
    // The signed-in user, or none.
    virtual void GetUser(std::function<void(std::optional<PortalUser>)> done) = 0;
    // The SDK's own time passing (ads playing), stepped by the world each frame.
    virtual void Advance(float /*dt*/) {}
};

const char* ToString(PortalAdType type);

}  // namespace hw
