#pragma once

#include "ptx/write/tracks/track_plan.hpp"

namespace quorvel::ptx::write {

/// Marks the audio and aux tracks that count in ticks, in their strips and in each channel of their playlists.
void applyTickTimebase(Bytes& image, TrackPlan tracks);

/// Sets the scale of the main counter in each window that records it, and shows the ruler of that scale.
void writeMainTimeScale(Bytes& image, int64_t scale);

}  // namespace quorvel::ptx::write
