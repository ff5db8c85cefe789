#pragma once
// The stands' crowd as the match drives it: idle (everyone sits) or cheer (everyone cheers or
// claps). It runs the crowd kit's spectators every frame and shows them while the spectators
// object is shown.
#include "common/Signal.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/kits/Crowd.h"

namespace hw {

class GameObject;
struct MatchEvents;

class CrowdSentiment : public Behaviour {
public:
    explicit CrowdSentiment(int spectators = 480, std::uint64_t seed = 11) : crowd_(spectators, seed) {}

    Ref<GameObject> spectators;  // the crowd object the options switch on and off

    void Idle() { crowd_.Idle(); }
    void Cheer() { crowd_.Cheer(); }
    const Crowd& crowd() const { return crowd_; }
    // Seated when the match starts here and at every restart; on its feet at a cheer.
    void Follow(MatchEvents& events);

    void Update() override;

private:
    Crowd crowd_;
    Connections matchLinks_;
};

}  // namespace hw
