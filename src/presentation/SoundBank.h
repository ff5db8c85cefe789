#pragma once
// The game's sound effects, synthesised from noise and simple voices the first time they are
// asked for and then shared by every world of the process: footsteps on a wooden court, sneaker
// squeaks, the ball's bounce, whooshes of moves and skills, the referee's whistle, the goal,
// the crowd's cheer and the net's swish.
//
// A world that nobody hears (a server, a test, a headless run without a recording) gets silent
// stand-ins of the same lengths, so what it times (a clip still playing) is unchanged and no
// process composes sounds it never plays.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace hw {

using ClipRef = std::shared_ptr<const AudioClip>;

struct SoundBank {
    std::vector<ClipRef> footsteps;  // the court under sneakers, a few with a squeak
    ClipRef landing;
    ClipRef ballBounce;
    // Moves and skills, by the names the character's clips call them.
    ClipRef jump, dragWoosh, dragDash, kickWoosh, slide, powerShot, steal, direct;
    ClipRef mysticWooshLong, airSliceShort, fear, darkWoosh, lightFlareCast;
    // The scene's named sounds.
    ClipRef whistle, goal, cheer;
    std::vector<ClipRef> swishes;  // the net as the ball drops through
    std::vector<ClipRef> squeaks;

    // Every clip, for checks over the whole bank.
    std::vector<ClipRef> All() const;
};

// Made once per process for each kind; the reference stays valid until the process ends.
const SoundBank& Sounds(bool audible);

}  // namespace hw
