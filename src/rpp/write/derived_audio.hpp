#pragma once

#include "rpp/write/conversion.hpp"
#include "rpp/write/media_files.hpp"

namespace quorvel::rpp::write {

/// Interleaves the mono files of each multichannel item into one file and points the item at it. If there was
/// anything to merge, it then gives each pair of channels that a stereo track takes from a wider file a file of its
/// own. A file that an earlier conversion made is used as it is.
void mergeAllSplitMonoFiles(Conversion& conversion, AudioFiles& audio);

}  // namespace quorvel::rpp::write
