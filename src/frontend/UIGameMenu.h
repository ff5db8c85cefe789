#pragma once
// The start menu and the session's start and leave. For now only the leave the match asks for:
// DisconnectClicked shuts the session down and reloads the scene, as every leave does.
#include "platform/engine/Component.h"

namespace hw {

class UIGameMenu : public Behaviour {
public:
    // Leaves the running session (if any) and reloads the scene at the end of the frame.
    void DisconnectClicked();
    int disconnectRequests() const { return disconnectRequests_; }

private:
    int disconnectRequests_ = 0;
};

}  // namespace hw
