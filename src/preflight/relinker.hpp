#pragma once

#include "preflight/preflight.hpp"

namespace quorvel {

/// The user's choices for the search.
struct PTXLinkingOptions {
    /// What must match for an audio file. A video, and a file without a recorded identity, always go by their name.
    enum class Key { name, fileID, nameAndID };

    Key key = Key::nameAndID;
    bool matchFormat = true;
    bool matchDuration = false;  ///< Carried, but the search does not know durations.
};

/// A file on disk that is proposed for a missing one.
struct PTXRelinkCandidate {
    std::string url;
    bool idMatch = false;
    bool nameMatch = false;
    bool formatMatch = false;

    /// From 0 to 80; an identity weighs most.
    int score() const;
};

namespace PTXRelinker {

/// By the index of each missing file that has any, its candidates below the folders, best first. Among equals, the
/// earlier folder comes first, and within a folder the earlier path.
std::map<int64_t, std::vector<PTXRelinkCandidate>> findCandidates(const std::vector<PTXMissingFile>& missing,
                                                                  const std::vector<std::string>& searchFolders,
                                                                  const PTXLinkingOptions& options);

}  // namespace PTXRelinker
}  // namespace quorvel
