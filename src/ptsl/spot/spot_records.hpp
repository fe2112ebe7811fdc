#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ptsl/spot/json_fields.hpp"
#include "ptsl/spot/spot_preset.hpp"

// The JSON records of spot mode: what a script on the REAPER side asks for, what Pro Tools told us, and what we
// answer. Each reads strictly (see json_fields.hpp) and writes without the optional values it lacks.

namespace quorvel::ptsl::spot::SpotMode {

/// A spot request.
struct SpotSpec {
    struct Item {
        std::string trackName;
        std::optional<std::string> trackChunk;
        std::string itemChunk;
        double positionSec = 0;

        explicit Item(const RecordReader& record);
    };
    struct Reaper {
        double fps = 0;
        bool dropFrame = false;
        double startOffsetSec = 0;
        std::vector<Item> items;
        std::optional<std::string> projectDir;
        std::optional<int64_t> sampleRate;

        explicit Reaper(const RecordReader& record);
    };

    int64_t version = 0;
    std::string mode;  ///< "sync" places the material at its REAPER time, anything else at the Pro Tools cursor.
    std::optional<std::string> mediaMode;
    std::optional<bool> matchByName;
    std::optional<bool> createMissing;
    std::optional<std::string> playlistMode;
    Reaper reaper;
    SpotPresetOptions spotOptions;

    explicit SpotSpec(const RecordReader& record);
};

/// One track of the input of `--spot-build`.
struct TrackInputDTO {
    std::string targetName;
    std::optional<std::string> trackChunk;
    std::vector<std::string> itemChunks;
    std::optional<int64_t> nchanHint;

    explicit TrackInputDTO(const RecordReader& record);
};

/// The input of `--spot-build`.
struct BuildInputDTO {
    std::optional<int64_t> sampleRate;
    std::optional<std::string> frameRate;
    std::optional<int64_t> sessionStartFrames;
    std::vector<TrackInputDTO> tracks;

    explicit BuildInputDTO(const RecordReader& record);
};

/// The session query as spot mode reads it.
struct PTQuery {
    struct Track {
        std::string name;
        std::string format;
        std::string timebase;

        explicit Track(const RecordReader& record);
    };

    bool ok = false;
    std::vector<Track> selectedTracks;
    std::optional<std::vector<Track>> allTracks;
    std::optional<std::string> cursorTC;  ///< Absent also when Pro Tools gave none.
    std::optional<double> fps;
    std::optional<bool> dropFrame;
    std::optional<int64_t> sampleRate;
    std::optional<std::string> sessionStartTC;
    std::optional<std::string> error;

    PTQuery() = default;
    explicit PTQuery(const RecordReader& record);
};

/// Why the media or playlist mode of a request is none that an import knows; nothing when both are known or absent.
std::optional<std::string> refusedModes(const SpotSpec& request);

/// Reads the text of the session query. Its failure line reads too, as a query whose `ok` is false.
PTQuery decodePTQuery(std::string_view text);

/// The result line of an import or a move.
struct ImportResult {
    bool ok = false;
    std::optional<std::string> mediaMode;
    std::optional<std::string> error;
    /// The import was sent but its outcome is not known.
    std::optional<bool> mayHaveImported;
    /// Pro Tools did the import but could not read its own reply.
    std::optional<std::string> warning;

    explicit ImportResult(const RecordReader& record);
};

/// The result line of `--spot`.
struct SpotResult {
    bool ok = false;
    int64_t spotted = 0;
    int64_t converted = 0;
    int64_t newTracks = 0;
    std::vector<std::string> targetTracks;
    std::optional<std::string> atTC;
    std::vector<std::string> warnings;
    std::optional<std::string> error;

    Json toJson() const;
};

/// The result line of `--spot-preflight`.
struct PreflightResult {
    bool ok = false;
    bool matchByName = false;
    bool ptReachable = true;
    int64_t totalTracks = 0;
    int64_t totalFiles = 0;
    std::vector<std::string> matched;  ///< The REAPER tracks whose material lands on their Pro Tools track.
    std::vector<std::string> missingInPT;
    std::vector<std::string> willCreate;  ///< The REAPER tracks that new Pro Tools tracks are made for.
    std::vector<std::string> split;       ///< "DX → DX_mono, DX_stereo" for a track that goes to several.
    /// The thin tracks bound for existing tracks that match none of them by name, so may stay at the session's end.
    std::vector<std::string> unmatchedTracks;
    std::vector<std::string> conversions;
    std::vector<std::string> formatMismatches;
    std::vector<std::string> missingFiles;  ///< The material files that are not there, which a spot refuses.
    /// The material files that are there but hold no audio, which a spot refuses too: "<path> (<why>)".
    std::vector<std::string> notAudioFiles;
    /// The material files that hold less than their headers claim, which a spot imports as far as they go.
    std::vector<std::string> cutShortFiles;
    std::optional<std::string> sessionWarning;
    std::optional<std::string> ptError;  ///< Why Pro Tools was not reached, when `ptReachable` is false.
    int64_t videoSkipped = 0;
    int64_t midiSkipped = 0;
    int64_t clipCount = 0;
    std::optional<std::string> error;

    Json toJson() const;
};

/// Print a result as one line.
void printSpotResult(const SpotResult& result);
void printPreflightResult(const PreflightResult& result);

}  // namespace quorvel::ptsl::spot::SpotMode
