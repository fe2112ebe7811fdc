#pragma once

#include "platform/settings.hpp"
#include "rpp/write/composer.hpp"

// The roads that end in a REAPER project. Each throws `Error`, and then leaves an earlier file at the output as it was;
// a folder name that is no single name is refused before anything is written.

namespace quorvel {

class RunOutput;

/// One conversion to a .rpp file.
struct RPPJob {
    std::string input;
    std::string output;
    rpp::write::ConversionOptions options;
    std::optional<std::string> audioDir;   ///< Where the session's audio lies.
    std::optional<std::string> outputDir;  ///< What holds the media folders; by default the folder of the output.
    std::optional<std::string> mediaDir;   ///< The folder that the audio goes into, in place of the audio folder.
    std::map<std::string, std::string> relinkMap;  ///< Paths by file name; they win over the session's own.

    // A selection to convert in place of the whole session.
    std::set<std::string> spotTrackNames;
    std::optional<rpp::write::SampleRange> spotRange;
    std::optional<double> spotAtCursorSeconds;
    bool sourcePlaysFilesAtTheirRates = false;  ///< As `RppComposer::sourcePlaysFilesAtTheirRates`.

    ProgressCallback readingProgress;
    std::function<void(const ZelFlatSession&)> sessionRead;  ///< The session is read; its project is yet to be made.
    ProgressCallback mediaProgress;                          ///< Called from several threads at once.
    std::function<void()> willWrite;
};

/// What a project that was written lacks.
struct RPPResult {
    std::vector<std::string> copyFailures;
    std::vector<std::string> warnings;  ///< What the reader left behind and the writer warned of, unlogged.
    size_t trackCount = 0;
    size_t skippedTracks = 0;   ///< Left out by the options.
    size_t unlistedTracks = 0;  ///< Not in the session's track list.
    size_t playedFileCount = 0;
    std::vector<std::string> offlineFiles;  ///< Files that clips play which were not found.
    size_t playedVideoCount = 0;
    std::vector<std::string> offlineVideoFiles;  ///< Video files that clips play which were not found.
    size_t itemCount = 0;            ///< The items of the written project, one for all the channels of a clip.
    size_t automationLaneCount = 0;  ///< Its envelopes that hold points: of tracks, sends and plug-ins.
    size_t fadeCount = 0;            ///< The fades of its items that have a length: a crossfade is two.
    MediaFileCounts files;
};

/// The items and automation lanes of a written project, as `RPPResult` counts them; its fades are counted as they are
/// written.
void countWritten(std::string_view project, RPPResult& result);

/// The options of a conversion that was given none, with the stored folder names.
rpp::write::ConversionOptions commandLineOptions(const Settings& settings);

/// Writes a session that has been read, with the media that the options ask for.
RPPResult writeRPP(const ZelFlatSession& session, const RPPJob& job);

/// The same, within a run that holds the job's folders already, such as one that made a media folder first: a stop or
/// a failure removes that folder with the rest of what the run made.
RPPResult writeRPP(const ZelFlatSession& session, const RPPJob& job, RunOutput& run);

/// Converts a Pro Tools session. By default its audio lies in "Audio Files" beside it.
RPPResult convertPTXToRPP(RPPJob job);

/// The same for a session that has been read, with what its reader left behind, which leads the warnings.
RPPResult convertPTXToRPP(const ZelFlatSession& session, const std::vector<std::string>& leftBehind, const RPPJob& job);

/// Converts a Resolve archive, extracting camera sound into the project's audio folder.
RPPResult convertDRPToRPP(RPPJob job, bool expandAllChannels);

}  // namespace quorvel
