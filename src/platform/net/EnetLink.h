#pragma once
// How both ends of a game link keep ENet from ending it on its own. ENet doubles the wait before
// each resend of a reliable message and gives up once one message went unanswered six times; at
// 10 % loss each way and half a second of round trip that ends about one honest link in ten every
// ten minutes, although the other side is heard all along. Who is gone is decided by the game's
// own silence rules (nothing heard at all); ENet only gives up after a long silence of its own,
// and a lost message is sent again within a bounded wait so the reliable channel never stalls.
#include <enet/enet.h>

#include <algorithm>

namespace hw {

// ENet ends the link only after this long without any acknowledgement: longer than the relay's
// and the client's own silence rules, so they always decide first.
constexpr enet_uint32 kEnetLinkTimeoutMs = 20000;
// The longest wait before a reliable message is sent again, and the least such a cap may be.
constexpr enet_uint32 kEnetResendFloorMs = 500;

inline void ConfigureGameLink(ENetPeer* peer) {
    // A limit no count of resends reaches: only the time without an acknowledgement counts.
    enet_peer_timeout(peer, 0xFFFFFFFFu, kEnetLinkTimeoutMs, kEnetLinkTimeoutMs);
}

// Caps the resend wait of every reliable message in flight at twice the link's usual one.
inline void BoundResendWait(ENetPeer* peer) {
    if (peer->state != ENET_PEER_STATE_CONNECTED) return;
    const enet_uint32 cap =
        std::max(kEnetResendFloorMs, 2 * (peer->roundTripTime + 4 * peer->roundTripTimeVariance));
    for (ENetListIterator it = enet_list_begin(&peer->sentReliableCommands);
         it != enet_list_end(&peer->sentReliableCommands); it = enet_list_next(it)) {
        auto* command = reinterpret_cast<ENetOutgoingCommand*>(it);
        command->roundTripTimeout = std::min(command->roundTripTimeout, cap);
    }
}

}  // namespace hw
