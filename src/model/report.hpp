#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/shared_text.hpp"

namespace quorvel {

/// The categories of report entries that the window picks out by name.
namespace reportCategories {
constexpr const char* wideTrack = "Channel count > 7.1.2";
constexpr const char* mixedFormatTrack = "Mixed-format track";
constexpr const char* mixedFormatFolder = "Mixed-format folder";
constexpr const char* folderWithClips = "Folder with clips";
constexpr const char* audioCopy = "Audio copy";
constexpr const char* videoCopy = "Video copy";
constexpr const char* sessionWriter = "Session writer";
constexpr const char* cutShortProject = "Cut-short project";
constexpr const char* valueOutOfRange = "Value out of range";
constexpr const char* startOffset = "Start offset";
constexpr const char* itemSkipped = "Item skipped";
}  // namespace reportCategories

/// What the report says of an item or a clip that starts `seconds` before its file does, and so starts that much later.
std::string startBeforeFileText(double seconds);

/// What the report says of an item or a clip that starts `seconds` into `file`, which ends at `fileSeconds`, before
/// which it starts, and is left out.
std::string pastItsFileText(double seconds, std::string_view file, double fileSeconds);

/// The media files of one conversion: those that it copied into the media folders, those that it made there of others
/// (merged, extracted, resampled or transcoded), and those that the written file plays but that are not there, which
/// play as offline. A file that an earlier run made of the same sources, and that is kept, is neither copied nor
/// converted by this one.
struct MediaFileCounts {
    size_t copied = 0;
    size_t converted = 0;
    size_t offline = 0;

    /// "10 copied, 2 converted, 1 offline"
    std::string text() const;
};

/// What the mapping of a REAPER project, the media stage and the writer of the session found, changed and dropped.
struct RPPPreflightReport {
    /// Whether the session's rate is the project's or the common rate of its files.
    enum class SROrigin { rpp, files };

    /// What an entry is about, as far as it is about something in particular.
    struct Subject {
        std::optional<SharedText> track;
        std::optional<std::string> clip;
        std::optional<double> time;  ///< In seconds.

        std::optional<std::string> trackText() const { return track ? std::optional(track->str()) : std::nullopt; }
    };

    struct Entry {
        enum class Severity { info, warning, error };

        Severity severity = Severity::info;
        std::string category;
        std::optional<std::string> track;
        std::optional<std::string> clip;
        std::optional<double> time;
        std::string message;
        /// Every name of a list that the message gives only the start of, so that a view can show it whole.
        std::vector<std::string> names;

        /// "[Overlap] track 'Vox' / clip 'Take 2' @ 01:02:05: ..."
        std::string description() const;
    };

    int64_t trackCount = 0;
    int64_t clipCount = 0;
    int64_t fadeCount = 0;
    int64_t markerCount = 0;
    int64_t busCount = 0;
    int64_t sendCount = 0;
    int64_t videoTrackCount = 0;
    int64_t videoClipCount = 0;
    int64_t videoFileCount = 0;
    int64_t sessionSampleRate = 0;
    SROrigin sampleRateOrigin = SROrigin::rpp;
    std::string frameRateName;
    std::string reaperVersion;
    std::optional<double> panDepthDB;
    std::optional<double> tempoBPM;
    std::string timeSignature;
    int64_t tempoPointCount = 0;
    std::optional<double> projectOffsetSeconds;
    std::optional<std::string> startTimecode;
    std::optional<double> sessionLengthSeconds;
    int64_t audioFileCount = 0;
    std::vector<Entry> entries;

    /// Why files of the session's own folders could not be written, such as a full disk: the session is then not
    /// what was asked for, and is not written.
    std::vector<std::string> unwrittenMedia;

    /// What the media stage copied and converted, and what the session plays offline once it is done.
    MediaFileCounts mediaFiles;

    /// Notes why `files` files of those folders could not be written, such as a folder that could not be made.
    void addUnwritten(const std::string& reason, size_t files) {
        unwrittenMedia.insert(unwrittenMedia.end(), files, reason);
    }

    void addEntry(Entry::Severity severity, std::string category, Subject subject, std::string message);
    void addInfo(std::string category, Subject subject, std::string message);
    void addWarning(std::string category, Subject subject, std::string message);

    /// Gives the last entry every name of the list that its message gives only the start of.
    void listNames(std::vector<std::string> names);

    /// The entries grouped by category, in the order in which the categories first occur.
    std::vector<std::vector<const Entry*>> entriesByCategory() const;

    /// The whole report as the command line prints it.
    std::string renderText() const;
};

}  // namespace quorvel
