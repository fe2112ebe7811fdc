/*
 * Turns the JSON of spot mode into typed records, and results back into lines of JSON. The reading
 * constructors fill their members straight from a RecordReader, so a read that throws leaves no
 * half-filled record behind. Modes stay plain text while reading, and refusedModes judges the
 * media and playlist modes afterwards. On the way out, toJson builds the object, jsonLine makes it
 * one line and logText prints it.
 */
#include "ptsl/spot/spot_records.hpp"

#include "ptsl/client/session_edits.hpp"
#include "support/log.hpp"

namespace quorvel::ptsl::spot::SpotMode {
namespace {

// Leaves the key out when there is no value, so a reader meets an absent field and not a null. A
// text that is present but empty is still written.
void setIf(Json& json, std::string_view key, const std::optional<std::string>& value) {
    if (value) json[std::string(key)] = *value;
}

}  // namespace

SpotSpec::Item::Item(const RecordReader& record)
    : trackName(record.required<std::string>("trackName")),
      trackChunk(record.optional<std::string>("trackChunk")),
      itemChunk(record.required<std::string>("itemChunk")),
      positionSec(record.required<double>("positionSec")) {}

SpotSpec::Reaper::Reaper(const RecordReader& record)
    : fps(record.required<double>("fps")),
      dropFrame(record.required<bool>("dropFrame")),
      startOffsetSec(record.required<double>("startOffsetSec")),
      items(record.required<std::vector<Item>>("items")),
      projectDir(record.optional<std::string>("projectDir")),
      sampleRate(record.optional<int64_t>("sampleRate")) {}

// Members are initialized in the order the struct declares them, whatever the order here, and that
// decides which field's problem is met first. Optional fields get no default at this point, so
// later code can tell "not given" from false.
SpotSpec::SpotSpec(const RecordReader& record)
    : version(record.required<int64_t>("version")),
      mode(record.required<std::string>("mode")),
      mediaMode(record.optional<std::string>("mediaMode")),
      matchByName(record.optional<bool>("matchByName")),
      createMissing(record.optional<bool>("createMissing")),
      playlistMode(record.optional<std::string>("playlistMode")),
      reaper(record.required<Reaper>("reaper")),
      spotOptions(record.required<SpotPresetOptions>("spotOptions")) {}

TrackInputDTO::TrackInputDTO(const RecordReader& record)
    : targetName(record.required<std::string>("targetName")),
      trackChunk(record.optional<std::string>("trackChunk")),
      itemChunks(record.required<std::vector<std::string>>("itemChunks")),
      nchanHint(record.optional<int64_t>("nchanHint")) {}

BuildInputDTO::BuildInputDTO(const RecordReader& record)
    : sampleRate(record.optional<int64_t>("sampleRate")),
      frameRate(record.optional<std::string>("frameRate")),
      sessionStartFrames(record.optional<int64_t>("sessionStartFrames")),
      tracks(record.required<std::vector<TrackInputDTO>>("tracks")) {}

PTQuery::Track::Track(const RecordReader& record)
    : name(record.required<std::string>("name")),
      format(record.required<std::string>("format")),
      timebase(record.required<std::string>("timebase")) {}

// The empty cursor is cleared after reading because spotAnchor falls back to 00:00:00:00 only when
// cursorTC holds no value; an empty text would get past that fallback.
PTQuery::PTQuery(const RecordReader& record)
    : ok(record.required<bool>("ok")),
      selectedTracks(record.required<std::vector<Track>>("selectedTracks")),
      allTracks(record.optional<std::vector<Track>>("allTracks")),
      cursorTC(record.optional<std::string>("cursorTC")),
      fps(record.optional<double>("fps")),
      dropFrame(record.optional<bool>("dropFrame")),
      sampleRate(record.optional<int64_t>("sampleRate")),
      sessionStartTC(record.optional<std::string>("sessionStartTC")),
      error(record.optional<std::string>("error")) {
    // A cursor that Pro Tools did not give comes as the empty text.
    if (cursorTC && cursorTC->empty()) cursorTC.reset();
}

// Gives one reason at most: the media mode is checked first, so a request with both modes unknown
// hears only about that one. The request's `mode` is not checked here.
std::optional<std::string> refusedModes(const SpotSpec& request) {
    if (request.mediaMode) {
        if (auto unknown = client::unknownMode("media mode", *request.mediaMode, client::mediaModes)) return unknown;
    }
    if (request.playlistMode) {
        return client::unknownMode("playlist mode", *request.playlistMode, client::playlistModes);
    }
    return std::nullopt;
}

PTQuery decodePTQuery(std::string_view text) {
    // The test below needs its order. The object is const, and looking up a key it lacks with []
    // is undefined, so `contains` must come before the comparison. A query with ok false that does
    // have selectedTracks is no failure line and is read in full.
    const Json json = parseJson(text);
    // The failure line has only `ok` and `error`: its error is the one to report.
    if (json.is_object() && json.contains("ok") && json["ok"] == false && !json.contains("selectedTracks")) {
        const RecordReader record(json, "");
        // The default query already has ok false and no tracks, so {"ok":false,"error":"x"} gives
        // a query with only its error set. The full constructor would ask for selectedTracks,
        // which such a line lacks.
        PTQuery query;
        query.error = record.optional<std::string>("error");
        return query;
    }
    return PTQuery(RecordReader(json, ""));
}

// Only ok is required. An absent mayHaveImported is not the same as false, so test for a value
// before reading it.
ImportResult::ImportResult(const RecordReader& record)
    : ok(record.required<bool>("ok")),
      mediaMode(record.optional<std::string>("mediaMode")),
      error(record.optional<std::string>("error")),
      mayHaveImported(record.optional<bool>("mayHaveImported")),
      warning(record.optional<std::string>("warning")) {}

// Counts and lists are written even when zero or empty, so their keys are there in a failed result
// too; atTC and error appear only when set.
Json SpotResult::toJson() const {
    Json json = {{"ok", ok},
                 {"spotted", spotted},
                 {"converted", converted},
                 {"newTracks", newTracks},
                 {"targetTracks", targetTracks},
                 {"warnings", warnings}};
    setIf(json, "atTC", atTC);
    setIf(json, "error", error);
    return json;
}

// The lists keep the order in which they were filled. A new field of the struct reaches the output
// only when it is added here as well, with setIf when it is optional.
Json PreflightResult::toJson() const {
    Json json = {{"ok", ok},
                 {"matchByName", matchByName},
                 {"ptReachable", ptReachable},
                 {"totalTracks", totalTracks},
                 {"totalFiles", totalFiles},
                 {"matched", matched},
                 {"missingInPT", missingInPT},
                 {"willCreate", willCreate},
                 {"split", split},
                 {"unmatchedTracks", unmatchedTracks},
                 {"conversions", conversions},
                 {"formatMismatches", formatMismatches},
                 {"missingFiles", missingFiles},
                 {"notAudioFiles", notAudioFiles},
                 {"cutShortFiles", cutShortFiles},
                 {"videoSkipped", videoSkipped},
                 {"midiSkipped", midiSkipped},
                 {"clipCount", clipCount}};
    setIf(json, "sessionWarning", sessionWarning);
    setIf(json, "ptError", ptError);
    setIf(json, "error", error);
    return json;
}

void printSpotResult(const SpotResult& result) { logText(jsonLine(result.toJson())); }

void printPreflightResult(const PreflightResult& result) { logText(jsonLine(result.toJson())); }

}  // namespace quorvel::ptsl::spot::SpotMode
