#pragma once
// The held ball's anchor (the character's `ballRefPos`): a child of the drawn body that follows
// the posed hands every frame, on every client, so a held ball sits in the hands through every
// dribble, shot and slam. The game reads it as a plain transform (the glue, release points).
//
// Which hand holds the ball is the clips' own say: a float curve of the playing clips, -1 the
// left hand, 0 both hands, 1 the right hand; in between the ball travels from one to the other.
//
// Posing the hands means evaluating the body's pose, so only the holder's anchor follows every
// frame; any other is placed when it is read (through PositionOf). Where nothing draws the world
// only the joints from the hips to the hands are posed.
#include <functional>
#include <string>
#include <vector>

#include "platform/anim/Rig.h"
#include "platform/engine/Component.h"

namespace hw {

namespace anim {
class AnimatorBehaviour;
}

class HandAnchor : public Behaviour {
public:
    anim::AnimatorBehaviour* body = nullptr;  // the drawn body's animator; its object is our parent
    std::string handCurve;                    // the clips' ball-hand curve; empty: always the right hand
    std::function<bool()> inHand;             // the ball is in these hands now; unset: always

    // Ball centre held in one hand: this far along the fingers from the wrist and off the palm.
    static constexpr float kAlongFingers = 0.08f;
    static constexpr float kOffPalm = 0.16f;  // the ball's radius and the hand's thickness

    void Start() override;
    void Update() override;  // runs after the body's animator (it is built first)
    // Places the anchor at the hands of the body's current pose.
    void Refresh();
    // Where an anchor is: a hand anchor that skipped its frame is placed first.
    static Vec3 PositionOf(const GameObject& anchor);

    // The held ball's centre in the body's model space for joint transforms `xf` of the humanoid
    // rig and a ball hand `hand` in [-1, 1] (clamped).
    static Vec3 BallInHands(const std::vector<anim::JointTransform>& xf, float hand);

private:
    std::vector<anim::JointTransform> joints_;
    const anim::Rig* chainRig_ = nullptr;  // the rig chain_ was listed for
    std::vector<int> chain_;               // the hands and their ancestors
    bool stale_ = false;  // the last frame skipped placing it
};

}  // namespace hw
