#pragma once

#include <string>
#include <vector>

#include "model/session_spec.hpp"

namespace quorvel::SpotMode {

/// The extensions of the files that Pro Tools imports as they are.
bool isSpotReadyExtension(std::string_view lowercaseExtension);

struct MediaConversion {
    int64_t count = 0;
    std::vector<std::string> files;        ///< The converted copies, in pool order.
    std::vector<std::string> failedNames;  ///< The file names of the sources that did not convert.
};

/// Converts every pool file of another type that exists to WAV at the spec's rate (48000 Hz when it has none) in
/// `folder`, which is emptied first, and points the pool at the copies. A file that fails keeps its path.
MediaConversion convertIncompatibleMedia(PTXSessionSpec& spec, const std::string& folder);

}  // namespace quorvel::SpotMode
