/*
 * Binds a behaviour to its spawned object and passes RPCs between its handlers and the runner.
 * Words are declared while unbound; Attach then points the behaviour at its storage in the
 * object's entry, and Detach ends that access.
 */
#include "platform/net/NetworkBehaviour.h"

#include <fmt/format.h>

#include "platform/engine/Log.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRunner.h"

namespace hw {

// Like the queries below, answers for an unbound behaviour too: null or false.
NetworkRunner* NetworkBehaviour::Runner() const {
    return object_ ? object_->Runner() : nullptr;
}
bool NetworkBehaviour::IsSpawned() const {
    return object_ && object_->IsSpawned();
}
bool NetworkBehaviour::HasStateAuthority() const {
    return object_ && object_->HasStateAuthority();
}
bool NetworkBehaviour::HasInputAuthority() const {
    return object_ && object_->HasInputAuthority();
}

std::uint32_t NetworkBehaviour::DeclareWords(std::span<const std::uint32_t> initial) {
    // Taken before appending: properties of 1, 3 and 1 words get offsets 0, 1 and 4.
    const auto offset = static_cast<std::uint32_t>(initialWords_.size());
    initialWords_.insert(initialWords_.end(), initial.begin(), initial.end());
    return offset;
}

std::uint32_t* NetworkBehaviour::Unbound(const char* what) const {
    log().Error(fmt::format("{}: networked property {} before the object is spawned", NetTypeName(), what));
    return nullptr;
}

// The table attaches the object to its entry first, then its behaviours.
void NetworkBehaviour::Attach(KitKey, NetworkObject& object, std::uint8_t index) {
    ObjectEntry& e = *object.Entry(KitKey{});
    object_ = &object;
    index_ = index;
    // The declared offsets are relative to this base.
    words_ = e.words.data() + e.slots[index].wordBase;
}

void NetworkBehaviour::Detach(KitKey) {
    // ReadWords and WriteWords test object_, so clearing it turns later accesses into a logged
    // nullptr.
    object_ = nullptr;
    words_ = nullptr;
}

bool NetworkBehaviour::SendRpc(std::uint8_t number, RpcInfo& info, std::vector<std::uint8_t> payload) {
    NetworkRunner* runner = Runner();
    if (!runner) {
        log().Error(fmt::format("{}: RPC #{} not sent: the object is not spawned", NetTypeName(), number));
        // False also tells the calling handler not to run its body.
        return false;
    }
    return runner->SendRpc(KitKey{}, *this, number, info, std::move(payload));
}

bool NetworkBehaviour::InvokeRpc(KitKey, std::uint8_t number, std::span<const std::uint8_t> payload,
                                 PlayerRef source) {
    const NetworkRunner* runner = Runner();
    const bool own = runner && source == runner->LocalPlayer();  // our call, returned by the relay
    // The last flag marks the call as delivered, which makes Rpc return true inside the handler
    // instead of sending the call again.
    return DispatchRpc(number, payload, RpcInfo{source, own, true});
}

}  // namespace hw
