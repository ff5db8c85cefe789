#pragma once
// The animation module's public header: rigs and poses, clips, controllers, the animator and its
// component.
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorBehaviour.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/Clip.h"
#include "platform/anim/Pose.h"
#include "platform/anim/Rig.h"
