/*
 * Steps the crowd every frame and changes its mood when a match signal fires.
 */
#include "presentation/CrowdSentiment.h"

#include "match/MatchEvents.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace hw {

void CrowdSentiment::Follow(MatchEvents& events) {
    // Dropping the old links first means following again replaces them instead of reacting twice.
    matchLinks_.Clear();
    matchLinks_ += events.joined.Connect([this](const SessionInfo&, bool) { Idle(); });
    matchLinks_ += events.goalSequenceOver.Connect([this] { Idle(); });
    matchLinks_ += events.cheer.Connect([this] { Cheer(); });
}

void CrowdSentiment::Update() {
    crowd_.SetShown(spectators && spectators->activeInHierarchy());
    crowd_.Update(time().deltaTime);
}

}  // namespace hw
