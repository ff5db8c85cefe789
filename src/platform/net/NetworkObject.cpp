#include "platform/net/NetworkObject.h"

#include "platform/net/NetworkRunner.h"

namespace hw {

bool NetworkObject::HasStateAuthority() const {
    return runner_ && stateAuthority_.IsValid() && stateAuthority_ == runner_->LocalPlayer();
}

bool NetworkObject::HasInputAuthority() const {
    return runner_ && inputAuthority_.IsValid() && inputAuthority_ == runner_->LocalPlayer();
}

void NetworkObject::RequestStateAuthority() {
    if (runner_) runner_->RequestStateAuthority(*this);
}

}  // namespace hw
