#include "skills/SkillPlayer.h"

namespace hw {

// The float shot is every plain style's close shot; it comes with the shooting work.
void SkillPlayer::ShotFloat() {}

}  // namespace hw
