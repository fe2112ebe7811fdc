#pragma once

#include "ptx/write/tracks/track_plan.hpp"

namespace quorvel::ptx::write::PTXTrackExpander {

/// Gives the empty session its tracks: their playlists, list entries, channel strips, window rows and registry
/// entries.
void addTracks(Bytes& image, TrackPlan tracks);

}  // namespace quorvel::ptx::write::PTXTrackExpander
