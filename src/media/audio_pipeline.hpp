#pragma once

#include "media/folder_names.hpp"
#include "model/report.hpp"
#include "model/session_spec.hpp"
#include "support/log.hpp"

/// Brings the media of a REAPER project into a shape that Pro Tools opens, in the order of these declarations. None of
/// it throws: a problem becomes a report entry, and the session links that file where it lies.
namespace quorvel::RPPAudioPipeline {

/// The display names of the audio files that already lie in the session's audio folder.
std::vector<std::string> conflictingPoolFiles(const PTXSessionSpec& spec, const std::string& outputDirectory,
                                              const std::string& audioFolderName);

/// The first three names, and how many more there are: "a, b, c (and 2 more)".
std::string abridgedList(const std::vector<std::string>& names);

/// Notes the audio files of the pool that are not on disk, and counts them among its offline files: the session links
/// them by name only.
void reportOfflineFiles(const PTXSessionSpec& spec, RPPPreflightReport& report);

/// Notes the video files of the pool that are not on disk, and counts them among its offline files: their clips are
/// offline until they are relinked.
void reportOfflineVideo(const PTXSessionSpec& spec, RPPPreflightReport& report);

/// Where the session's media go, and which of them.
struct MediaOptions {
    std::string outputDirectory;
    bool standalone = false;  ///< Copy all audio into the session.
    bool copyVideo = false;
    std::string audioFolderName = proToolsAudioFolderName;
    std::string videoFolderName = proToolsVideoFolderName;
    ProgressCallback progress;  ///< Counts the audio files converted and copied; called from several threads at once.
};

/// Copies video, merges split-mono sets, converts what Pro Tools cannot link, and copies the rest of the audio. Only
/// the files that it writes are the run's own (`isOurOwnFile`), whatever the pool said of them before.
void materializeAudio(PTXSessionSpec& spec, const MediaOptions& options, RPPPreflightReport& report);

/// Measures all media, tiles the looped clips that outlast their file, and cuts the others at its end.
void probeMediaAndExpandLoops(PTXSessionSpec& spec, RPPPreflightReport& report);

}  // namespace quorvel::RPPAudioPipeline
