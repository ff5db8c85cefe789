#pragma once
// The stadium crowd: the spectators in the stands and their animation. Idle: everyone sits and
// sways a little. Cheer (after a goal): every spectator independently cheers (jumps, arms up) or
// claps, with equal chance, at a speed in [0.7, 1]; after `cheerSeconds` the crowd sits again, or
// earlier when Idle() is called (the restart does). The renderer reads SpectatorPose each frame.
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Random.h"

namespace hw {

enum class CrowdState : std::uint8_t { Idle, Cheer };
enum class SpectatorAction : std::uint8_t { Sit, Cheer, Clap };

// A spectator's pose relative to its seat.
struct CrowdMemberPose {
    Vec3 offset{0.f};    // metres: x sway along the row, y bounce up from the seat
    float armRaise = 0;  // 0 arms down, 1 arms straight up
    SpectatorAction action = SpectatorAction::Sit;
};

class Crowd {
public:
    static constexpr int kMaxSpectators = 4096;

    // `spectators` is clamped to [0, kMaxSpectators]; `seed` fixes phases and cheer choices.
    Crowd(int spectators, std::uint64_t seed);

    void Idle();
    void Cheer();
    // Counts the cheer down; `dt` in seconds.
    void Update(float dt);

    CrowdState state() const { return state_; }
    float cheerSeconds = 4.f;  // how long a cheer lasts without an Idle() call

    void SetShown(bool shown) { shown_ = shown; }
    bool shown() const { return shown_; }

    int size() const { return static_cast<int>(members_.size()); }
    // The spectator's pose at `time` (seconds of the world's clock). An index out of range sits.
    CrowdMemberPose SpectatorPose(int index, double time) const;
    SpectatorAction action(int index) const;
    float speed(int index) const;  // animation speed of the current cheer; 1 while idle

private:
    struct Member {
        float phase;  // [0, 1): where in its cycle this spectator is, so rows do not move in step
        SpectatorAction action = SpectatorAction::Sit;
        float speed = 1.f;
    };
    const Member* At(int index) const;

    Random random_;
    std::vector<Member> members_;
    CrowdState state_ = CrowdState::Idle;
    float cheerLeft_ = 0.f;
    bool shown_ = true;
};

}  // namespace hw
