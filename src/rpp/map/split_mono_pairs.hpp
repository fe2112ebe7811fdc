#pragma once

#include "model/zel_clip.hpp"
#include "rpp/read/track.hpp"

namespace quorvel::rpp::map {

/// Whether a file's name, without its extension, ends with the suffix of one side of a split-mono pair.
bool namesOneSide(std::string_view file);

/// Whether an item of the track plays one side of a split-mono recording, panned hard to it, beside an item of the
/// other side that starts and ends with it: the two are joined into one clip of two channels.
bool playsOneSideOfAPair(const read::RPPTrack& track, const read::RPPItem& item);

/// Joins each pair of clips that play the two sides of one split-mono recording, panned hard left and right, into one
/// clip of the left file that takes two channels; the other sides are found by name. The rest stay as they are.
std::vector<ZelNestedClip> joiningSplitMonoPairs(std::vector<ZelNestedClip> clips);

}  // namespace quorvel::rpp::map
