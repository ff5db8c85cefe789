#pragma once
// How a bot of one difficulty plays: its aim error and the chances it takes at each action check.
namespace hw {

struct AIDifficultySettings {
    float shootAccuracyY = 0.0f;  // largest drop of the aim below the hoop, metres
    float shootAccuracyX = 0.0f;  // largest sideways aim error along the court's width, metres
    float shootFreq = 0.7f;       // a holder within range shoots
    float dribbleFreq = 0.3f;     // a holder with an opponent near dribbles
    float passFreq = 0.5f;        // a holder passes
    float tackleFreq = 0.5f;      // goes for an opposing holder
    float dashfreq = 0.2f;        // dashes
    float movementUpdateFreq = 2.0f;  // longest wait in seconds until the next movement decision
};

}  // namespace hw
