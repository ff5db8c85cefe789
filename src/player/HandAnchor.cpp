#include "player/HandAnchor.h"

#include "platform/anim/AnimatorBehaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"

namespace hw {

namespace {
using anim::Humanoid;

const anim::JointTransform& At(const std::vector<anim::JointTransform>& xf, Humanoid j) {
    return xf[static_cast<std::size_t>(anim::Index(j))];
}

// Where the fingers close round the ball: a little past the wrist.
Vec3 Palm(const anim::JointTransform& hand) {
    return hand.position + hand.rotation * Vec3(0.0f, -HandAnchor::kAlongFingers, 0.0f);
}

// One hand alone holds the ball against its palm, which faces the body's midline (side -1 for
// the left hand, 1 for the right).
Vec3 OneHand(const anim::JointTransform& hand, float side) {
    return Palm(hand) + hand.rotation * Vec3(-side * HandAnchor::kOffPalm, 0.0f, 0.0f);
}
}  // namespace

Vec3 HandAnchor::BallInHands(const std::vector<anim::JointTransform>& xf, float hand) {
    if (xf.size() < static_cast<std::size_t>(anim::kHumanoidJointCount)) return Vec3(0.0f);
    const anim::JointTransform& left = At(xf, Humanoid::HandL);
    const anim::JointTransform& right = At(xf, Humanoid::HandR);
    const Vec3 both = 0.5f * (Palm(left) + Palm(right));
    const float h = math::Clamp(hand, -1.0f, 1.0f);
    return h >= 0.0f ? math::Lerp(both, OneHand(right, 1.0f), h) : math::Lerp(both, OneHand(left, -1.0f), -h);
}

void HandAnchor::Start() {
    Refresh();
}

void HandAnchor::Update() {
    if (!inHand || inHand())
        Refresh();
    else
        stale_ = true;
}

Vec3 HandAnchor::PositionOf(const GameObject& anchor) {
    HandAnchor* h = anchor.GetComponent<HandAnchor>();
    if (h && h->stale_) h->Refresh();
    return anchor.transform().position();
}

void HandAnchor::Refresh() {
    stale_ = false;
    if (!body || !body->animator().rig()) return;
    const anim::Animator& a = body->animator();
    if (a.rig()->jointCount() < anim::kHumanoidJointCount) return;
    // Where nothing draws the body, nothing else reads its pose: place just the arms' chains.
    if (world().screen().drawn) {
        a.ModelSpace(joints_);
    } else {
        if (chainRig_ != a.rig()) {
            chainRig_ = a.rig();
            chain_ = chainRig_->ChainsTo({anim::Index(Humanoid::HandL), anim::Index(Humanoid::HandR)});
        }
        a.ModelSpace(joints_, chain_);
    }
    const float hand = handCurve.empty() ? 1.0f : a.GetCurve(handCurve, 1.0f);
    const Vec3 held = BallInHands(joints_, hand);
    // The body's model space is its object's local space; we may hang elsewhere in its tree.
    transform().SetPosition(body->transform().TransformPoint(held));
}

}  // namespace hw
