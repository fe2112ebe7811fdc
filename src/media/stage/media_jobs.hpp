#pragma once

#include <functional>
#include <optional>
#include <unordered_set>

#include "media/media_folder.hpp"
#include "model/report.hpp"
#include "support/log.hpp"
#include "support/progress_count.hpp"

// What `materializeAudio` does. Each job names its files in pool order, so the result does not depend on threads.

namespace quorvel::RPPAudioPipeline {

/// Copies the video files; a copy that an earlier conversion made of a source as it is now is kept. `tally` counts
/// each file copied or kept.
void copyVideoFiles(PTXSessionSpec& spec, MediaFolder& videoFolder, RPPPreflightReport& report, const FileTally& tally);

/// The files that a run could not write into the folder, such as on a full disk: none of them is tried again.
using UnwrittenFiles = std::unordered_set<const ZelPoolFile*>;

/// The files that the run has counted among the offline files, so that none of them is counted twice.
using OfflineFiles = std::unordered_set<const ZelPoolFile*>;

/// Replaces each stereo, 5.0 and 5.1 set such as Foo.L.wav and Foo.R.wav by one interleaved file, counting each merge
/// to `tally`. Where the folder cannot be made, each merge counts as one file not written, and its members go to
/// `unwritten`, so that they are not counted again as copies.
void mergeSplitMonoGroups(PTXSessionSpec& spec, MediaFolder& audioFolder, RPPPreflightReport& report,
                          const FileTally& tally, UnwrittenFiles& unwritten);

/// The sets that `mergeSplitMonoGroups` would merge, as far as their names tell: the files of all of them, and the
/// first of each, whose entry the merged file takes.
struct ForeseenMerges {
    std::unordered_set<const ZelPoolFile*> members;
    std::vector<const ZelPoolFile*> firsts;
};
ForeseenMerges foreseeMerges(PTXSessionSpec& spec);

/// Whether a file is converted rather than copied: it is compressed, or at another rate than the session's.
bool needsConversion(const ZelPoolFile& file, int64_t sampleRate);

/// Work that runs beside the conversions, on the same threads: `count` jobs, each called once with its index.
struct WorkBeside {
    size_t count = 0;
    std::function<void(size_t)> run;
};

/// Converts compressed files and those at another rate than the session's; false when the folder cannot be created,
/// and then nothing of `beside` runs. `tally` counts the conversions and the work beside them; `unwritten` takes the
/// files whose conversions the folder could not take, all of them where it could not be made, and `offline` those
/// that a failed conversion leaves playing nothing.
bool convertAudioFiles(PTXSessionSpec& spec, MediaFolder& audioFolder, RPPPreflightReport& report,
                       const WorkBeside& beside, const FileTally& tally, UnwrittenFiles& unwritten,
                       OfflineFiles& offline);

/// A copy of one file into the folder, under the name that it claimed.
struct AudioCopy {
    ZelPoolFile* file;
    std::string destination;
    std::optional<std::string> failure;
    bool isUnwritten = false;  ///< The failure was the destination's.
    bool wasWritten = false;   ///< Rather than kept as an earlier run made it.
};

/// Claims the names of the copies of all audio that is not in the folder yet and that `isLeftOut` does not leave out,
/// in pool order. Empty, with the report told why, when the folder cannot be created.
std::vector<AudioCopy> planAudioCopies(PTXSessionSpec& spec, MediaFolder& audioFolder, RPPPreflightReport& report,
                                       const std::function<bool(const ZelPoolFile&)>& isLeftOut = {});

/// Copies and stamps the file, and points its pool entry at the copy.
void runAudioCopy(AudioCopy& copy);

/// Tells the report of the copies that failed, and adds those that the folder could not take to `unwritten`.
void reportAudioCopies(const std::vector<AudioCopy>& copies, RPPPreflightReport& report, UnwrittenFiles& unwritten);

/// Copies and stamps all audio that is not in the folder yet, but for what could not be written there before,
/// counting the copies to `tally`.
void copyAudioFiles(PTXSessionSpec& spec, MediaFolder& audioFolder, RPPPreflightReport& report, const FileTally& tally,
                    const UnwrittenFiles& unwritten = {});

}  // namespace quorvel::RPPAudioPipeline
