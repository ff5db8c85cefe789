// Pick-up, pass credit and the dribble moves: the possession work fills these in.
#include "player/Player.h"

namespace hw {

void Player::BallPossessNetworkUpdate() {}
void Player::PassCheck() {}
void Player::Dribble(const GameplayInput&) {}
void Player::DribbleFinish() {
    DragLeft = DragRight = DragBack = false;
}
bool Player::HeldByTeammate() const {
    return false;
}
bool Player::BallLastTouchedEnemyPossesorCheck() const {
    return false;
}

}  // namespace hw
