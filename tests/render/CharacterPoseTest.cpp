#include <gtest/gtest.h>

#include <algorithm>

#include <glm/geometric.hpp>

#include "platform/anim/Animator.h"
#include "scene/models/CharacterModel.h"
#include "scene/models/CharacterPose.h"
#include "player/HandAnchor.h"
#include "scene/ClipTable.h"

namespace hw::render {
namespace {

namespace ca = character_anim;
using anim::Humanoid;

struct Sample {
    const char* state;
    float normalizedTime;
    float speed;     // the running blend, 0 idle .. 1 full run
    float ballHand;  // the movement blend's ball hand: -1 left, 0 none, 1 right
};

// The game's character animator and a drawn body posed from it, both in the body's model space.
class CharacterPoseTest : public ::testing::Test {
protected:
    CharacterPoseTest() : animator(BuildCharacterController()), pose(*animator.rig(), model) {
        model.JointWorlds(glm::mat4(1.0f), rest);
    }

    void PoseAt(const Sample& s) {
        animator.SetFloat(ca::kSpeed, s.speed);
        animator.SetFloat(ca::kTransition, s.ballHand);
        ASSERT_TRUE(animator.Play(s.state, -1, s.normalizedTime)) << s.state;
        animator.Update(0.0f);
        animator.ModelSpace(rig);
        pose.Apply(animator, model);
        model.JointWorlds(glm::mat4(1.0f), drawn);
    }
    int Joint(const char* name) const { return model.FindJoint(name); }
    glm::vec3 Drawn(const char* joint) const { return glm::vec3(drawn[std::size_t(Joint(joint))][3]); }
    glm::vec3 Rig(Humanoid j) const { return rig[std::size_t(anim::Index(j))].position; }
    // Furthest any drawn joint is from where it stands at rest.
    float MovedFromRest() const {
        float most = 0.0f;
        for (std::size_t j = 0; j < drawn.size(); ++j)
            most = std::max(most, glm::distance(glm::vec3(drawn[j][3]), glm::vec3(rest[j][3])));
        return most;
    }

    anim::Animator animator;
    CharacterModel model;
    CharacterPose pose;
    std::vector<anim::JointTransform> rig;
    std::vector<glm::mat4> drawn, rest;
};

TEST_F(CharacterPoseTest, EveryRigJointDrivesItsDrawnJoint) {
    EXPECT_EQ(pose.mappedJoints(), 17);  // all but the drawn body's root and ball anchor
    EXPECT_EQ(CharacterPose::RigJointFor("RightShoulder"), "UpperArmR");
    EXPECT_EQ(CharacterPose::RigJointFor("LeftKnee"), "LowerLegL");
    EXPECT_EQ(CharacterPose::RigJointFor("BallAnchor"), "");
}

TEST_F(CharacterPoseTest, HandsHeadAndFeetLandOnTheRigs) {
    const Sample samples[] = {
        {ca::kNormalMovement, 0.25f, 0.0f, 0.0f},  // standing
        {ca::kNormalMovement, 0.3f, 0.7f, 0.0f},   // between jog and run
        {ca::kNormalMovement, 0.8f, 1.0f, 0.0f},   // full run, the other stride
        {"SpinR", 0.5f, 0.0f, 0.0f},
        {"Shoot", 0.4f, 0.0f, 0.0f},        // the jump shot's release, arms overhead
        {"Shot_Dunk", 0.423f, 0.0f, 0.0f},  // the slam's release, high in the air
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(testing::Message() << s.state << " at " << s.normalizedTime << ", speed " << s.speed);
        PoseAt(s);
        // The held ball follows the rig's hands: the drawn wrists must be on them.
        EXPECT_LT(glm::distance(Drawn("LeftHand"), Rig(Humanoid::HandL)), 0.015f);
        EXPECT_LT(glm::distance(Drawn("RightHand"), Rig(Humanoid::HandR)), 0.015f);
        // The drawn elbows bend the way the rig's do, not through the body.
        EXPECT_LT(glm::distance(Drawn("LeftElbow"), Rig(Humanoid::LowerArmL)), 0.06f);
        EXPECT_LT(glm::distance(Drawn("RightElbow"), Rig(Humanoid::LowerArmR)), 0.06f);
        EXPECT_LT(glm::distance(Drawn("Head"), Rig(Humanoid::Head)), 0.03f);
        EXPECT_LT(glm::distance(Drawn("LeftFoot"), Rig(Humanoid::FootL)), 0.015f);
        EXPECT_LT(glm::distance(Drawn("RightFoot"), Rig(Humanoid::FootR)), 0.015f);
    }
    // A pose far from rest really moved the body (the checks above are not rest against rest).
    PoseAt(samples[5]);
    EXPECT_GT(MovedFromRest(), 0.5f);
    EXPECT_GT(Drawn("Hips").y, 1.3f);  // the slam's flight, from the pose's root offset
}

TEST_F(CharacterPoseTest, TheDribblingHandHoldsTheBallAnchor) {
    for (const char* state : {"DribbleIdleR", "DribbleRunR", "DribbleIdleL", "DribbleRunL", "CrossR"})
        for (float t : {0.0f, 0.2f, 0.45f, 0.7f, 0.95f}) {
            SCOPED_TRACE(testing::Message() << state << " at " << t);
            PoseAt({state, t, 0.0f, 0.0f});
            const float hand = animator.GetCurve(ca::kBallHandCurve, 1.0f);
            // The anchor measured off the drawn hands (wrist and palm frame) is the anchor itself.
            std::vector<anim::JointTransform> held = rig;
            for (auto [rigHand, drawnHand] :
                 {std::pair{Humanoid::HandL, "LeftHand"}, std::pair{Humanoid::HandR, "RightHand"}}) {
                const glm::mat4& m = drawn[std::size_t(Joint(drawnHand))];
                held[std::size_t(anim::Index(rigHand))] = {glm::vec3(m[3]), glm::quat_cast(glm::mat3(m))};
            }
            EXPECT_LT(glm::distance(HandAnchor::BallInHands(held, hand), HandAnchor::BallInHands(rig, hand)),
                      0.01f)
                << "ball hand " << hand;
        }
}

TEST(CharacterPose, AnotherRigLeavesTheUnmatchedJointsAtRest) {
    // A rig with a body but no arms: the arms hang as built, the rest follows.
    anim::Rig rig;
    const int hips = rig.AddJoint("Hips", -1, {0, 1, 0});
    rig.AddJoint("Spine", hips, {0, 0.04f, 0});
    CharacterModel model;
    const std::vector<glm::mat4> rest = model.JointWorlds(glm::mat4(1.0f));
    CharacterPose pose(rig, model);
    EXPECT_EQ(pose.mappedJoints(), 2);

    const glm::quat lean = glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0));
    std::vector<anim::JointTransform> xf(2);
    xf[0] = {{0, 1, 0}, glm::quat(1, 0, 0, 0)};
    xf[1] = {{0, 1.04f, 0}, lean};
    pose.Apply(xf, glm::vec3(0, -0.1f, 0), model);
    EXPECT_NEAR(glm::length(model.JointRotation(model.FindJoint("Spine")) - lean), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(model.JointRotation(model.FindJoint("RightElbow")) - glm::quat(1, 0, 0, 0)), 0.0f,
                1e-5f);
    const std::vector<glm::mat4> posed = model.JointWorlds(glm::mat4(1.0f));
    EXPECT_NEAR(posed[std::size_t(model.FindJoint("LeftFoot"))][3].y,
                rest[std::size_t(model.FindJoint("LeftFoot"))][3].y - 0.1f, 1e-5f);

    // Joints of a different rig (the wrong count) change nothing.
    model.ResetPose();
    pose.Apply(std::vector<anim::JointTransform>(5), glm::vec3(0, 1, 0), model);
    EXPECT_EQ(model.JointWorlds(glm::mat4(1.0f)), rest);
}

}  // namespace
}  // namespace hw::render
