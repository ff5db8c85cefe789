/*
 * Names ad types as text and packs a room id and region into the map an invite link is built from.
 */
#include "platform/sdk/Portal.h"

namespace hw {

const char* ToString(PortalAdType type) {
    return type == PortalAdType::Rewarded ? "rewarded" : "midgame";
}

InviteParams MakeInviteParams(std::string roomId, std::string region) {
    InviteParams p;
    p.emplace(kInviteRoomId, std::move(roomId));
    p.emplace(kInviteRegion, std::move(region));
    return p;
}

}  // namespace hw
