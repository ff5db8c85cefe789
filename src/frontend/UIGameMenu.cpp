#include "frontend/UIGameMenu.h"

#include "platform/engine/World.h"
#include "platform/net/NetworkRunner.h"

namespace hw {

void UIGameMenu::DisconnectClicked() {
    ++disconnectRequests_;
    log().Info("Disconnect");
    NetworkRunner* runner = NetworkRunner::Of(world());
    if (runner && (runner->IsRunning() || runner->IsStarting())) runner->Shutdown(ShutdownReason::Ok);
    world().ReloadScene();
}

}  // namespace hw
