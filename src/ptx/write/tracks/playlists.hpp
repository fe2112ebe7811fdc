#pragma once

#include "ptx/write/image/list_members.hpp"
#include "ptx/write/tracks/track_plan.hpp"

namespace quorvel::ptx::write {

/// Adds the record by which a session refers to one playlist of a track that has several.
void appendPlaylistRef(Members& refs, int64_t playlist, const format::Identifier& identifier);

/// A video playlist with these `ContentType::videoPlacement` blocks.
Bytes videoPlaylistBlock(std::string_view name, const Members& placements);

// Each of these plans the growth of an empty list by one playlist for each track, without clips and named like it.

void growChannelEntryBlock(ImageEdits& edits, const format::Block& list, TrackPlan tracks);
void growAudioPlaylistBlock(ImageEdits& edits, const format::Block& list, TrackPlan tracks);
void growVideoPlaylistBlock(ImageEdits& edits, const format::Block& list, TrackPlan tracks);

/// Gives the audio tracks their other playlists, without clips. In both lists they follow the tracks' own playlists,
/// in track order, each with as many channels as its track.
void writeAudioPlaylists(Bytes& image, TrackPlan tracks);

}  // namespace quorvel::ptx::write
