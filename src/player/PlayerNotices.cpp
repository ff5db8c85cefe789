// Goal notices, celebrations and quick chat. Waiting for their work: no notice, no chat yet.
#include "player/Player.h"

namespace hw {

void Player::ScoredGoalCheck(bool) {}
void Player::QuickChat(const GameplayInput&) {}

}  // namespace hw
