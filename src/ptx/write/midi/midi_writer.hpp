#pragma once

#include "ptx/write/tracks/track_plan.hpp"
#include "timing/tempo.hpp"

namespace quorvel::ptx::write::PTXMIDIWriter {

/// Writes a timeline for each MIDI or instrument track, with or without clips, and behind it one for each of its
/// playlists. The strips list those playlists unless `SKIP_ATTACH` is set in the environment. `sessionStart` is the
/// tick at the session's first sample.
void writeMIDIClips(Bytes& image, TrackPlan tracks, int64_t sessionStart = 0);

/// Writes the mute lanes of those tracks, whose positions are ticks; `timeline` places in samples a lane that reaches
/// further than ticks can count.
void wireMIDITracks(Bytes& image, TrackPlan tracks, const TempoTimeline& timeline);

/// Makes the MIDI Event List show the first of those tracks.
void setFirstMIDITrackIndex(Bytes& image, TrackPlan tracks);

}  // namespace quorvel::ptx::write::PTXMIDIWriter
