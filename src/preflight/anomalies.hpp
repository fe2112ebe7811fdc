#pragma once

#include <string>
#include <vector>

namespace quorvel {

/// A pattern in the sources of a session's clips that suggests the session was misread.
struct PTXMappingAnomaly {
    std::string id;  ///< "unresolved", "collapsed", "skewed" or "underused".
    std::string message;

    /// `clipSources` has the file name of each audio clip, or an empty text where it has none.
    static std::vector<PTXMappingAnomaly> detect(const std::vector<std::string>& clipSources, size_t poolFileCount);
};

}  // namespace quorvel
