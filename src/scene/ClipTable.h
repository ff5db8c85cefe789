#pragma once
// The character's animation clips in one readable place: every state the game plays, its length,
// whether it loops, the moment that matters in it (the ball leaves the hand, the slam), the events
// it fires (sounds for the presentation, by the names its handlers answer to) and the windows in
// which it switches the character's block and catch boxes on. The character's animator
// controller is built from this table; the poses themselves are in CharacterPoses.
//
// Sections: names the animator and the character share - the table - building the controller.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"

namespace hw {

// --- names the animator and the character share --------------------------------------------------
namespace character_anim {
// States made of blend trees. Everything else the game plays is a single clip of the same name.
inline constexpr char kNormalMovement[] = "NormalMovement";
inline constexpr char kTackleStance[] = "TackleStance";
// Parameters, set every rendered frame by the character.
inline constexpr char kSpeed[] = "Speed";                  // real speed / 7
inline constexpr char kTransition[] = "Transition";        // ball hand: -1 left, 1 right, 0 none
inline constexpr char kTackleX[] = "TackleX";              // stance velocity, local x / 2
inline constexpr char kTackleY[] = "TackleY";              // stance velocity, local z / 2
inline constexpr char kTackleStanceOn[] = "TackleStance";  // bool: stance on, ball not held
// Boxes the clips switch on in their windows.
inline constexpr char kBlockMiddleHitbox[] = "BlockMiddleHitbox";
inline constexpr char kBlockUpHitbox[] = "BlockUpHitbox";
inline constexpr char kJumpTackleBox[] = "jumpTackleBox";
inline constexpr char kDunkHitbox[] = "DunkHitbox";
// Curve of the dribbling clips: 0 with the ball in the hand, 1 with the ball on the floor.
inline constexpr char kBallDropCurve[] = "BallDrop";
// Curve of the clips that hold the ball: -1 in the left hand, 0 in both, 1 in the right hand.
inline constexpr char kBallHandCurve[] = "BallHand";
}  // namespace character_anim

// --- the table -----------------------------------------------------------------------------------

// Which procedural pose a clip shows (CharacterPoses draws each).
enum class ClipPose {
    // locomotion and stance (blend-tree clips)
    Idle,
    Jog,
    Run,
    DribbleIdle,
    DribbleRun,
    StanceIdle,
    StanceShuffleSide,
    StanceShuffleForward,
    StanceShuffleBack,
    // ball handling
    Catch,
    Spin,
    BackDribble,
    Cross,
    StepBackDribble,
    Nutmeg,
    // shots
    JumpShot,
    Floater,
    FadeAway,
    PumpFake,
    FingerRoll,
    Hook,
    ShotFake,
    Dunk,
    DunkIn,
    // passes
    ChestPass,
    OverheadPass,
    BouncePass,
    BehindBackPass,
    SidePass,
    // defence
    SideBlock,
    LowCatch,
    JumpCatch,
    BlockSwat,
    TackleLunge,
    FallDown,
    // skills
    Dash,
    Blink,
    JumpTackle,
    LandRecover,
    // celebrations
    Dance,
    Backflip,
    KneeSlide,
    Airplane,
    MuscleFlex,
    Robot,
};

struct ClipEventRow {
    float time;  // seconds into the clip
    std::string name;
    float arg = 0.0f;
};

struct ClipWindowRow {
    std::string box;
    float start;  // seconds, the box is on in [start, end)
    float end;
};

struct ClipRow {
    std::string name;
    float length;  // seconds
    bool loop;
    ClipPose pose;
    bool mirrored;  // the pose's mirror image: the other hand, the other side
    float beat;     // seconds: the pose's key moment (release, slam, contact); 0 for cycles
    std::vector<ClipEventRow> events;
    std::vector<ClipWindowRow> windows;
};

// Every clip of the character, in the order of the sections above.
const std::vector<ClipRow>& CharacterClipTable();
const ClipRow* FindClipRow(std::string_view name);
// The celebrations a profile chooses from, in the order of its toggles.
const std::vector<std::string>& CelebrationNames();

// --- building the controller ---------------------------------------------------------------------

// One clip of the table with its pose, root path, ball curve, events and windows.
std::shared_ptr<const anim::Clip> BuildCharacterClip(const ClipRow& row,
                                                     const std::shared_ptr<const anim::Rig>& rig);
// The humanoid rig and the character's controller: every row as a state of its own name (action
// states fade back to the stance or to NormalMovement as they end), NormalMovement blending the
// run cycles by "Speed" and the ball hand by "Transition", and TackleStance blending the shuffles
// by "TackleX" and "TackleY". Both follow the "TackleStance" bool.
std::shared_ptr<const anim::AnimatorController> BuildCharacterController();

}  // namespace hw
