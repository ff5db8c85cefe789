/*
 * Animates seated spectators from a small state machine and a clock. Cheer gives each member a
 * random action and speed and starts a countdown; Update runs it down and falls back to Idle.
 * SpectatorPose stores nothing: it computes the pose from the member's action, speed and phase at
 * the given time, so it can be asked for any moment.
 */
#include "platform/kits/Crowd.h"

#include <algorithm>
#include <cmath>

namespace hw {

namespace {

constexpr float kTwoPi = 2.f * math::kPi;
constexpr float kSwayHz = 0.25f;  // a slow side-to-side while seated
constexpr float kSwayMetres = 0.03f;
constexpr float kJumpHz = 1.6f;  // cheering jumps at speed 1
constexpr float kJumpMetres = 0.25f;
constexpr float kClapHz = 3.f;  // claps at speed 1
constexpr float kClapBounceMetres = 0.04f;

float Cycle(double time, float hz, float phase) {
    const double turns = time * hz + phase;
    // The whole turns are removed in double, before narrowing, so a large clock time does not cost
    // the float its fine steps.
    return static_cast<float>(turns - std::floor(turns));
}

}  // namespace

Crowd::Crowd(int spectators, std::uint64_t seed) : random_(seed) {
    members_.resize(static_cast<std::size_t>(std::clamp(spectators, 0, kMaxSpectators)));
    // The factor keeps the phase below 1 even if the draw returns its upper bound.
    for (Member& m : members_) m.phase = random_.Range(0.f, 1.f) * 0.999f;
}

void Crowd::Idle() {
    state_ = CrowdState::Idle;
    cheerLeft_ = 0.f;
    for (Member& m : members_) {
        m.action = SpectatorAction::Sit;
        m.speed = 1.f;
    }
}

void Crowd::Cheer() {
    state_ = CrowdState::Cheer;
    // A negative or non-finite length becomes 0, so the cheer ends at the next Update with a
    // positive dt. Calling Cheer again restarts the countdown and redraws the actions.
    cheerLeft_ = std::isfinite(cheerSeconds) ? std::max(0.f, cheerSeconds) : 0.f;
    for (Member& m : members_) {
        m.action = random_.Range(0, 2) == 0 ? SpectatorAction::Cheer : SpectatorAction::Clap;
        m.speed = random_.Range(0.7f, 1.f);
    }
}

void Crowd::Update(float dt) {
    if (state_ != CrowdState::Cheer || !std::isfinite(dt) || dt <= 0.f) return;
    cheerLeft_ -= dt;
    if (cheerLeft_ <= 0.f) Idle();
}

const Crowd::Member* Crowd::At(int index) const {
    if (index < 0 || index >= size()) return nullptr;
    return &members_[static_cast<std::size_t>(index)];
}

SpectatorAction Crowd::action(int index) const {
    const Member* m = At(index);
    return m ? m->action : SpectatorAction::Sit;
}

float Crowd::speed(int index) const {
    const Member* m = At(index);
    return m ? m->speed : 1.f;
}

CrowdMemberPose Crowd::SpectatorPose(int index, double time) const {
    CrowdMemberPose pose;
    const Member* m = At(index);
    if (!m || !std::isfinite(time)) return pose;
    pose.action = m->action;
    switch (m->action) {
        case SpectatorAction::Sit:
            pose.offset.x = kSwayMetres * std::sin(kTwoPi * Cycle(time, kSwayHz, m->phase));
            break;
        case SpectatorAction::Cheer: {
            const float c = Cycle(time, kJumpHz * m->speed, m->phase);
            // Half a sine per cycle never dips below the seat: 0 at the start, 0.25 m at the
            // middle, 0 at the end.
            pose.offset.y = kJumpMetres * std::sin(math::kPi * c);  // a hop off the seat per cycle
            pose.armRaise = 0.6f + 0.4f * std::sin(math::kPi * c);
            break;
        }
        case SpectatorAction::Clap: {
            const float c = Cycle(time, kClapHz * m->speed, m->phase);
            pose.offset.y = kClapBounceMetres * std::sin(math::kPi * c);
            // A full sine here, so the arms swing between 0.25 and 0.45 once per clap, while the
            // bounce above uses half a sine.
            pose.armRaise = 0.35f + 0.1f * std::sin(kTwoPi * c);
            break;
        }
    }
    return pose;
}

}  // namespace hw
