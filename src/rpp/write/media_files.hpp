#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "media/media_folder.hpp"
#include "rpp/write/composer.hpp"

namespace quorvel::rpp::write {

struct Conversion;

/// Creates the folder if it can; if not, each file that is to go into it fails on its own.
void createMediaFolder(MediaFolder& folder);

/// The session's audio files on disk, and the folder for what is made of them. Each file is looked for once.
class AudioFiles {
public:
    struct Source {
        /// For a missing file where it was expected, if anywhere. One of the session's own texts where that is the
        /// path as it stands, else one of `madePaths_`.
        const std::string* where = nullptr;
        bool exists = false;

        const std::string& path() const { return *where; }
    };

    explicit AudioFiles(const RppComposer& composer);

    /// The file of a clip: the relinked one, else the one that the session recorded, else the one in `audioDir`.
    const Source& locateSourceFile(std::string_view name) const { return sources_.at(name); }

    /// The channels of a clip's file: those that its header gives, else those that the session recorded, else 2. Tracks
    /// written side by side ask at once.
    int64_t channelCount(std::string_view name);

    /// Reads at once the channel counts of the files of which the conversion's clips play single channels.
    void readChannelCounts(const Conversion& conversion);

    /// How the project's FILE lines name a file of the folder: from the project's folder where the folder lies in it,
    /// else by its full path.
    std::string linkPath(std::string_view fileName) const;

    /// `linkPath` of a made file, held as long as these files are, for the items that play it.
    const std::string* holdLinkPath(std::string_view fileName) { return &linkPaths_.emplace_back(linkPath(fileName)); }

    MediaFolder folder;
    std::vector<std::string> unwritten;  ///< Why files that were to be made in the folder could not be written.
    size_t madeFiles = 0;                ///< The files that merges and extractions wrote into the folder.

private:
    std::optional<int64_t> headerChannelCount(std::string_view name) const;
    /// The count that the header gave, else the one that the session recorded, else 2.
    int64_t countOr(std::string_view name, std::optional<int64_t> header);

    const std::vector<ZelPoolFile>& poolFiles_;
    bool linksByDiskPath_;
    std::unordered_map<std::string_view, Source> sources_;
    std::deque<std::string> madePaths_;  ///< The paths of sources that no text of the session holds as they stand.
    std::deque<std::string> linkPaths_;  ///< How the project names the files that are made.
    std::mutex channelCountsMutex_;
    std::unordered_map<std::string_view, int64_t> channelCounts_;
    /// The channel counts that the session recorded, by the names of their files; gathered when a header first fails
    /// to give one, which most never do.
    std::optional<std::unordered_map<std::string_view, int64_t>> recordedChannelCounts_;
};

}  // namespace quorvel::rpp::write
