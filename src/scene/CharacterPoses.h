#pragma once
// The character's procedural poses: for each kind of clip in the clip table, the pose of the
// humanoid rig at every moment, the root path of the clips that travel (the celebrations) and the
// ball's drop curve of the clips that dribble. Left-hand clips are mirror images of right-hand
// ones; every pose rests its lowest point on the floor, lifted by its jump.
#include <memory>

#include "platform/anim/Clip.h"
#include "platform/anim/Rig.h"
#include "scene/ClipTable.h"

namespace hw {

anim::PoseFunction MakeCharacterPose(const ClipRow& row, std::shared_ptr<const anim::Rig> rig);
// Empty for clips that stay on the spot.
anim::RootMotionCurve MakeRootPath(const ClipRow& row);
// Empty for clips without a dribble.
anim::FloatCurve MakeBallDrop(const ClipRow& row);
// Which hand holds the ball through the clip: -1 the left, 0 both, 1 the right (mirrored for the
// left-hand clips). Empty for clips without the ball, which leave it in the right hand.
anim::FloatCurve MakeBallHand(const ClipRow& row);

}  // namespace hw
