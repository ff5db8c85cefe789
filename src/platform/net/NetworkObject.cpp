/*
 * Answers authority queries by comparing the bound table entry's authorities with the runner's
 * local player. Attach and Detach set or clear both pointers together, so an unbound object
 * reports no authority and no words.
 */
#include "platform/net/NetworkObject.h"

#include "platform/net/NetworkRunner.h"

namespace hw {

bool NetworkObject::HasStateAuthority() const {
    const PlayerRef a = StateAuthority();
    return runner_ && a.IsValid() && a == runner_->LocalPlayer();
}

bool NetworkObject::HasInputAuthority() const {
    const PlayerRef a = InputAuthority();
    return runner_ && a.IsValid() && a == runner_->LocalPlayer();
}

void NetworkObject::RequestStateAuthority() {
    if (runner_) runner_->RequestStateAuthority(*this);
}

const std::vector<NetworkBehaviour*>& NetworkObject::Behaviours() const {
    // Static because a reference is returned and must outlive the call.
    static const std::vector<NetworkBehaviour*> kNone;
    return entry_ ? entry_->behaviours : kNone;
}

std::span<const std::uint32_t> NetworkObject::Words() const {
    if (!entry_) return {};
    return entry_->words;
}

void NetworkObject::Attach(KitKey, NetworkRunner& runner, ObjectEntry& entry) {
    runner_ = &runner;
    entry_ = &entry;
}

void NetworkObject::Detach(KitKey) {
    runner_ = nullptr;
    entry_ = nullptr;
}

}  // namespace hw
