#pragma once

#include "model/zel_session.hpp"
#include "rpp/map/source_files.hpp"
#include "support/unique_names.hpp"

#include <unordered_set>

namespace quorvel::rpp::map {

/// The files that a session's clips play. Clips name them, so no two get the same name.
class MediaPool {
public:
    /// Enters a file, or raises the channel hint of its entry, and returns its name. `durationFrames`, the frames that
    /// a clip of a video reaches, is the length of a video whose own cannot be read, one that is not there among them,
    /// as far as its furthest clip reaches. The sound of a video is an entry of its own beside the video's.
    std::string add(const SourceFile& source, int64_t channelsHint, std::optional<int64_t> durationFrames,
                    bool isSoundOfVideo = false);

    /// Notes where the file of an unplayed take lies; it gets no entry.
    void addTakePath(const std::string& path);

    /// Enters the files of `other`, which a track mapped beside others entered, in its order, and notes its take paths:
    /// true when each file then has the name that `other` gave it, as it would have had if that track had entered it
    /// here. Otherwise false, and nothing has changed.
    bool takeIn(MediaPool&& other);

    /// Hands the files and the take paths over to `session`.
    void moveInto(ZelSession& session);

private:
    std::vector<ZelPoolFile> files_;
    std::unordered_map<const SourceFile*, size_t> indices_;
    std::unordered_map<const SourceFile*, size_t> soundIndices_;
    UniqueNames names_;
    std::unordered_set<std::string> givenNames_;
    std::map<std::string, std::string> takePaths_;
};

}  // namespace quorvel::rpp::map
