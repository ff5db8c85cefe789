// Animation calls and their replay, camera, aim assist, possession ring, ping icon and HUD.
#include "platform/anim/AnimatorBehaviour.h"
#include "player/Player.h"

namespace hw {

void Player::PlayAnimation(std::string_view name, float transition) {
    if (anim) anim->animator().CrossFadeInFixedTime(name, transition);
    RPC_SyncAnim(std::string(name));
}

// The view work fills these in.
void Player::ReplayAnimation(const std::string&) {}
void Player::ViewUpdate() {}

}  // namespace hw
