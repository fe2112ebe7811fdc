#pragma once

#include <unordered_map>
#include <unordered_set>

#include "model/report.hpp"
#include "rpp/read/track.hpp"

namespace quorvel::rpp::map {

/// A media file that the project plays, as far as it could be read.
struct SourceFile {
    std::string path;
    std::optional<int64_t> headerSampleRate;  ///< Only for WAV and AIFF.
    std::optional<int64_t> probedSampleRate;  ///< For a file that only ffprobe reads.
    std::optional<int64_t> channels;
    std::optional<double> seconds;  ///< How long it plays, where its header or ffprobe tells it exactly.
    bool isVideo = false;           ///< Whether its name is that of a video file.
    bool namesOneSide = false;      ///< Whether its name is that of one side of a split-mono pair.
};

/// What the spelling of a take's file says it is.
struct SpelledKind {
    bool isAudio = false;  ///< `isAudioPath`
    bool isVideo = false;  ///< `isVideoPath`
};

/// Finds and examines each file once, however many items play it and however they spell its path.
class SourceFiles {
public:
    SourceFiles(std::optional<std::string> projectFolder, RPPPreflightReport& report);

    /// A reader of the files that these found, for one track mapped beside others, which reports into `report`. What
    /// would change what these hold, a file not examined before or the first one that could not be read, throws
    /// `NeedsItsTurn`. These stay as they are for as long as it lives.
    SourceFiles readerBeside(RPPPreflightReport& report) const;

    /// Examines the files of every take of the tracks side by side, as many at a time as there are cores, so that
    /// the files that only ffprobe reads are not probed one after another as the tracks ask for them.
    void examineAhead(const std::vector<read::RPPTrack>& tracks);

    /// The file of a take that has one. The same file is the same object for as long as this one lives.
    const SourceFile& of(const read::RPPTake& take);

    /// What the take's file is by the name it is spelled with, found without opening it or looking it up.
    SpelledKind spelledKind(const read::RPPTake& take);

    /// Where the take's file lies, without opening it.
    std::string pathOf(const read::RPPTake& take) const;

    /// The channels that the take's channel mode leaves of its file; empty without a readable file.
    std::optional<int64_t> effectiveChannelCount(const read::RPPTake& take);

private:
    /// The file of a path that was not examined before, under that path as standardized.
    SourceFile* enter(std::string path, bool& isNew);
    /// Reads what the file tells; true when it exists but neither its header nor ffprobe can be read.
    static bool examine(SourceFile& file);
    /// Says, once a file that could not be read is asked for, whether that is for want of ffprobe.
    void reportUnreadable();

    std::optional<std::string> projectFolder_;
    RPPPreflightReport& report_;
    /// What a reader beside others reads; its own maps stay empty.
    const SourceFiles* shared_ = nullptr;
    bool hasLookedForProbe_ = false;
    std::unordered_map<std::string, SourceFile> byPath_;
    std::unordered_map<std::string, const SourceFile*> bySpelling_;
    /// The entry of `bySpelling_` last asked for: a take is asked for several times in a row, and neighbouring items
    /// mostly play one file.
    const std::pair<const std::string, const SourceFile*>* lastAskedFor_ = nullptr;
    std::unordered_set<const SourceFile*> unreadable_;
    /// The spelling last asked for by `spelledKind`, and what it says: neighbouring items mostly play one file.
    std::string lastSpelled_;
    SpelledKind lastSpelledKind_;
};

}  // namespace quorvel::rpp::map
