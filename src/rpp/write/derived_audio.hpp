#pragma once

#include "rpp/write/conversion.hpp"
#include "rpp/write/media_files.hpp"

namespace quorvel::rpp::write {

/// Interleaves the mono files of each multichannel item into one file and points the item at it. If there was
/// anything to merge, it then gives each pair of channels that a stereo track takes from a wider file a file of its
/// own. Last it gives each item whose channels REAPER is to play in another order than its file has them a copy of
/// the file in that order (`channelsInREAPEROrder`). A file that an earlier conversion made is used as it is.
void mergeAllSplitMonoFiles(Conversion& conversion, AudioFiles& audio);

/// For an item of the track's own file on a track whose format REAPER orders apart from the session, with a clip on
/// each of the track's channels, all from one place in one interleaved file: the file's channel, from 0, that each of
/// REAPER's channels of the track is to play, so that each speaker plays what the session's channel of that speaker
/// plays. Nothing for any other item.
std::optional<std::vector<int64_t>> channelsInREAPEROrder(const ClipGroup& item, std::string_view format,
                                                          AudioFiles& audio);

/// Whether REAPER's channels play those of the file in its own order, so that an item plays the file as it is.
bool playsFileInOrder(std::span<const int64_t> channels);

}  // namespace quorvel::rpp::write
