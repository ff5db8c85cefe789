#include "presentation/CrowdSentiment.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace hw {

void CrowdSentiment::Update() {
    crowd_.SetShown(spectators && spectators->activeInHierarchy());
    crowd_.Update(time().deltaTime);
}

}  // namespace hw
