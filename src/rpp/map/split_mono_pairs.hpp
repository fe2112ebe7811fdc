#pragma once

#include "model/zel_clip.hpp"

namespace quorvel::rpp::map {

/// Whether a file's name, without its extension, ends with the suffix of one side of a split-mono pair.
bool namesOneSide(std::string_view file);

/// Joins each pair of clips that play the two sides of one split-mono recording, panned hard left and right, into one
/// clip of the left file that takes two channels; the other sides are found by name. The rest stay as they are.
std::vector<ZelNestedClip> joiningSplitMonoPairs(std::vector<ZelNestedClip> clips);

}  // namespace quorvel::rpp::map
