#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ptsl/spot/spot_inputs.hpp"
#include "ptsl/spot/spot_pairing.hpp"
#include "ptsl/spot/spot_records.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "timing/frame_rate.hpp"
#include "timing/samples.hpp"
#include "timing/timecode.hpp"

namespace quorvel::ptsl::spot::SpotMode {

/// The import reply said no; `what` is its error, or "PTSL import failed".
class PTSpotError : public Error {
public:
    using Error::Error;
};

/// Material that a spot refuses as it was asked for, before anything is imported: a file that does not convert.
class MaterialRefusal : public Error {
public:
    using Error::Error;
};

/// A Pro Tools track that an import put material on, and the pair that the material came from.
struct ImportedTrack {
    size_t pair = 0;
    std::string name;
};

/// What the imports of one spot share, and the counts they add to.
struct SpotRun {
    const SpotSpec& request;
    SpotResult& result;
    ZelFrameRate rate;  ///< The session's timecode.
    int64_t sampleRate = defaultSampleRate;
    int64_t offsetSamples = 0;  ///< Where the earliest item of the request lies.
    int64_t sessionStart = 0;
    std::string spotTimecode;
    std::optional<int64_t> spotFrames;  ///< Where `spotTimecode` lies on the session's timeline.
    int64_t sessionStartFrames = 0;     ///< Where the Pro Tools session starts, in frames of its timecode.
    int64_t sessionEndFrames = 0;       ///< Where it ends, on its timeline.
    std::string folder;                 ///< Where the thin sessions and converted media go.
    bool dryRun = false;
    std::string presetFile;
    std::vector<ImportedTrack> imported;  ///< What the imports so far put material on.

    /// Where the session's timeline ends, a day after its start: its timecode would come back round to the start.
    int64_t dayEndFrames() const { return saturatingAdd(sessionStartFrames, timecodeFrames(24, 0, 0, 0, rate)); }
};

/// Keeps standard output for a spot's "@@STAGE " lines and its result while it lives: every other line that is logged
/// meanwhile, such as the session writer's, goes to standard error. Made and ended on the thread of the spot.
class StageOutput {
public:
    StageOutput();
    ~StageOutput();
    StageOutput(const StageOutput&) = delete;
    StageOutput& operator=(const StageOutput&) = delete;

    /// Writes a line to standard output, also while one lives.
    static void print(std::string_view line);

private:
    /// Sends what was held to standard error.
    void release();

    std::optional<LogCapture> held_;
    StageOutput* outer_;
};

/// Writes a "@@STAGE " line.
void printStage(std::string_view stage);

/// The names of what this process writes for an import with `matchMode` into the private folder: the thin session,
/// the folder of the files it converts and the preset of the import. Each spot's are its own, so that an import that
/// a stopped spot left under way in Pro Tools never reads a later spot's material or options.
std::string thinSessionName(std::string_view matchMode);
std::string conversionFolderName(std::string_view matchMode);
std::string presetFileName();

/// Removes the thin sessions, conversions and presets that earlier spots left in `folder`: an import of one that is
/// still under way then fails rather than finding other material under its name. For a spot whose turn it is.
void removeEarlierSpotFiles(const std::string& folder);

/// A group of pairs and how Pro Tools is to import it: "MT_MatchTracks" onto existing tracks, whose material goes
/// into the free stretch at the session's end first and is then moved to the spot timecode so that automation
/// follows it, or "MT_ImportAsNewTrack".
struct GroupImport {
    PairGroup group;
    std::string matchMode;
    bool moveFromSafeZone = false;
};

/// Converts the media of every group and builds and writes its thin session, then imports the groups in order: a
/// group's material that does not decode is refused before anything is imported. A track without clips is left out,
/// and a group that cannot be placed is refused with a warning. Adds the existing tracks that the material lands on,
/// or the new tracks, to the run's imports as soon as an import is done (a dry run adds those it would), and its
/// clips to the count. Throws `MaterialRefusal` when a file does not convert, when material bound for existing
/// tracks would reach Pro Tools under a name that none of them has, or when no group has anything to import; `Error`
/// when a session cannot be built or written or an import fails; and `PTSpotError` saying where the material is when
/// its move fails, or what is left switched.
void importGroups(const std::vector<GroupImport>& imports, SpotRun& run);

}  // namespace quorvel::ptsl::spot::SpotMode
