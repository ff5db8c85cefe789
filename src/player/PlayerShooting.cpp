// Shots, passes and the release pipeline: the shooting work fills these in.
#include "player/Player.h"

namespace hw {

Transform* Player::GetTargetHoop() const {
    return nullptr;
}
Transform* Player::GetFriendlyHoop() const {
    return nullptr;
}
Vec3 Player::GetProjectedHoopPos(Vec3 hoopPos) const {
    return hoopPos;
}
void Player::ShotRay(Vec3&) const {}
void Player::ShootBallCurve(GameObject*, Vec3, Vec3, int, std::string_view, float, bool) {}
void Player::ShootBallPass(const GameplayInput&, bool) {}
void Player::ShootBallLeftClick() {}

}  // namespace hw
