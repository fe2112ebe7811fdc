#pragma once

#include <map>
#include <set>

#include "model/report.hpp"
#include "model/zel_session.hpp"
#include "preflight/anomalies.hpp"
#include "preflight/file_scanner.hpp"
#include "ptx/read/parser.hpp"
#include "rpp/read/project.hpp"

// Finds the media of a session on disk before anything is converted.

namespace quorvel {

enum class PTXMissingFileKind { audio, video };

/// A media file that was not found.
struct PTXMissingFile {
    int64_t index = 0;  ///< Its key among the files of the session, found or not.
    std::string name;
    std::optional<std::string> fileID;  ///< The identity that a Pro Tools session recorded for it.
    std::string fileExtension;          ///< In lower case, with its dot.
    PTXMissingFileKind kind = PTXMissingFileKind::audio;
    std::optional<int64_t> durationSamples;  ///< The length of the first REAPER item that plays it.
    bool operator==(const PTXMissingFile&) const = default;
};

/// An audio file that a conversion takes from the path that the session recorded, outside the session's folder.
struct PTXOutsideFile {
    std::string name;
    std::string path;
    /// A file of the same name in the audio folder beside the session that differs from it, and does not play.
    std::optional<std::string> differingBeside;
    bool operator==(const PTXOutsideFile&) const = default;
};

/// The name of a file of a session and the path that the session recorded for it. Two files may have one name.
using RecordedPath = std::pair<std::string, std::string>;

/// The audio files that a conversion of a session takes from outside `sessionFolder`, as it finds each: at the path
/// that the session recorded where a file lies there, else under its name in `audioFolder`. Each is compared with the
/// file of its own name in `audioFolder`, which does not play. In the order of `recordedPaths`, each path once.
std::vector<PTXOutsideFile> filesTakenFromOutside(const std::vector<RecordedPath>& recordedPaths,
                                                  const std::string& audioFolder, const std::string& sessionFolder);

/// The folders of such files, each with the number of its files.
std::map<std::string, size_t> outsideFolders(const std::vector<PTXOutsideFile>& files);

/// What a report says of them: how many, and where; and for each file beside the session that differs, which plays.
std::vector<std::string> describeFilesTakenFromOutside(const std::vector<PTXOutsideFile>& files);

/// The `fileExtension` for a name.
std::string dottedExtension(std::string_view name);

struct PTXPreflightResult {
    std::map<int64_t, std::string> resolved;  ///< The paths of the files found, by index.
    std::vector<PTXMissingFile> missing;
    std::set<int64_t> videoIndexes;  ///< The keys of the video files, found or not.
    /// The names of the audio files found that hold no audio that can be read, such as a text under an audio name:
    /// their clips play nothing, as a missing file's do.
    std::vector<std::string> unreadable;
    /// The names of the audio files found that end before the samples that their headers claim: they are read as far
    /// as they go.
    std::vector<std::string> cutShort;

    /// Those found where a conversion would not look, by the name that the session uses: they must be relinked.
    std::map<std::string, std::string> foundElsewhere;

    /// The audio files that a conversion takes from the paths that the session recorded, outside the session's
    /// folder, where it plays them rather than any file of the same name beside the session; `outsideFolders` counts
    /// them by folder. The files that `unreadable` and `cutShort` name are those that the conversion plays.
    std::vector<PTXOutsideFile> takenFromOutside;

    // For the caller to fill.
    std::vector<PTXMappingAnomaly> anomalies;
    PreflightFileReport fileReport;
    std::vector<RPPPreflightReport::Entry> sessionWarnings;  ///< What a conversion will warn of about the session.

    std::vector<std::string> resolvedPaths() const;
    /// The files of each kind, found or not.
    size_t fileCount(PTXMissingFileKind kind) const;
    size_t missingCount(PTXMissingFileKind kind) const;
};

/// Audio is looked for in its folder, by identity and then by name, and last at its recorded path. Video is looked for
/// at its recorded path first. The session's folder, by default the audio folder's, tells the files that a
/// conversion takes from outside it.
PTXPreflightResult runPTXPreflight(const ptx::read::PTXParser& parser, const std::string& audioFolder,
                                   const std::optional<std::string>& videoFolder,
                                   const std::optional<std::string>& sessionFolder = std::nullopt);

/// Of the files found, those that the session's clips play, which alone a conversion to REAPER merges or extracts: a
/// split-mono pair that no clip plays is left as it is.
std::vector<std::string> pathsThatClipsPlay(const PTXPreflightResult& result, const ZelFlatSession& session);

/// Each file name that a take of an item plays is looked for where its first take says, then directly in the
/// project's folder.
PTXPreflightResult runRPPPreflight(const rpp::read::RPPProject& project, const std::string& projectFolder);

}  // namespace quorvel
