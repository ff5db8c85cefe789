// Position history, ping-scaled boxes and the ball-nearby sphere: the lag work fills these in.
#include "platform/engine/GameObject.h"
#include "player/Player.h"

namespace hw {

Vec3 Player::GetPastPosition(float) const {
    return PlayerHitbox ? PlayerHitbox->transform().position() : transform().position();
}
void Player::UpdatePlayerHitbox() {}
void Player::PredictionCheckUpdate() {}

}  // namespace hw
