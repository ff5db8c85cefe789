#pragma once
// The match music: a few tracks, each in three versions (calm, medium, intense) of exactly the
// same length and tempo, composed note by note from one chord progression and one melody per
// track so the versions are one piece at three energies. Mono at 22.05 kHz, about a minute each,
// synthesised once per process the first time a heard world asks for them; a world nobody hears
// gets silent tracks of the same lengths.
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace hw {

struct MusicTrack {
    std::shared_ptr<const AudioClip> calm, medium, intense;
};

inline constexpr int kMusicRate = 22050;

const std::vector<MusicTrack>& MusicTracks(bool audible);

}  // namespace hw
