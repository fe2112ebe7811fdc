#pragma once

#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/tracks/track_plan.hpp"

// The lists that name every track. Each function plans the growth of a block of the empty session.

namespace quorvel::ptx::write {

/// The track list: a short record for each track, then two equal runs of entries.
void growTrackListBlock(ImageEdits& edits, const format::Block& list, TrackPlan tracks);

/// The list of kinds, names and identifiers.
void growTrackIdentityList(ImageEdits& edits, const format::Block& list, TrackPlan tracks);

/// The edit group and the mix group "<ALL>".
void growTrackGroups(ImageEdits& edits, const format::Block& groups, TrackPlan tracks);

/// Sets the flag among the track list's filters that every written session carries.
void setTrackSettingsFlag(Bytes& image);

/// Takes the number and the shown flag from the record and the entries of each hidden track.
void hideInTrackList(Bytes& image, std::span<const PTXTrackSpec> tracks);

}  // namespace quorvel::ptx::write
