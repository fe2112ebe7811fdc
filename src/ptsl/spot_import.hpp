#pragma once

#include <string>
#include <vector>

#include "ptsl/spot_inputs.hpp"
#include "ptsl/spot_records.hpp"

namespace quorvel::SpotMode {

/// The import reply said no; `what` is its error, or "PTSL import failed".
class PTSpotError : public Error {
public:
    using Error::Error;
};

/// What the imports of one spot share, and the counts they add to.
struct SpotRun {
    const SpotSpec& request;
    SpotResult& result;
    double fps = 24;
    int64_t sampleRate = 48000;
    bool dropFrame = false;
    int64_t offsetSamples = 0;  ///< Where the earliest item of the request lies.
    int64_t sessionStart = 0;
    std::string spotTimecode;
    int64_t sessionLengthFrames = 0;
    std::string folder;  ///< Where the thin sessions and converted media go.
    bool dryRun = false;
    std::string presetFile;
};

/// The REAPER tracks that go to one kind of target, with their targets' names and formats (empty for new tracks).
struct PairGroup {
    std::vector<RPPToSpotSpec::SpotTrackInput> inputs;
    std::vector<std::string> targetNames;
    std::vector<std::string> targetFormats;
};

/// Writes a "@@STAGE " line.
void printStage(std::string_view stage);

/// Builds the thin session of a group and imports it with `matchMode`. Material for existing tracks goes into the
/// free stretch at the session's end first and is then moved to the spot timecode, so that automation follows it.
/// Throws `Error` when the session cannot be built or written, or the import fails.
void importGroup(const PairGroup& group, const std::string& matchMode, bool moveFromSafeZone, SpotRun& run);

}  // namespace quorvel::SpotMode
