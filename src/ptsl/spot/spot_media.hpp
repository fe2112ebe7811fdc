#pragma once

#include <string>
#include <vector>

#include "model/session_spec.hpp"

namespace quorvel::ptsl::spot::SpotMode {

/// The extensions of the files that Pro Tools imports as they are.
bool isSpotReadyExtension(std::string_view lowercaseExtension);

/// Whether a spot converts the file before Pro Tools imports it, as `convertIncompatibleMedia` does: a file of another
/// type than those, one at another rate than `sampleRate`, and one whose samples only a decoder reads under the name
/// of such a type. A file that is not there is judged by its name, and one without an extension is imported as it is.
bool needsConversion(const std::string& path, int64_t sampleRate);

struct MediaConversion {
    int64_t count = 0;
    std::vector<std::string> files;        ///< The converted copies, in pool order.
    std::vector<std::string> failedNames;  ///< The file names of the sources that did not convert.
    /// The same sources by their paths, each with why it did not decode: "<path> (<why>)".
    std::vector<std::string> failures;
    /// Those of them that Pro Tools could read, but at another rate than the session's: they would play at the wrong
    /// speed, so must not be linked.
    std::vector<std::string> wrongRateNames;
};

/// Converts every pool file that exists, of another type or at another rate than the spec's (48000 Hz when it has
/// none), to WAV at that rate in `folder`, which is emptied first, and points the pool at the copies. A file that
/// fails keeps its path.
MediaConversion convertIncompatibleMedia(PTXSessionSpec& spec, const std::string& folder);

}  // namespace quorvel::ptsl::spot::SpotMode
