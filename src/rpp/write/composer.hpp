#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/report.hpp"
#include "model/zel_session.hpp"
#include "rpp/write/conversion_options.hpp"
#include "rpp/write/element.hpp"
#include "support/log.hpp"

namespace quorvel::rpp::write {

/// A stretch of the timeline.
struct SampleRange {
    int64_t inSamples = 0;
    int64_t outSamples = 0;
};

/// Turns a session into a REAPER project. Set what you have of the members, then call `convert`.
struct RppComposer {
    /// The session is not copied and must outlive the composer.
    RppComposer(const ZelFlatSession& session, ConversionOptions conversionOptions);
    RppComposer(ZelFlatSession&&, ConversionOptions) = delete;

    /// The text of the project. On the way it merges, extracts and copies media into `outputDir`, and logs what it
    /// does; a file that is missing or cannot be written is logged and stops nothing. Throws `Error` only for a
    /// session without a usable sample rate.
    std::string convert() const;

    /// A written project, with the files that could not be copied, each named with its reason.
    struct Written {
        std::string text;  ///< With `textSink` set, the end of it that did not go there.
        std::vector<std::string> copyFailures;
        size_t trackCount = 0;                  ///< The tracks of the project.
        size_t skippedTracks = 0;               ///< Of the session's, those that the options leave out.
        size_t unlistedTracks = 0;              ///< Of the session's, those with clips that are not in its track list.
        size_t playedFileCount = 0;             ///< The audio files that the project's clips play.
        size_t itemCount = 0;                   ///< The items of the project.
        size_t automationLaneCount = 0;         ///< Its envelopes of automation that hold points.
        size_t fadeCount = 0;                   ///< The fades of its items that have a length: a crossfade is two.
        std::vector<std::string> offlineFiles;  ///< Those of them that were not found: they play nothing.
        size_t playedVideoCount = 0;            ///< The video files that the project's clips play.
        std::vector<std::string> offlineVideoFiles;  ///< Those of them that were not found.
        std::vector<std::string> unwrittenMedia;     ///< Why files of the project's media folders could not be written.
        MediaFileCounts files;
    };
    /// As `convert`, and says which copies failed.
    Written compose() const;

    /// The path that a file of this name is relinked to: by `pathOverrides`, else by the session's; null if none.
    const std::string* relinkedPath(const std::string& name) const;

    const ZelFlatSession& bundle;
    ConversionOptions options;
    std::optional<std::string> audioDir;   ///< Where the session's audio lies.
    std::optional<std::string> outputDir;  ///< The folder of the project.
    std::optional<std::string> mediaDir;   ///< The folder that the audio goes into, if not the audio folder there.
    std::map<std::string, std::string> pathOverrides;  ///< Relinked files by name, before the session's own.
    std::set<std::string> spotTrackNames;              ///< When not empty, only these tracks, without routing.
    std::optional<SampleRange> spotRange;              ///< Only the clips that overlap it.
    std::optional<double> spotAtCursorSeconds;         ///< Where the range, or else the first clip, is to start.
    ProgressCallback progress;                         ///< Called from several threads at once.
    /// When set, takes the project's text in pieces as it is composed, so that the whole is never held at once.
    RPPTextSink textSink;
    /// The source plays each file at the file's own rate, as REAPER does, so that one at another rate than the
    /// session's plays alike in both.
    bool sourcePlaysFilesAtTheirRates = false;
};

/// What a project written from the session will warn of about the session itself, whatever becomes of its media:
/// tracks outside its track list, plug-ins that REAPER cannot load, instrument tracks that arrive silent, bars that
/// REAPER numbers otherwise, and tracks that play into a bus that plays nowhere or record a bus that REAPER plays
/// through them. Told by the run's own plan of the project, which logs nothing.
struct ForeseenWarning {
    std::string_view category;  ///< "Plug-ins", "Tracks", "Bar numbers" or "Routing".
    std::string text;           ///< As the writer words it.
};
std::vector<ForeseenWarning> foreseenWarnings(const ZelFlatSession& session, const TrackDataOptions& toggles,
                                              RoutingMode routingMode);

}  // namespace quorvel::rpp::write
