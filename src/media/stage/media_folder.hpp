#pragma once

#include "media/output_names.hpp"
#include "model/session_spec.hpp"

namespace quorvel::RPPAudioPipeline {

/// A folder of the session that media are written into. No name that it hands out leads to a file of the pool.
class MediaFolder {
public:
    MediaFolder(const std::string& path, const PTXSessionSpec& spec);

    const std::string& path() const { return names_.folder(); }

    /// Whether the file lies directly in this folder, by whatever route its path leads there.
    bool holds(const std::string& filePath);

    /// Creates the folder. When that fails, returns the sentence that says so, without its full stop.
    std::optional<std::string> tryCreate();

    /// The path for a file whose pool entry keeps its name.
    std::string claimPath(std::string_view fileName);

    /// The path for a file whose pool entry will be named after it, so that no other entry may have that name.
    std::string claimPathAndPoolName(std::string_view fileName);

private:
    OutputNames names_;
    std::unordered_set<std::string> poolNames_;
    std::unordered_map<std::string, bool> isThisFolder_;  ///< By path; most files of a pool share a few folders.
    bool isReady_ = false;
};

/// Whether the file lies directly in the folder: by the text of the two paths, or by where they lead.
bool liesInFolder(const std::string& filePath, const std::string& folder);

}  // namespace quorvel::RPPAudioPipeline
