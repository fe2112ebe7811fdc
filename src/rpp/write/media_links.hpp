#pragma once

#include <deque>

#include "rpp/write/media_files.hpp"
#include "rpp/write/track_layout.hpp"

namespace quorvel::rpp::write {

/// The paths by which a project names the session's own audio files, and what became of those files.
struct AudioLinks {
    /// By the name that the clips use. Each is a view into the session, the audio files' records or `madePaths`.
    std::unordered_map<std::string_view, std::string_view> paths;
    std::deque<std::string> madePaths;  ///< The paths of `paths` that no other record holds.
    size_t copiedFiles = 0;
    /// The files that are made from others which clips play, merged from split-mono files or extracted from the
    /// channels of a wider one, and how many of those others no item plays as it is.
    size_t madeFiles = 0;
    size_t filesMadeFrom = 0;
    std::vector<std::string_view> copyMissingSource;
    std::vector<std::pair<std::string_view, std::string>> copyFailures;  ///< Each with its reason.
    std::vector<std::string> unwritten;  ///< The reasons of the failures where a copy could not be written.
};

/// Links the files that the items of the layout play where they lie, or copies them if the options say so.
AudioLinks linkAudioFiles(const Conversion& conversion, const TrackLayout& layout, AudioFiles& audio);

/// Logs how many files were copied, missing and not copied, if any were.
void logAudioSummary(const AudioLinks& links);

/// A video clip with the path by which the project names its file.
struct VideoItem {
    const ZelVideoClip* clip;
    std::string filePath;
};
using VideoItemsByTrack = std::unordered_map<std::string_view, std::vector<VideoItem>>;

/// What linking the video files found besides their items.
struct VideoLinks {
    std::vector<std::string> unwritten;  ///< Why copies could not be written.
    std::vector<std::string> missing;    ///< The name of each file that is not found, once and in order of names.
    size_t copiedFiles = 0;              ///< The copies written, rather than kept as an earlier run made them.
};

/// The clips of the layout's video tracks, their files linked or copied; adds to `links` what it finds.
VideoItemsByTrack linkVideoFiles(const Conversion& conversion, const TrackLayout& layout, VideoLinks& links);

/// Names each audio file that the project links by its path but that is not there now, once all media are copied: it
/// went from the disk while the run worked, and its items play nothing. It is counted among the missing files.
void nameFilesGone(AudioLinks& links);

/// Logs how many of the files that video clips play are missing, and the first of their names, if any are.
void logVideoSummary(const std::vector<std::string>& missing, size_t playedCount);

}  // namespace quorvel::rpp::write
