#pragma once
// Character timers: plain float seconds that count down and are never clamped. A timer used as a
// gate (a cooldown) lets the action through while it is below 0; a timer used as an effect (a
// grace period, a dash) lasts while it is above 0. Exactly 0 is neither: a cooldown set to 0 is
// still closed and an effect at 0 is over.

namespace hw {

// Counts `t` down by the step's time `dt` (frame, physics step or tick). It keeps going below 0,
// so "how long ago did it open" stays readable as -t.
inline void CountDown(float& t, float dt) {
    t -= dt;
}

inline bool GateOpen(float t) {
    return t < 0.0f;
}

inline bool EffectActive(float t) {
    return t > 0.0f;
}

}  // namespace hw
