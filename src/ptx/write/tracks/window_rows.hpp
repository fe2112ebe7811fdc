#pragma once

#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/tracks/track_plan.hpp"

namespace quorvel::ptx::write {

/// Plans a row in the window layout for each track. Video tracks are numbered first but listed last.
void growWindowRows(ImageEdits& edits, const format::Block& layout, TrackPlan tracks);

/// Sets the window fields in which a session of three or more tracks differs from a smaller one.
void patchThreePlusTracks(Bytes& image);

/// In such a session without MIDI and video tracks, moves the second row behind the third and the fourth.
void reorderWindowRows(Bytes& image, TrackPlan tracks);

/// Folds away the row whose number is the place of a hidden track.
void hideWindowRows(Bytes& image, std::span<const PTXTrackSpec> tracks);

}  // namespace quorvel::ptx::write
