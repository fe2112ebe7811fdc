#pragma once

#include "drp/project/media_pool.hpp"
#include "support/log.hpp"
#include "support/unique_names.hpp"

namespace quorvel::drp {

/// The files that a timeline plays. The hub session knows a file by its name alone, so each path gets its own.
class MediaFiles {
public:
    explicit MediaFiles(const DrpMediaPool& pool);

    const MediaPoolIndex& pool() const { return pool_; }

    /// Extracts the sound of each video whose own sound the project plays; a failure is a warning. Throws `FileError`
    /// when the folder cannot be made.
    void extractCameraSound(DrpProject& project, const std::string& audioFolder, const ProgressCallback& progress);

    /// How many files of extracted sound this run wrote.
    size_t madeFiles() const { return madeFiles_; }

    /// Why each file of camera sound that could not be written was not, as a full disk or a folder without the right
    /// to write gives it: the run then writes no project, as on every road that cannot write its media.
    const std::vector<std::string>& unwrittenFiles() const { return unwritten_; }

    /// The extracted or linked file that a channel of a video item comes from.
    std::optional<std::string> pathOf(const DrpClipChannelSource& source) const;

    /// The channels of the file that a channel of a clip with this `mediaRef` plays from: of the extracted sound
    /// as it came out, else as the pool says.
    std::optional<int64_t> sourceChannelCount(const DrpClipChannelSource& source, const std::string& mediaRef) const;

    /// The name for a path: its last component, with a number when another path has that too.
    std::string nameOf(const std::string& path);

    /// The path for each of those names.
    const std::map<std::string, std::string>& pathOverrides() const { return pathByName_; }

private:
    MediaPoolIndex pool_;
    UniqueNames names_{"_", 2};
    std::map<std::string, std::string> pathByName_;
    std::unordered_map<std::string, std::string> nameByPath_;
    std::unordered_map<std::string, std::string> cameraAudioByVideo_;
    std::unordered_map<std::string, int64_t> cameraChannelsByVideo_;
    size_t madeFiles_ = 0;
    std::vector<std::string> unwritten_;
};

}  // namespace quorvel::drp
