// Tackles, side dashes, blocks and steals. Waiting for the defence work: until then a character
// cannot take the ball from its holder, and the messages that arrive change nothing.
#include "player/Player.h"

namespace hw {

void Player::Tackle(const GameplayInput&) {}
void Player::TackleDash(Vec2) {}
void Player::DefenceStep() {}
void Player::StealSuccess() {}
void Player::FallDown() {}

}  // namespace hw
